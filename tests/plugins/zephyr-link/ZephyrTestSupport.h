#pragma once

#include "RtcOutputFixture.h"

#include <UCloudRtcProbe.h>

#include <map>
#include <string>

// A zephyr_link output under a running media core with our modules loaded, its events
// recorded, and the SDK stand-in off any room (it answers by itself unless told not to).
class ZephyrLinkFixture : public RtcOutputFixture
{
protected:
	void SetUp() override;

	// Settings read at create; overrides replace or add keys (text values).
	obs_output_t *Create(const std::map<std::string, std::string> &overrides = {});
	// Writes the start settings and starts the output.
	bool Start(int width = 640, int height = 360, int fps = 15, int bitrate = 800,
		   int mixLayout = 0);

	// Waits for the SDK's callback thread to drain.
	static void Drain();
	static size_t CallCount(const std::string &name);
	// "name=value" of the last call of that name, or "" without one.
	static std::string LastArg(const std::string &call, const std::string &field);

	static const char url[];
};

// Host output joined with the SDK's own answers off: the test scripts what follows.
class ScriptedHostFixture : public ZephyrLinkFixture
{
protected:
	void SetUp() override;
	// Join result, publish result and push running, as the SDK would report them.
	void GoLive();
};
