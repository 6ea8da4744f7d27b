/*
 * Puts the TRTC probe into a known state before each test and builds a quill_link output with a
 * full set of credentials. SetUp resets the probe's answers, logs and devices before the base
 * fixture's own set-up runs. A test then calls Create and Start, plays SDK callbacks through Emit,
 * and uses Drain before it checks their effects.
 */
#include "QuillTestSupport.h"

const char QuillLinkFixture::url[] = "rtmp://127.0.0.1:1935/live/s100002?sign=1";
const char QuillLinkFixture::room[] = "c100002";

void QuillLinkFixture::SetUp()
{
	TrtcProbe::SetRoomAddress("");
	TrtcProbe::SetAuto(true);
	TrtcProbe::ClearCalls();
	TrtcProbe::ClearMedia();
	TrtcProbe::SetPlaybackVolume(80);
	TrtcProbe::SetPlaybackDevices({{"Speakers (Stand-in Audio)", "standin-speakers"},
				       {"Headphones (Stand-in Audio)", "standin-headphones"}});
	RtcOutputFixture::SetUp();
}

obs_output_t *QuillLinkFixture::Create(const std::map<std::string, std::string> &overrides,
				       bool mixStreamEnabled)
{
	std::map<std::string, std::string> values = {
		{RtcOutput::Key::AppId, "1400188366"},
		{RtcOutput::Key::Token, "trtc-sign-c100002-20001"},
		{RtcOutput::Key::Channel, room},
		{RtcOutput::Key::RtcUid, "20001"},
		{RtcOutput::Key::UserType, "teacher"},
		{RtcOutput::Key::CdnAppId, "1256786210"},
		{RtcOutput::Key::CdnBizId, "30581"},
		{RtcOutput::Key::LogPath, logFolder + "/quill_link.log"}};
	// Applied after the defaults, so a test names only the settings that differ.
	for (const auto &entry : overrides)
		values[entry.first] = entry.second;
	return CreateOutput(RtcOutput::QuillLinkId, values,
			    {{RtcOutput::Key::MixStreamEnabled, mixStreamEnabled}});
}

bool QuillLinkFixture::Start(int width, int height, int fps, int bitrate, int mixLayout)
{
	return StartOutput(url, width, height, fps, bitrate, mixLayout);
}

void QuillLinkFixture::Drain()
{
	// A failed ASSERT leaves only this function: the test is marked as failed but its body goes
	// on.
	ASSERT_TRUE(TrtcProbe::WaitIdle(5000));
}

void QuillLinkFixture::Emit(std::function<void(trtc::ITRTCCloudCallback *)> call)
{
	ASSERT_TRUE(TrtcProbe::Emit(std::move(call)));
}
