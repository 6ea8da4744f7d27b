/*
 * Runs the PulseAudio capture sources inside libobs against a private sound server and checks what
 * they list, record, signal and log. One server and one runtime serve the whole suite, and
 * PULSE_SERVER in the environment decides which server is used, so tests that point it elsewhere
 * put it back at their end. Levels arrive on the audio thread, which is why tests poll with
 * WaitUntil instead of reading once.
 */
#include "LogCapture.h"
#include "ObsTestRuntime.h"
#include "PrivateServers.h"
#include "SourceTestSupport.h"

#include <obs.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

std::unique_ptr<PrivatePulseServer> pulse;
std::unique_ptr<ObsTestRuntime> runtime;

class AudioCaptureTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		pulse = std::make_unique<PrivatePulseServer>();
		runtime = std::make_unique<ObsTestRuntime>();
	}
	static void TearDownTestSuite()
	{
		// The reverse of the setup order: the runtime shuts down while the server it uses still
		// exists.
		runtime.reset();
		pulse.reset();
	}
	void SetUp() override
	{
		// A fatal failure in SetUp keeps the test body from running, so the bodies can rely on
		// both being up.
		ASSERT_TRUE(pulse->Started()) << pulse->Error();
		ASSERT_TRUE(runtime->Started()) << runtime->Error();
	}
};

// The loudest level a volume meter saw, in dB.
class LevelProbe
{
public:
	explicit LevelProbe(obs_source_t *source) : meter(obs_volmeter_create(OBS_FADER_LOG))
	{
		obs_volmeter_add_callback(meter, OnLevels, this);
		obs_volmeter_attach_source(meter, source);
	}
	~LevelProbe()
	{
		// The callback holds a pointer to this probe, so it is taken off before the meter and the
		// probe go away.
		obs_volmeter_remove_callback(meter, OnLevels, this);
		obs_volmeter_destroy(meter);
	}
	float Peak() const { return peak.load(); }
	int Updates() const { return updates.load(); }
	void Reset() { peak = -200.0f; }

private:
	// Audio thread.
	static void OnLevels(void *data, const float[MAX_AUDIO_CHANNELS], const float peaks[MAX_AUDIO_CHANNELS],
			     const float[MAX_AUDIO_CHANNELS])
	{
		auto *probe = static_cast<LevelProbe *>(data);
		// Only the first two channels count. A level of minus infinity fails the comparison below,
		// so Peak stays at its finite start of -200 until there is real sound.
		float loudest = std::max(peaks[0], peaks[1]);
		if (loudest > probe->peak)
			probe->peak = loudest;
		// Raised after the peak is stored, so a test that sees the new count also sees the level
		// belonging to it.
		++probe->updates;
	}
	obs_volmeter_t *meter;
	std::atomic<float> peak{-200.0f};
	std::atomic<int> updates{0};
};

std::vector<ListEntry> DeviceList(const char *kind)
{
	obs_properties_t *props = obs_get_source_properties(kind);
	// The entries are copied out first, because destroying the properties also destroys the list
	// they come from.
	std::vector<ListEntry> entries = ListEntries(obs_properties_get(props, "device_id"));
	obs_properties_destroy(props);
	return entries;
}

bool HasValue(const std::vector<ListEntry> &entries, const std::string &value)
{
	for (const ListEntry &entry : entries)
		if (entry.value == value)
			return true;
	return false;
}

// The caller owns the returned source and has to release it. The settings can be released at once,
// as the source keeps what it needs from them.
obs_source_t *CreateAudio(const char *kind, const char *device)
{
	obs_data_t *settings = obs_data_create();
	obs_data_set_string(settings, "device_id", device);
	obs_source_t *source = obs_source_create(kind, kind, settings, nullptr);
	obs_data_release(settings);
	return source;
}

TEST_F(AudioCaptureTest, DeviceListsHoldTheServersSourcesAndMonitors)
{
	std::vector<ListEntry> microphones;
	// A property list is a snapshot, so each try builds a new one. The list that ended the wait is
	// the one checked below.
	ASSERT_TRUE(WaitUntil([&] {
		microphones = DeviceList("pulse_input_capture");
		return HasValue(microphones, "korvo_mic");
	}));
	EXPECT_EQ(microphones.front(), (ListEntry{"Default", "default"}));
	EXPECT_FALSE(HasValue(microphones, "korvo_sink.monitor"));

	std::vector<ListEntry> outputs = DeviceList("pulse_output_capture");
	EXPECT_EQ(outputs.front(), (ListEntry{"Default", "default"}));
	EXPECT_TRUE(HasValue(outputs, "korvo_sink.monitor"));
	EXPECT_FALSE(HasValue(outputs, "korvo_mic"));
}

// "Default" can be chosen while the server has something it records: a source (a null
// sink's monitor is the default source of a server without any other) for the
// microphone, a sink for desktop audio. A server without any device disables it.
TEST_F(AudioCaptureTest, DefaultIsDisabledOnlyWhileTheServerHasNothingToRecord)
{
	// Kept as a copy, since the pointer from getenv may not survive a later change of the
	// variable.
	const std::string suiteServer = getenv("PULSE_SERVER");
	using Devices = PrivatePulseServer::Devices;
	const struct {
		Devices devices;
		bool enabled;
	} cases[] = {
	    {Devices::SinkAndSource, true}, {Devices::SinkOnly, true}, {Devices::Nothing, false}};
	for (const auto &c : cases) {
		SCOPED_TRACE(int(c.devices));
		// Lives for one round of the loop, so both kinds of source are asked about the same set of
		// devices.
		PrivatePulseServer server(c.devices);
		ASSERT_TRUE(server.Started()) << server.Error();
		for (const char *kind : {"pulse_input_capture", "pulse_output_capture"}) {
			obs_properties_t *props = obs_get_source_properties(kind);
			obs_property_t *list = obs_properties_get(props, "device_id");
			ASSERT_TRUE(list) << kind;
			ASSERT_GE(obs_property_list_item_count(list), 1u) << kind;
			EXPECT_STREQ(obs_property_list_item_string(list, 0), "default") << kind;
			EXPECT_EQ(!obs_property_list_item_disabled(list, 0), c.enabled) << kind;
			obs_properties_destroy(props);
		}
	}
	setenv("PULSE_SERVER", suiteServer.c_str(), 1);
}

