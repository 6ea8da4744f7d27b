#pragma once

#include "RtcTestSupport.h"

#include <UCloudRtcProbe.h>

#include <gtest/gtest.h>
#include <obs.h>

#include <map>
#include <memory>
#include <string>

// A zephyr_link output under a running media core with our modules loaded, its events
// recorded, and the SDK stand-in off any room (it answers by itself unless told not to).
class ZephyrLinkFixture : public testing::Test
{
protected:
	void SetUp() override;
	void TearDown() override;

	// Settings read at create; overrides replace or add keys (text values).
	obs_output_t *Create(const std::map<std::string, std::string> &overrides = {});
	// Writes the start settings and starts the output.
	bool Start(int width = 640, int height = 360, int fps = 15, int bitrate = 800,
		   int mixLayout = 0);
	void Release();

	// Calls a procedure on the output's handler.
	void Call(const char *name, calldata_t *data);
	void CallWithBool(const char *name, const char *arg, bool value);
	void CallWithInt(const char *name, const char *arg, long long value);

	// Waits for the SDK's callback thread to drain.
	static void Drain();
	static size_t CallCount(const std::string &name);
	// "name=value" of the last call of that name, or "" without one.
	static std::string LastArg(const std::string &call, const std::string &field);

	static const char url[];
	std::string logFolder;
	InteractEventRecorder events;
	obs_output_t *output = nullptr;
	std::unique_ptr<OutputSignals> outputSignals;
	obs_source_t *canvas = nullptr;
};

// Host output joined with the SDK's own answers off: the test scripts what follows.
class ScriptedHostFixture : public ZephyrLinkFixture
{
protected:
	void SetUp() override;
	// Join result, publish result and push running, as the SDK would report them.
	void GoLive();
};
