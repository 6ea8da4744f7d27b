#include "LogCapture.h"
#include "MediaProbe.h"
#include "ObsTestRuntime.h"
#include "OutputSignals.h"
#include "RtmpServer.h"
#include "SilentServer.h"

#include <obs.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;

// The Test Camera (1280x720 moving pattern at 30 fps) on output channel 0 and the Test
// Audio device, playing a 440 Hz tone in tests, on channel 1: what a machine without
// devices publishes.
class TestMedia
{
public:
	TestMedia()
	{
		obs_data_t *settings = obs_data_create();
		obs_data_set_string(settings, "video_device_id", "test_camera");
		camera = obs_source_create("dshow_input", "Test Camera", settings, nullptr);
		obs_data_set_string(settings, "device_id", "test_audio");
		tone = obs_source_create("pulse_input_capture", "Test Audio", settings, nullptr);
		obs_data_release(settings);
		obs_set_output_source(0, camera);
		obs_set_output_source(1, tone);
	}
	~TestMedia()
	{
		obs_set_output_source(0, nullptr);
		obs_set_output_source(1, nullptr);
		obs_source_release(tone);
		obs_source_release(camera);
	}
	bool Ready() const { return camera && tone; }

private:
	obs_source_t *camera = nullptr;
	obs_source_t *tone = nullptr;
};

// libobs on a 640x360 canvas at 30 fps with our modules loaded, the test media on it.
class ObsEnvironment : public testing::Environment
{
public:
	void SetUp() override
	{
		runtime = std::make_unique<ObsTestRuntime>();
		if (runtime->Started())
			media = std::make_unique<TestMedia>();
	}
	void TearDown() override
	{
		media.reset();
		runtime.reset();
	}
	static std::unique_ptr<ObsTestRuntime> runtime;
	static std::unique_ptr<TestMedia> media;
};

std::unique_ptr<ObsTestRuntime> ObsEnvironment::runtime;
std::unique_ptr<TestMedia> ObsEnvironment::media;

// One "ffmpeg_av_output" with its signals recorded; stopped and released when it goes.
class Output
{
public:
	explicit Output(obs_data_t *settings)
	{
		output = obs_output_create("ffmpeg_av_output", "test output", settings, nullptr);
		obs_data_release(settings);
		if (output) {
			obs_output_set_media(output, obs_get_video(), obs_get_audio());
			signals = std::make_unique<OutputSignals>(output);
		}
	}
	~Output()
	{
		if (!output)
			return;
		if (obs_output_active(output) || obs_output_reconnecting(output)) {
			obs_output_stop(output);
			signals->WaitFor("stop", 10000);
		}
		signals.reset();
		obs_output_release(output);
	}
	obs_output_t *output = nullptr;
	std::unique_ptr<OutputSignals> signals;
};

obs_data_t *FileSettings(const std::string &path, const char *format)
{
	obs_data_t *settings = obs_data_create();
	obs_data_set_string(settings, "path", path.c_str());
	obs_data_set_string(settings, "format", format);
	obs_data_set_int(settings, "width", 480);
	obs_data_set_int(settings, "height", 270);
	obs_data_set_int(settings, "fps", 15);
	obs_data_set_int(settings, "bitrate", 800);
	return settings;
}

obs_data_t *StreamSettings(const std::string &url, int retries)
{
	obs_data_t *settings = obs_data_create();
	obs_data_set_string(settings, "url", url.c_str());
	obs_data_set_int(settings, "bitrate", 800);
	obs_data_set_int(settings, "reconnect_retries", retries);
	obs_data_set_int(settings, "reconnect_delay_sec", 1);
	return settings;
}

std::string TempFolder()
{
	char pattern[] = "/tmp/korvo-output-XXXXXX";
	return mkdtemp(pattern);
}

class MediaOutputTest : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(ObsEnvironment::runtime->Started()) << ObsEnvironment::runtime->Error();
		ASSERT_TRUE(ObsEnvironment::media->Ready()) << "our source module did not load";
		folder = TempFolder();
	}
	void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }
	std::string folder;
};

