/*
 * Runs one media core for the whole test program and gives each test a fresh output on top of it.
 * SetUp puts a solid colour canvas on channel 0. A test then creates the output, starts it with
 * its settings and drives it through named procedures, whose arguments and results travel in a
 * calldata block. The recorder and the signal listener are attached at creation, before any start,
 * so they see the whole run. TearDown lets go of the output first and the canvas last.
 */
#include "RtcOutputFixture.h"

#include "ObsTestRuntime.h"

#include <QTemporaryDir>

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
	// Ends the media core right after the last test, not at program exit when googletest deletes
	// the environment.
	void TearDown() override { runtime.reset(); }

private:
	std::unique_ptr<ObsTestRuntime> runtime;
};

// Registered during static initialisation, before the tests run; googletest owns the object from
// here on.
testing::Environment *const environment = testing::AddGlobalTestEnvironment(new ObsEnvironment);

QTemporaryDir &Scratch()
{
	// Made on the first call and shared by every test; the folder is deleted at program exit.
	static QTemporaryDir dir;
	return dir;
}

} // namespace

void RtcOutputFixture::SetUp()
{
	ASSERT_TRUE(obs_initialized());
	logFolder = Scratch().path().toStdString() + "/logs";
	// The colour is 0xAABBGGRR, so this is opaque red 208, green 128, blue 32.
	canvas = CreateSolidTestSource(0xFF2080D0, false);
	// The channel takes its own reference; the fixture keeps the one from creation until TearDown.
	obs_set_output_source(0, canvas);
}

void RtcOutputFixture::TearDown()
{
	Release();
	obs_set_output_source(0, nullptr);
	obs_source_release(canvas);
}

obs_output_t *RtcOutputFixture::CreateOutput(const char *id,
					     const std::map<std::string, std::string> &values,
					     const std::map<std::string, bool> &flags)
{
	obs_data_t *settings = obs_data_create();
	for (const auto &entry : values)
		obs_data_set_string(settings, entry.first.c_str(), entry.second.c_str());
	for (const auto &entry : flags)
		obs_data_set_bool(settings, entry.first.c_str(), entry.second);
	output = obs_output_create(id, "rtc test output", settings, nullptr);
	obs_data_release(settings);
	if (output) {
		events.Attach(output);
		outputSignals = std::make_unique<OutputSignals>(output);
	}
	return output;
}

bool RtcOutputFixture::StartOutput(const std::string &url, int width, int height, int fps,
				   int bitrate, int mixLayout)
{
	// This is the output's own settings object with a reference added, not a copy, so the values
	// are in place when the output starts.
	obs_data_t *settings = obs_output_get_settings(output);
	obs_data_set_int(settings, RtcOutput::Key::Width, width);
	obs_data_set_int(settings, RtcOutput::Key::Height, height);
	obs_data_set_int(settings, RtcOutput::Key::Fps, fps);
	obs_data_set_int(settings, RtcOutput::Key::Bitrate, bitrate);
	obs_data_set_int(settings, RtcOutput::Key::MixLayout, mixLayout);
	obs_data_set_string(settings, RtcOutput::Key::Url, url.c_str());
	obs_data_release(settings);
	return obs_output_start(output);
}

void RtcOutputFixture::Release()
{
	// Lets a test release the output early, as TearDown calls this again.
	if (!output)
		return;
	// The listener disconnects through the output's signal handler, so it must go while the output
	// is still held.
	outputSignals.reset();
	obs_output_release(output);
	output = nullptr;
}

void RtcOutputFixture::Call(const char *name, calldata_t *data)
{
	// A failed assertion returns from this method only; the callers carry on and still free their
	// calldata.
	ASSERT_TRUE(proc_handler_call(obs_output_get_proc_handler(output), name, data)) << name;
}

void RtcOutputFixture::CallWithBool(const char *name, const char *arg, bool value)
{
	calldata_t data;
	calldata_init(&data);
	calldata_set_bool(&data, arg, value);
	Call(name, &data);
	calldata_free(&data);
}

void RtcOutputFixture::CallWithInt(const char *name, const char *arg, long long value)
{
	calldata_t data;
	calldata_init(&data);
	calldata_set_int(&data, arg, value);
	Call(name, &data);
	calldata_free(&data);
}

void RtcOutputFixture::CallWithString(const char *name, const char *arg, const std::string &value)
{
	calldata_t data;
	calldata_init(&data);
	calldata_set_string(&data, arg, value.c_str());
	Call(name, &data);
	calldata_free(&data);
}

int64_t RtcOutputFixture::CallForInt(const char *name, const char *arg)
{
	calldata_t data;
	calldata_init(&data);
	Call(name, &data);
	// The procedure leaves its result in the same block, so it is read before the free; a missing
	// value reads as 0.
	int64_t value = calldata_int(&data, arg);
	calldata_free(&data);
	return value;
}

void RtcOutputFixture::SetUserView(const std::string &user, long long window)
{
	calldata_t data;
	calldata_init(&data);
	calldata_set_int(&data, RtcOutput::Arg::WindowId, window);
	calldata_set_string(&data, RtcOutput::Arg::UserId, user.c_str());
	Call(RtcOutput::Proc::SetUserView.name, &data);
	calldata_free(&data);
}

void RtcOutputFixture::UpdateStreamMixLayout(std::vector<std::string> users)
{
	calldata_t data;
	calldata_init(&data);
	// Only the address goes into the block, so the list is valid just until this method returns.
	calldata_set_ptr(&data, RtcOutput::Arg::UsersList, &users);
	Call(RtcOutput::Proc::UpdateStreamMixLayout.name, &data);
	calldata_free(&data);
}

std::vector<PlaybackDeviceRecord> RtcOutputFixture::EnumPlaybackDevices()
{
	std::vector<PlaybackDeviceRecord> devices;
	calldata_t data;
	calldata_init(&data);
	calldata_set_ptr(&data, RtcOutput::Arg::Devices, &devices);
	Call(RtcOutput::Proc::EnumPlaybackDevices.name, &data);
	calldata_free(&data);
	return devices;
}

std::string ArgOf(const std::vector<std::string> &args, const std::string &field)
{
	// The "=" is part of the comparison: field "width" finds "width=640" but not "widthMax=640".
	// The first match wins.
	for (const std::string &arg : args)
		if (arg.compare(0, field.size() + 1, field + "=") == 0)
			return arg;
	return "";
}
