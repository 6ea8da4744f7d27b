#include "ZephyrTestSupport.h"

#include "ObsTestRuntime.h"

#include <RtcOutputContract.h>

#include <QTemporaryDir>

#include <cstdlib>

namespace
{

// One media core for the whole program.
class ObsEnvironment : public testing::Environment
{
public:
	void SetUp() override
	{
		runtime = std::make_unique<ObsTestRuntime>();
		ASSERT_TRUE(runtime->Started()) << runtime->Error();
	}
	void TearDown() override { runtime.reset(); }

private:
	std::unique_ptr<ObsTestRuntime> runtime;
};

testing::Environment *const environment = testing::AddGlobalTestEnvironment(new ObsEnvironment);

QTemporaryDir &Scratch()
{
	static QTemporaryDir dir;
	return dir;
}

} // namespace

const char ZephyrLinkFixture::url[] = "rtmp://127.0.0.1:1935/live/s100003";

void ZephyrLinkFixture::SetUp()
{
	ASSERT_TRUE(obs_initialized());
	UCloudRtcProbe::SetRoomAddress("");
	UCloudRtcProbe::SetAuto(true);
	UCloudRtcProbe::ClearCalls();
	UCloudRtcProbe::ClearMedia();
	UCloudRtcProbe::SetSpeakerVolume(80);
	UCloudRtcProbe::SetPlaybackDevices({{"Speakers (Stand-in Audio)", "standin-speakers"},
					    {"Headphones (Stand-in Audio)", "standin-headphones"}});
	logFolder = Scratch().path().toStdString() + "/logs";
	canvas = CreateSolidTestSource(0xFF2080D0, false);
	obs_set_output_source(0, canvas);
}

void ZephyrLinkFixture::TearDown()
{
	Release();
	obs_set_output_source(0, nullptr);
	obs_source_release(canvas);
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
	obs_data_t *settings = obs_data_create();
	for (const auto &entry : values)
		obs_data_set_string(settings, entry.first.c_str(), entry.second.c_str());
	output = obs_output_create(RtcOutput::ZephyrLinkId, "rtc test output", settings, nullptr);
	obs_data_release(settings);
	if (output) {
		events.Attach(output);
		outputSignals = std::make_unique<OutputSignals>(output);
	}
	return output;
}

bool ZephyrLinkFixture::Start(int width, int height, int fps, int bitrate, int mixLayout)
{
	obs_data_t *settings = obs_output_get_settings(output);
	obs_data_set_int(settings, RtcOutput::Key::Width, width);
	obs_data_set_int(settings, RtcOutput::Key::Height, height);
	obs_data_set_int(settings, RtcOutput::Key::Fps, fps);
	obs_data_set_int(settings, RtcOutput::Key::Bitrate, bitrate);
	obs_data_set_int(settings, RtcOutput::Key::MixLayout, mixLayout);
	obs_data_set_string(settings, RtcOutput::Key::Url, url);
	obs_data_release(settings);
	return obs_output_start(output);
}

void ZephyrLinkFixture::Release()
{
	if (!output)
		return;
	outputSignals.reset();
	obs_output_release(output);
	output = nullptr;
}

void ZephyrLinkFixture::Call(const char *name, calldata_t *data)
{
	ASSERT_TRUE(proc_handler_call(obs_output_get_proc_handler(output), name, data)) << name;
}

void ZephyrLinkFixture::CallWithBool(const char *name, const char *arg, bool value)
{
	calldata_t data;
	calldata_init(&data);
	calldata_set_bool(&data, arg, value);
	Call(name, &data);
	calldata_free(&data);
}

void ZephyrLinkFixture::CallWithInt(const char *name, const char *arg, long long value)
{
	calldata_t data;
	calldata_init(&data);
	calldata_set_int(&data, arg, value);
	Call(name, &data);
	calldata_free(&data);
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
	if (calls.empty())
		return "";
	for (const std::string &arg : calls.back().args)
		if (arg.compare(0, field.size() + 1, field + "=") == 0)
			return arg;
	return "";
}

void ScriptedHostFixture::SetUp()
{
	ZephyrLinkFixture::SetUp();
	UCloudRtcProbe::SetAuto(false);
	ASSERT_TRUE(Create());
	ASSERT_TRUE(Start());
}

void ScriptedHostFixture::GoLive()
{
	UCloudRtcProbe::EmitJoinRoom(0, "ok", "30001", "c100003");
	UCloudRtcProbe::EmitLocalPublish(0, "ok", "30001", 1);
	Drain();
	UCloudRtcProbe::EmitRtmpStreamingStateChanged(1, url, 0);
	ASSERT_TRUE(outputSignals->WaitForStart());
	Drain();
}