TEST_F(AudioCaptureTest, ASinePlayedIntoTheSinkMovesTheDesktopAudioLevel)
{
	obs_source_t *desktop = CreateAudio("pulse_output_capture", "default");
	// libobs takes its own reference for the channel. Clearing the channel at the end drops that
	// one, and the release after it drops the test's.
	obs_set_output_source(1, desktop);
	LevelProbe probe(desktop);
	// Without measured updates the silence check would pass on the probe's start value of -200.
	ASSERT_TRUE(WaitUntil([&] { return probe.Updates() > 20; }));
	EXPECT_LT(probe.Peak(), -60.0f) << "the idle sink is not silent";
	{
		SinePlayer sine(440, 0.5);
		// The peak only rises while the probe listens, so a single loud update is enough to end
		// the wait.
		EXPECT_TRUE(WaitUntil([&] { return probe.Peak() > -12.0f; })) << "peak " << probe.Peak();
	}
	obs_set_output_source(1, nullptr);
	obs_source_release(desktop);
}

TEST_F(AudioCaptureTest, MuteRaisesTheMuteSignal)
{
	obs_source_t *microphone = CreateAudio("pulse_input_capture", "korvo_mic");
	struct Seen {
		std::atomic<int> calls{0};
		std::atomic<bool> muted{false};
	} seen;
	auto handler = [](void *data, calldata_t *cd) {
		auto *s = static_cast<Seen *>(data);
		// Stored before the count goes up, so a wait that sees the new count reads the state of
		// that same signal.
		s->muted = calldata_bool(cd, "muted");
		++s->calls;
	};
	signal_handler_connect(obs_source_get_signal_handler(microphone), "mute", handler, &seen);
	obs_source_set_muted(microphone, true);
	// The exact count also catches a signal raised twice for one change.
	EXPECT_TRUE(WaitUntil([&] { return seen.calls == 1 && seen.muted; }));
	obs_source_set_muted(microphone, false);
	EXPECT_TRUE(WaitUntil([&] { return seen.calls == 2 && !seen.muted; }));
	// Disconnecting takes the same function and data pointer as connecting, and has to happen
	// before seen leaves the stack.
	signal_handler_disconnect(obs_source_get_signal_handler(microphone), "mute", handler, &seen);
	obs_source_release(microphone);
}

TEST_F(AudioCaptureTest, AnUnknownDeviceIsSilentAndLogged)
{
	// Starts before the source exists, so a line logged during its creation is caught.
	LogCapture log;
	obs_source_t *microphone = CreateAudio("pulse_input_capture", "no_such_microphone");
	EXPECT_TRUE(log.WaitForLine("cannot record 'no_such_microphone'"));
	LevelProbe probe(microphone);
	// Updates keep coming from a source that has no device; waiting for some makes the silence
	// below a measured one.
	ASSERT_TRUE(WaitUntil([&] { return probe.Updates() > 5; }));
	EXPECT_LT(probe.Peak(), -60.0f);
	obs_source_release(microphone);
}

TEST_F(AudioCaptureTest, WithoutAServerTestAudioKeepsTheChannelGoing)
{
	const char *server = getenv("PULSE_SERVER");
	std::string saved = server ? server : "";
	// The missing server and the tone are both set before the lists and the source are asked for,
	// so they see the changed environment.
	UseMissingPulseServer();
	setenv("KORVO_TEST_AUDIO_TONE_HZ", "440", 1);

	EXPECT_EQ(DeviceList("pulse_input_capture"), (std::vector<ListEntry>{{"Test Audio", "test_audio"}}));
	EXPECT_EQ(DeviceList("pulse_output_capture"), (std::vector<ListEntry>{{"Test Audio", "test_audio"}}));
	LogCapture log;
	obs_source_t *microphone = CreateAudio("pulse_input_capture", "default");
	LevelProbe probe(microphone);
	EXPECT_TRUE(WaitUntil([&] { return probe.Peak() > -12.0f; })) << "peak " << probe.Peak();
	// The source tries the server again every two seconds: the missing server is told once,
	// not on every try.
	std::this_thread::sleep_for(std::chrono::milliseconds(4500));
	// The 4.5 seconds above span at least two retries at two seconds each, so a line per try would
	// give more than one here. Keeping the lines lets a failure print them.
	std::vector<std::string> told;
	for (const std::string &line : log.Lines()) {
		if (line.find("pulse_input_capture") != std::string::npos &&
		    line.find("PulseAudio server") != std::string::npos)
			told.push_back(line);
	}
	EXPECT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
	obs_source_release(microphone);

	unsetenv("KORVO_TEST_AUDIO_TONE_HZ");
	setenv("PULSE_SERVER", saved.c_str(), 1);
}

} // namespace