// Streams to a server of the test's own with a retry budget, past the first moments in
// which a closed connection means a refused stream.
void StreamToAServerOfItsOwn(int retries, std::unique_ptr<RtmpServer> &server,
			     std::unique_ptr<Output> &streamer)
{
	std::string error;
	server = RtmpServer::StartOwn(&error);
	ASSERT_TRUE(server) << error;
	streamer = std::make_unique<Output>(StreamSettings(server->Url("live", "lost"), retries));
	ASSERT_TRUE(obs_output_start(streamer->output));
	ASSERT_TRUE(streamer->signals->WaitFor("start", 10000));
	ASSERT_TRUE(WaitForStreamPastItsStart(server->Url("live", "lost")));
}

// Holds the thread on which libobs ends an output's data capture in the output's
// "deactivate" signal, as a busy machine may: libobs counts the output as active until that
// thread is done.
class CaptureEndStall
{
public:
	explicit CaptureEndStall(obs_output_t *out) : output(out)
	{
		signal_handler_connect(obs_output_get_signal_handler(output), "deactivate",
				       OnDeactivate, this);
	}
	~CaptureEndStall()
	{
		Release();
		signal_handler_disconnect(obs_output_get_signal_handler(output), "deactivate",
					  OnDeactivate, this);
	}
	CaptureEndStall(const CaptureEndStall &) = delete;
	CaptureEndStall &operator=(const CaptureEndStall &) = delete;

	// The next capture's end is held until Release, for `limit` at most.
	void Arm(std::chrono::milliseconds limit)
	{
		std::lock_guard<std::mutex> lock(mutex);
		armed = true;
		this->limit = limit;
	}
	// True once a capture's end is held.
	bool WaitHeld(int timeoutMs)
	{
		std::unique_lock<std::mutex> lock(mutex);
		return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
					[this] { return held; });
	}
	void Release()
	{
		{
			std::lock_guard<std::mutex> lock(mutex);
			armed = false;
		}
		changed.notify_all();
	}

private:
	// libobs's thread that ends the capture.
	static void OnDeactivate(void *data, calldata_t *)
	{
		auto *self = static_cast<CaptureEndStall *>(data);
		std::unique_lock<std::mutex> lock(self->mutex);
		if (!self->armed)
			return;
		self->held = true;
		self->changed.notify_all();
		self->changed.wait_for(lock, self->limit, [self] { return !self->armed; });
		self->armed = false;
	}

	obs_output_t *output;
	std::mutex mutex;
	std::condition_variable changed;
	bool armed = false;
	bool held = false;
	std::chrono::milliseconds limit{0};
};

class RecordFormat : public MediaOutputTest, public testing::WithParamInterface<const char *>
{
};

// What an output was given so far, and what of it it counted as dropped.
struct FrameCounts {
	explicit FrameCounts(obs_output_t *output)
	    : total(obs_output_get_total_frames(output)),
	      dropped(obs_output_get_frames_dropped(output))
	{
	}
	int Taken() const { return total - dropped; }
	int total;
	int dropped;
};

TEST_P(RecordFormat, ThreeSecondsGiveAFileOfTheSettingsSizeRateAndLength)
{
	std::string path = folder + "/take." + GetParam();
	Output recorder(FileSettings(path, GetParam()));
	ASSERT_TRUE(recorder.output);
	ASSERT_TRUE(obs_output_start(recorder.output));
	ASSERT_TRUE(recorder.signals->WaitFor("start", 10000));
	std::this_thread::sleep_for(std::chrono::seconds(3));
	// The canvas's frames (30 a second) the recorder was given, and those it could not take
	// because its encoder was behind, as on a busy machine: each frame it took before the
	// stop is in the file at half the rate, each other one was counted as dropped. Frames
	// a lagging canvas still hands over after the stop may go in too.
	const FrameCounts beforeTheStop(recorder.output);
	obs_output_stop(recorder.output);
	ASSERT_TRUE(recorder.signals->WaitFor("stop", 10000));
	const FrameCounts atTheEnd(recorder.output);
	EXPECT_EQ(recorder.signals->StopCode(), 0);
	EXPECT_EQ(recorder.signals->Names(),
		  (std::vector<std::string>{"start", "stopping", "stop"}));
	EXPECT_GT(beforeTheStop.total, 60);
	EXPECT_LT(atTheEnd.dropped, atTheEnd.total / 2)
	    << "the recorder took less than half of its frames";
	EXPECT_GT(obs_output_get_total_bytes(recorder.output), 0u);

	ExpectRecording(path, {480, 270, 15.0, 3.0, 0.4, beforeTheStop.Taken() / 2 - 1,
			       atTheEnd.Taken() / 2 + 1});
}

