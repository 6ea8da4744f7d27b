#pragma once

#include "RtcTestSupport.h"

#include <gtest/gtest.h>
#include <obs.h>

#include <map>
#include <memory>
#include <string>

// An RTC output under a running media core with our modules loaded (one media core for the
// whole test program), its events recorded and its start and stop signals followed, over a
// canvas of one known colour.
class RtcOutputFixture : public testing::Test
{
protected:
	void SetUp() override;
	void TearDown() override;

	// The output of that id with these create settings (text values).
	obs_output_t *CreateOutput(const char *id, const std::map<std::string, std::string> &values,
				   const std::map<std::string, bool> &flags = {});
	// Writes the start settings and starts the output.
	bool StartOutput(const std::string &url, int width, int height, int fps, int bitrate,
			 int mixLayout);
	void Release();

	// Calls a procedure on the output's handler.
	void Call(const char *name, calldata_t *data);
	void CallWithBool(const char *name, const char *arg, bool value);
	void CallWithInt(const char *name, const char *arg, long long value);
	void CallWithString(const char *name, const char *arg, const std::string &value);
	int64_t CallForInt(const char *name, const char *arg);
	void SetUserView(const std::string &user, long long window);
	void UpdateStreamMixLayout(std::vector<std::string> users);
	std::vector<PlaybackDeviceRecord> EnumPlaybackDevices();

	std::string logFolder;
	InteractEventRecorder events;
	obs_output_t *output = nullptr;
	std::unique_ptr<OutputSignals> outputSignals;
	obs_source_t *canvas = nullptr;
};

// "name=value" of a call's arguments for field, or "" without one.
std::string ArgOf(const std::vector<std::string> &args, const std::string &field);
