// Speech captions from the microphone to the canvas: signed in to the local service's
// caption channel, the room start puts the speech filter on the microphone, which records
// a PulseAudio server of the test's own. Recordings of speech played into that server come
// back as the caption text on output channel 3 through the room client, drawn at the
// bottom of the canvas, as the host's switch and the microphone's mute say; the filter
// taken away while sound flows leaves no thread behind.

#include <QGuiApplication>

#include "EngineEventObserve.h"
#include "EngineTestSupport.h"
#include "ObsTestRuntime.h"
#include "PrivateServers.h"
#include "RoomFixture.h"
#include "enginekit/EngineSourceIds.h"
#include "enginekit/LiveCoreEngine.h"

#include <gtest/gtest.h>

#include <obs.h>
#include <pulse/simple.h>

#include <atomic>
#include <cmath>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace
{

const char kChannel[] = "100004";
const char kPassword[] = "agora-t";
// pocketsphinx's test recording: 16 kHz mono 16-bit, "go forward ten meters".
const char kGoForward[] = "/usr/share/pocketsphinx/test/data/goforward.raw";
const char kGoForwardWords[] = "go forward ten meters";
// A longer one, to take the filter away while it plays.
const char kLongSpeech[] =
	"/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0870.wav";
// From the end of a recording to its words on the caption: pocketsphinx waits for half a
// second of silence, then decodes the utterance; a busy machine takes longer.
const int kWordsTimeoutMs = 30000;

std::vector<char> ReadFile(const char *path)
{
	std::ifstream file(path, std::ios::binary);
	return std::vector<char>(std::istreambuf_iterator<char>(file), {});
}

// Plays 16 kHz mono 16-bit samples into the private server's sink, in real time, until
// they are all played or `stop` is set.
bool Play(const std::vector<char> &samples, const std::atomic<bool> *stop = nullptr)
{
	pa_sample_spec spec = {PA_SAMPLE_S16LE, 16000, 1};
	int error = 0;
	pa_simple *stream = pa_simple_new(nullptr, "speech", PA_STREAM_PLAYBACK, "korvo_sink", "recording", &spec,
					  nullptr, nullptr, &error);
	if (!stream)
		return false;
	const size_t block = 1600 * sizeof(int16_t); // a tenth of a second
	bool played = true;
	for (size_t at = 0; at < samples.size() && played && !(stop && *stop); at += block)
		played = pa_simple_write(stream, samples.data() + at, std::min(block, samples.size() - at), &error) >= 0;
	if (played && !(stop && *stop))
		played = pa_simple_drain(stream, &error) >= 0;
	pa_simple_free(stream);
	return played;
}

// The threads of this process with that name.
int ThreadsNamed(const std::string &name)
{
	int count = 0;
	DIR *tasks = opendir("/proc/self/task");
	while (dirent *entry = tasks ? readdir(tasks) : nullptr) {
		std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
		std::string line;
		if (std::getline(comm, line) && line == name)
			++count;
	}
	if (tasks)
		closedir(tasks);
	return count;
}

// Counts the microphone's frames as they leave it, and those with sound in them.
class MicrophoneTap
{
public:
	explicit MicrophoneTap(obs_source_t *microphone) : microphone(microphone)
	{
		obs_source_add_audio_capture_callback(microphone, OnAudio, this);
	}
	~MicrophoneTap() { obs_source_remove_audio_capture_callback(microphone, OnAudio, this); }

	uint64_t Frames() const { return frames; }
	uint64_t LoudFrames() const { return loud; }

private:
	static void OnAudio(void *param, obs_source_t *, const audio_data *audio, bool)
	{
		auto *tap = static_cast<MicrophoneTap *>(param);
		const float *samples = reinterpret_cast<const float *>(audio->data[0]);
		for (uint32_t i = 0; samples && i < audio->frames; ++i) {
			if (std::fabs(samples[i]) > 0.02f)
				++tap->loud;
		}
		tap->frames += audio->frames;
	}

	obs_source_t *microphone;
	std::atomic<uint64_t> frames{0};
	std::atomic<uint64_t> loud{0};
};

class SpeechCaptionsTest : public RoomServiceFixture
{
protected:
	void SetUp() override
	{
		pulse = std::make_unique<PrivatePulseServer>();
		ASSERT_TRUE(pulse->Started()) << pulse->Error();
		RoomServiceFixture::SetUp();
		if (HasFatalFailure())
			return;
		goForward = ReadFile(kGoForward);
		ASSERT_GT(goForward.size(), 16000u) << kGoForward << " (package pocketsphinx-testdata)";

		std::string message;
		ASSERT_EQ(room->SyncLogin(kChannel, kPassword, "", message), 0) << message;
		ASSERT_TRUE(room->GetLoginData().raceAnswerEnabled);
		handler = std::make_unique<RecordingHandler>(EngineEventObserve::Instance());
		ASSERT_TRUE(engine->InitEngine(handler.get(), TestStartParams("RevaVeruvoviz.ini", "speech")));
		microphone = obs_get_output_source(ChannelMicrophone);
		ASSERT_TRUE(microphone);
		// The microphone hears what the sink plays.
		OBSDataAutoRelease device = obs_data_create();
		obs_data_set_string(device, EngineSourceIds::AudioDeviceProperty, "korvo_sink.monitor");
		obs_source_update(microphone, device);
		// The host switched captions on in an earlier session.
		config_set_bool(engine->Config(), "General", "NlSSpeech", true);

		room->InitRoom(nullptr, nullptr);
		filter = FindSpeechFilter();
		ASSERT_TRUE(filter) << "no speech filter on the microphone";
		caption = obs_get_output_source(ChannelSpeechText);
		ASSERT_TRUE(caption) << "no caption on channel 3";
		EXPECT_STREQ(obs_source_get_id(caption), EngineSourceIds::Text);
		ASSERT_TRUE(WaitFor([&] { return FilterState("ready") || FilterState("failed"); }, 60000));
		ASSERT_TRUE(FilterState("ready")) << "the speech model did not load (package pocketsphinx-en-us)";
	}

	void TearDown() override
	{
		filter = nullptr;
		caption = nullptr;
		microphone = nullptr;
		RoomServiceFixture::TearDown();
		handler.reset();
		pulse.reset();
	}

	OBSSource FindSpeechFilter() const
	{
		OBSSource found;
		obs_source_enum_filters(
			microphone,
			[](obs_source_t *, obs_source_t *child, void *param) {
				if (strcmp(obs_source_get_id(child), EngineSourceIds::SpeechRecognitionFilter) == 0)
					*static_cast<OBSSource *>(param) = child;
			},
			&found);
		return found;
	}

	bool FilterState(const char *what) const
	{
		calldata_t data;
		calldata_init(&data);
		proc_handler_call(obs_source_get_proc_handler(filter), "get_state", &data);
		bool value = calldata_bool(&data, what);
		calldata_free(&data);
		return value;
	}

	int64_t FilterReceived() const
	{
		calldata_t data;
		calldata_init(&data);
		proc_handler_call(obs_source_get_proc_handler(filter), "get_state", &data);
		int64_t received = calldata_int(&data, "received");
		calldata_free(&data);
		return received;
	}

	std::string Caption() const
	{
		OBSDataAutoRelease settings = obs_source_get_settings(caption);
		return obs_data_get_string(settings, "text");
	}

	// The settings' speech switch, as the host clicks it.
	void Switch(bool on)
	{
		engine->ActiveNlsSpeechFilter(on);
		config_set_bool(engine->Config(), "General", "NlSSpeech", on);
	}

	std::unique_ptr<PrivatePulseServer> pulse;
	std::unique_ptr<RecordingHandler> handler;
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	std::vector<char> goForward;
	OBSSourceAutoRelease microphone;
	OBSSource filter;
	OBSSourceAutoRelease caption;
};

TEST_F(SpeechCaptionsTest, CaptionsSayWhatTheMicrophoneHearsAsTheSwitchAndTheMuteSay)
{
	// Switched on: the words, drawn at the bottom of the canvas.
	ASSERT_TRUE(Play(goForward));
	EXPECT_TRUE(WaitFor([&] { return Caption() == kGoForwardWords; }, kWordsTimeoutMs)) << Caption();
	{
		ASSERT_TRUE(WaitForVideoTicks(3));
		CanvasFrame canvas = CaptureFreshCanvas();
		ASSERT_FALSE(canvas.Empty());
		// The empty scene is black: the caption's white letters are all there is.
		uint32_t top = canvas.height, bottom = 0, left = canvas.width, right = 0;
		for (uint32_t y = 0; y < canvas.height; ++y) {
			for (uint32_t x = 0; x < canvas.width; ++x) {
				const uint8_t *pixel = canvas.Pixel(x, y);
				if (pixel[0] > 200 && pixel[1] > 200 && pixel[2] > 200) {
					top = std::min(top, y);
					bottom = std::max(bottom, y);
					left = std::min(left, x);
					right = std::max(right, x);
				}
			}
		}
		ASSERT_LE(top, bottom) << "no caption on the canvas";
		EXPECT_GT(top, canvas.height * 3 / 4) << "the caption is not at the bottom";
		EXPECT_LT(bottom, canvas.height);
		EXPECT_NEAR(double(left + right) / 2, canvas.width / 2.0, canvas.width / 20.0) << "not centred";
		EXPECT_GT(right - left, canvas.width / 4) << "the caption's line is too short to read";
	}

	// Muted: a blank, whatever is said.
	obs_source_set_muted(microphone, true);
	ASSERT_TRUE(Play(goForward));
	EXPECT_TRUE(WaitFor([&] { return Caption() == " "; }, kWordsTimeoutMs)) << Caption();
	obs_source_set_muted(microphone, false);

	// Switched off: the caption leaves the canvas as it is, and the filter hears nothing of
	// what the microphone passes on meanwhile.
	Switch(false);
	OBSSourceAutoRelease shown = obs_get_output_source(ChannelSpeechText);
	EXPECT_FALSE(shown) << "the caption stays on the canvas";
	const int64_t received = FilterReceived();
	{
		MicrophoneTap tap(microphone);
		ASSERT_TRUE(Play(goForward));
		const uint64_t afterPlay = tap.Frames();
		// The recording passed the microphone, and half a second of silence after it.
		ASSERT_TRUE(WaitFor([&] { return tap.LoudFrames() > 24000 && tap.Frames() > afterPlay + 24000; }, 10000))
			<< tap.LoudFrames() << " loud frames";
	}
	EXPECT_EQ(FilterReceived(), received) << "the filter heard the microphone while switched off";
	EXPECT_EQ(Caption(), " ");

	// On again, with no restart of anything: the words once more.
	Switch(true);
	shown = obs_get_output_source(ChannelSpeechText);
	EXPECT_EQ(shown.Get(), caption.Get());
	EXPECT_EQ(Caption(), "");
	ASSERT_TRUE(Play(goForward));
	EXPECT_TRUE(WaitFor([&] { return Caption() == kGoForwardWords; }, kWordsTimeoutMs)) << Caption();
}

TEST_F(SpeechCaptionsTest, TheRoomsEndTakesTheFilterAwayWhileSoundFlows)
{
	std::vector<char> speech = ReadFile(kLongSpeech);
	ASSERT_GT(speech.size(), 44u);
	speech.erase(speech.begin(), speech.begin() + 44); // the WAVE header
	std::atomic<bool> stop{false};
	std::thread player([&] { Play(speech, &stop); });
	// Sound reaches the recogniser, which decodes it as it comes.
	const int64_t before = FilterReceived();
	EXPECT_TRUE(WaitFor([&] { return FilterReceived() > before + 48000; }, 10000));
	EXPECT_EQ(ThreadsNamed("speech-decoder"), 1);

	// The room client's end removes the filter, with the microphone still recording.
	filter = nullptr;
	RoomManager::DestroyInstance();
	room = nullptr;
	EXPECT_EQ(ThreadsNamed("speech-decoder"), 0) << "the recogniser's thread outlived its filter";
	EXPECT_FALSE(FindSpeechFilter());
	OBSSourceAutoRelease shown = obs_get_output_source(ChannelSpeechText);
	EXPECT_FALSE(shown);
	stop = true;
	player.join();
}

} // namespace

int main(int argc, char **argv)
{
	QGuiApplication app(argc, argv);
	::testing::AddGlobalTestEnvironment(new EngineTestEnvironment(false));
	::testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