INSTANTIATE_TEST_SUITE_P(Formats, RecordFormat, testing::Values("flv", "mp4"));

TEST_F(MediaOutputTest, StreamReachesTheRtmpServerWithBothTracks)
{
	std::string error;
	auto server = RtmpServer::Shared(&error);
	ASSERT_TRUE(server) << error;
	std::string url = server->Url("live", "output-test");
	Output streamer(StreamSettings(url, 0));
	ASSERT_TRUE(obs_output_start(streamer.output));
	ASSERT_TRUE(streamer.signals->WaitFor("start", 10000));

	MediaProbe probe = ProbeMedia(url, false);
	ASSERT_TRUE(probe.ok) << probe.error;
	ASSERT_TRUE(probe.Find("video") && probe.Find("audio"));
	EXPECT_EQ(probe.Find("video")->codec, "h264");
	EXPECT_EQ(probe.Find("video")->width, 640);
	EXPECT_EQ(probe.Find("audio")->codec, "aac");
	EXPECT_GE(obs_output_get_congestion(streamer.output), 0.0f);

	obs_output_stop(streamer.output);
	ASSERT_TRUE(streamer.signals->WaitFor("stop", 10000));
	EXPECT_EQ(streamer.signals->StopCode(), 0);
}

TEST_F(MediaOutputTest, LostServerReconnectsWhenItComesBackInTime)
{
	std::unique_ptr<RtmpServer> server;
	std::unique_ptr<Output> output;
	ASSERT_NO_FATAL_FAILURE(StreamToAServerOfItsOwn(5, server, output));
	ASSERT_TRUE(server->Stop());
	Output &streamer = *output;
	ASSERT_TRUE(streamer.signals->WaitFor("reconnect", 10000));
	ASSERT_TRUE(server->Start());
	ASSERT_TRUE(streamer.signals->WaitFor("reconnect_success", 15000));
	EXPECT_EQ(streamer.signals->Count("stop"), 0);
	EXPECT_TRUE(obs_output_active(streamer.output));

	obs_output_stop(streamer.output);
	ASSERT_TRUE(streamer.signals->WaitFor("stop", 10000));
	EXPECT_EQ(streamer.signals->StopCode(), 0);
}

TEST_F(MediaOutputTest, LostServerStopsAsDisconnectedWhenTheRetriesRunOut)
{
	std::unique_ptr<RtmpServer> server;
	std::unique_ptr<Output> output;
	ASSERT_NO_FATAL_FAILURE(StreamToAServerOfItsOwn(2, server, output));
	ASSERT_TRUE(server->Stop());
	Output &streamer = *output;
	ASSERT_TRUE(streamer.signals->WaitFor("stop", 20000));
	EXPECT_EQ(streamer.signals->StopCode(), OBS_OUTPUT_DISCONNECTED);
	EXPECT_GE(streamer.signals->Count("reconnect"), 2);
	EXPECT_EQ(streamer.signals->Count("reconnect_success"), 0);
	EXPECT_FALSE(obs_output_active(streamer.output));
}

struct CaptureStillEnding {
	const char *name;
	bool serverReturns;
	int retries;
	// What the output logs once it tried again: the held capture's end goes on then.
	const char *triedAgain;
	const char *outcome;
};

