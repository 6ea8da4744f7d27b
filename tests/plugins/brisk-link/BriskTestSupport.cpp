/*
 * Sets up brisk_link outputs against a probe that stands in for the SDK. SetUp gives the probe a
 * known state, Create and Start make and run the output with values that fit one room, and tests
 * then push SDK callbacks in with Emit and read recorded calls back with Last.
 */
#include "BriskTestSupport.h"

const char BriskLinkFixture::url[] = "rtmp://127.0.0.1:1935/live/s100004";
const char BriskLinkFixture::room[] = "c100004";

void BriskLinkFixture::SetUp()
{
	// The probe is reached through static calls, so what one test leaves behind is cleared here
	// before the next.
	AgoraProbe::SetRoomAddress("");
	AgoraProbe::SetAuto(true);
	AgoraProbe::ClearCalls();
	AgoraProbe::ClearMedia();
	AgoraProbe::SetPlaybackVolume(204);
	AgoraProbe::FailCall("setPlaybackDeviceMute", 0);
	AgoraProbe::SetPlaybackDevices({{"Speakers (Stand-in Audio)", "standin-speakers"},
					{"Headphones (Stand-in Audio)", "standin-headphones"}});
	RtcOutputFixture::SetUp();
}

obs_output_t *BriskLinkFixture::Create(const std::map<std::string, std::string> &overrides,
				       bool mixStreamEnabled)
{
	std::map<std::string, std::string> values = {
		{RtcOutput::Key::AppId, "agora-c100004"},
		{RtcOutput::Key::Token, "agora-key-c100004-40001"},
		{RtcOutput::Key::Channel, room},
		{RtcOutput::Key::RtcUid, "40001"},
		{RtcOutput::Key::UserType, "teacher"},
		{RtcOutput::Key::LogPath, logFolder + "/brisk_link.log"}};
	// Written after the defaults, so an override replaces the value of the same key and other keys
	// are added.
	for (const auto &entry : overrides)
		values[entry.first] = entry.second;
	return CreateOutput(RtcOutput::BriskLinkId, values,
			    {{RtcOutput::Key::MixStreamEnabled, mixStreamEnabled}});
}

bool BriskLinkFixture::Start(int width, int height, int fps, int bitrate, int mixLayout)
{
	// The log path is read at start here.
	obs_data_t *settings = obs_output_get_settings(output);
	obs_data_set_string(settings, RtcOutput::Key::LogPath, (logFolder + "/brisk_link.log").c_str());
	obs_data_release(settings);
	return StartOutput(url, width, height, fps, bitrate, mixLayout);
}

void BriskLinkFixture::Drain()
{
	ASSERT_TRUE(AgoraProbe::WaitIdle(5000));
}

void BriskLinkFixture::Emit(std::function<void(agora::rtc::IRtcEngineEventHandler *)> call)
{
	// A failed assertion here leaves only this helper; the calling test goes on.
	ASSERT_TRUE(AgoraProbe::Emit(std::move(call)));
}

std::string BriskLinkFixture::Last(const std::string &name, const std::string &field)
{
	// The newest recorded call answers. An empty string also stands for a call that was never
	// made.
	auto calls = AgoraProbe::Calls(name);
	return calls.empty() ? "" : ArgOf(calls.back().args, field);
}
