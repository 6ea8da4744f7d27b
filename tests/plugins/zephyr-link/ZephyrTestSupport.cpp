/*
 * Puts a zephyr_link output on top of the UCloud SDK probe for the tests that derive from these
 * fixtures. The base SetUp clears what the probe recorded and resets its answers and devices,
 * after which Create supplies working defaults and Start pushes to the fixed url. The scripted
 * host switches the automatic answers off and starts the output, so GoLive has to feed in the
 * join, publish and push results before the start signal can come.
 */
#include "ZephyrTestSupport.h"

#include <RtcOutputContract.h>

const char ZephyrLinkFixture::url[] = "rtmp://127.0.0.1:1935/live/s100003";

void ZephyrLinkFixture::SetUp()
{
	UCloudRtcProbe::SetRoomAddress("");
	UCloudRtcProbe::SetAuto(true);
	UCloudRtcProbe::ClearCalls();
	UCloudRtcProbe::ClearMedia();
	UCloudRtcProbe::SetSpeakerVolume(80);
	UCloudRtcProbe::SetPlaybackDevices({{"Speakers (Stand-in Audio)", "standin-speakers"},
					    {"Headphones (Stand-in Audio)", "standin-headphones"}});
	RtcOutputFixture::SetUp();
}

obs_output_t *ZephyrLinkFixture::Create(const std::map<std::string, std::string> &overrides)
{
	std::map<std::string, std::string> values = {
		{RtcOutput::Key::AppId, "ucloud-c100003"},
		{RtcOutput::Key::AppKey, "ucloud-app-token"},
		{RtcOutput::Key::Token, "ucloud-token-c100003-30001"},
		{RtcOutput::Key::Channel, "c100003"},
		{RtcOutput::Key::RtcUid, "30001"},
		{RtcOutput::Key::UserType, "teacher"},
		{RtcOutput::Key::LogPath, logFolder + "/zephyr_link.log"}};
	for (const auto &entry : overrides)
		values[entry.first] = entry.second;
	return CreateOutput(RtcOutput::ZephyrLinkId, values);
}

bool ZephyrLinkFixture::Start(int width, int height, int fps, int bitrate, int mixLayout)
{
	return StartOutput(url, width, height, fps, bitrate, mixLayout);
}

void ZephyrLinkFixture::Drain()
{
	ASSERT_TRUE(UCloudRtcProbe::WaitIdle(5000));
}

size_t ZephyrLinkFixture::CallCount(const std::string &name)
{
	return UCloudRtcProbe::Calls(name).size();
}

std::string ZephyrLinkFixture::LastArg(const std::string &call, const std::string &field)
{
	auto calls = UCloudRtcProbe::Calls(call);
	return calls.empty() ? "" : ArgOf(calls.back().args, field);
}

void ScriptedHostFixture::SetUp()
{
	ZephyrLinkFixture::SetUp();
	// Has to follow the base SetUp, which turns the answers on, and precede Start, which would
	// otherwise be answered at once.
	UCloudRtcProbe::SetAuto(false);
	ASSERT_TRUE(Create());
	ASSERT_TRUE(Start());
}

void ScriptedHostFixture::GoLive()
{
	UCloudRtcProbe::EmitJoinRoom(0, "ok", "30001", "c100003");
	UCloudRtcProbe::EmitLocalPublish(0, "ok", "30001", 1);
	// Lets the join and publish answers be handled before the push state is reported.
	Drain();
	UCloudRtcProbe::EmitRtmpStreamingStateChanged(1, url, 0);
	ASSERT_TRUE(outputSignals->WaitForStart());
	Drain();
}