// On a busy machine libobs may still be ending the lost session's data capture when its
// reconnect starts the output again.
TEST_F(MediaOutputTest, LostServerReconnectsOrStopsWhileLibobsStillEndsTheLostCapture)
{
	const CaptureStillEnding cases[] = {
		{"server back", true, 5, "waiting for libobs to end the last session's capture",
		 "reconnect_success"},
		{"server gone", false, 2, "opening", "stop"},
		// The session that got no capture failed, and the next one starts cleanly.
		{"capture ends too late", true, 5, "libobs did not hand over its audio and video",
		 "reconnect_success"},
	};
	for (const CaptureStillEnding &lost : cases) {
		SCOPED_TRACE(lost.name);
		std::unique_ptr<RtmpServer> server;
		std::unique_ptr<Output> output;
		ASSERT_NO_FATAL_FAILURE(StreamToAServerOfItsOwn(lost.retries, server, output));
		Output &streamer = *output;
		LogCapture log;
		CaptureEndStall stall(streamer.output);
		stall.Arm(std::chrono::seconds(15));
		ASSERT_TRUE(server->Stop());
		ASSERT_TRUE(streamer.signals->WaitFor("reconnect", 10000));
		ASSERT_TRUE(stall.WaitHeld(5000));
		if (lost.serverReturns) {
			ASSERT_TRUE(server->Start());
		}
		EXPECT_TRUE(log.WaitForLine(lost.triedAgain, std::chrono::seconds(10)));
		stall.Release();

		ASSERT_TRUE(streamer.signals->WaitFor(lost.outcome, 15000));
		if (lost.serverReturns) {
			EXPECT_EQ(streamer.signals->Count("stop"), 0);
			obs_output_stop(streamer.output);
			ASSERT_TRUE(streamer.signals->WaitFor("stop", 10000));
			EXPECT_EQ(streamer.signals->StopCode(), 0);
		} else {
			EXPECT_EQ(streamer.signals->StopCode(), OBS_OUTPUT_DISCONNECTED);
			EXPECT_EQ(streamer.signals->Count("reconnect_success"), 0);
			EXPECT_FALSE(obs_output_active(streamer.output));
		}
	}
}

TEST_F(MediaOutputTest, StopDuringTheConnectReturnsAtOnce)
{
	SilentServer silent;
	Output streamer(StreamSettings(silent.Url(), 3));
	auto started = Clock::now();
	ASSERT_TRUE(obs_output_start(streamer.output));
	EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(100));
	EXPECT_FALSE(streamer.signals->WaitFor("start", 300));

	auto asked = Clock::now();
	obs_output_force_stop(streamer.output);
	EXPECT_LT(Clock::now() - asked, std::chrono::milliseconds(100));
	ASSERT_TRUE(streamer.signals->WaitFor("stop", 1000));
	EXPECT_EQ(streamer.signals->StopCode(), 0);
	EXPECT_EQ(streamer.signals->Count("start"), 0);
}

struct BadStart {
	const char *name;
	bool stream;
	std::string target;
	int code;
};

TEST_F(MediaOutputTest, BadTargetsStopWithTheirCodeWithoutStarting)
{
	const BadStart cases[] = {
		{"missing folder", false, folder + "/gone/take.mp4", OBS_OUTPUT_BAD_PATH},
		{"no server", true, "rtmp://127.0.0.1:1/live/x", OBS_OUTPUT_CONNECT_FAILED},
	};
	for (const BadStart &bad : cases) {
		SCOPED_TRACE(bad.name);
		Output output(bad.stream ? StreamSettings(bad.target, 3)
					 : FileSettings(bad.target, "mp4"));
		ASSERT_TRUE(obs_output_start(output.output));
		ASSERT_TRUE(output.signals->WaitFor("stop", 10000));
		EXPECT_EQ(output.signals->StopCode(), bad.code);
		EXPECT_EQ(output.signals->Count("start"), 0);
		EXPECT_EQ(output.signals->Count("reconnect"), 0);
		EXPECT_STRNE(obs_output_get_last_error(output.output), "");
		EXPECT_FALSE(obs_output_active(output.output));
	}
}

} // namespace

int main(int argc, char **argv)
{
	testing::InitGoogleTest(&argc, argv);
	testing::AddGlobalTestEnvironment(new ObsEnvironment);
	return RUN_ALL_TESTS();
}
