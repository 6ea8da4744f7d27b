// The engine's Record and CDN outputs on libobs under the test display, through
// StartStreamOutput and StopStreamOutput as the room client calls them: files that ffprobe
// reads at the profile's size, rate and length, a stream on a real RTMP server with the
// recording beside it, a server lost and found again, the statistics, and every bad start.

#include "EngineTestSupport.h"
#include "LogCapture.h"
#include "MediaProbe.h"
#include "RtmpServer.h"
#include "ScopedXdgRoots.h"
#include "enginekit/EngineSourceIds.h"
#include "enginekit/ItemGeometry.h"
#include "enginekit/LiveCoreEngine.h"
#include "enginekit/testing/EngineProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <obs.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

namespace
{

const auto *const environment =
    ::testing::AddGlobalTestEnvironment(new EngineTestEnvironment(false));

using namespace std::chrono_literals;

// The media files in a folder, by name.
std::vector<std::string> MediaFiles(const std::string &folder)
{
	std::vector<std::string> names;
	if (DIR *dir = opendir(folder.c_str())) {
		while (dirent *entry = readdir(dir)) {
			std::string name = entry->d_name;
			if (name.size() > 4 && (name.rfind(".flv") == name.size() - 4 ||
						name.rfind(".mp4") == name.size() - 4 ||
						name.rfind(".avi") == name.size() - 4))
				names.push_back(name);
		}
		closedir(dir);
	}
	std::sort(names.begin(), names.end());
	return names;
}

// Dropped share, congestion level and the rest of one OnCDNStreamStats call.
struct Stats {
	double bandwidth = -1;
	double dropped = -1;
	int high = -1;
	int congestion = -1;
};

Stats ParseStats(const std::string &args)
{
	Stats stats;
	sscanf(args.c_str(), "%lf,%lf,%d,%d", &stats.bandwidth, &stats.dropped, &stats.high,
	       &stats.congestion);
	return stats;
}

class EngineOutputTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/korvo-engine-output-XXXXXX";
		ASSERT_TRUE(mkdtemp(pattern));
		folder = pattern;
	}

	void TearDown() override
	{
		engine->CloseEngine();
		engine->ResetOutputMode(OutputModeCDN);
		EngineProbe::SetStreamReconnect(-1, -1);
		std::system(("rm -rf '" + folder + "'").c_str());
	}

	// The engine in the mode on a 640x360 canvas at 15 fps with 800 kbps, recording into
	// the test's folder, with the Test Camera in its scene and the test tone on the
	// microphone, and the mode's output made.
	void Start(int mode, const char *format = "flv")
	{
		engine->ResetOutputMode(mode);
		ASSERT_TRUE(
		    engine->InitEngine(&handler, TestStartParams("RevaVeruvoviz.ini", "out")));
		config_t *profile = engine->Config();
		config_set_uint(profile, "SimpleOutput", "OutputCX", 640);
		config_set_uint(profile, "SimpleOutput", "OutputCY", 360);
		config_set_uint(profile, "SimpleOutput", "FPSInt", 15);
		config_set_uint(profile, "SimpleOutput", "VBitrate", 800);
		config_set_string(profile, "SimpleOutput", "FilePath", folder.c_str());
		config_set_string(profile, "SimpleOutput", "RecFormat", format);
		ASSERT_EQ(engine->ResetVideo(), OBS_VIDEO_SUCCESS);

		OBSSourceAutoRelease scene = obs_get_output_source(ChannelScene);
		OBSDataAutoRelease camera = obs_data_create();
		obs_data_set_string(camera, EngineSourceIds::CameraDeviceProperty, "test_camera");
		OBSSourceAutoRelease added =
		    engine->AddSource(obs_scene_from_source(scene), EngineSourceIds::Camera,
				      "Test Camera", camera, true);
		ASSERT_TRUE(added) << "our source module did not load";
		StretchToScreen(obs_scene_find_source(obs_scene_from_source(scene), "Test Camera"),
				OBS_BOUNDS_STRETCH);
		// Both channels on the test device, the desktop's muted: two tones started apart
		// mix at a phase of their own, anything from twice the tone to silence.
		OBSDataAutoRelease tone = obs_data_create();
		obs_data_set_string(tone, EngineSourceIds::AudioDeviceProperty, "test_audio");
		for (uint32_t channel : {ChannelDesktopAudio, ChannelMicrophone}) {
			OBSSourceAutoRelease audio = obs_get_output_source(channel);
			ASSERT_TRUE(audio);
			obs_source_update(audio, tone);
			obs_source_set_muted(audio, channel == ChannelDesktopAudio);
		}
		ASSERT_TRUE(engine->ResetOutput(nullptr, nullptr));
	}

	config_t *Profile() const { return engine->Config(); }

	void StreamThenLoseTheServer(int retries, std::unique_ptr<RtmpServer> &server);

	// Starts the stream output and waits for its start.
	void GoLive()
	{
		ASSERT_TRUE(engine->StartStreamOutput());
		EXPECT_TRUE(engine->StreamingActive());
		ASSERT_TRUE(handler.WaitFor("OnStreamingStart", 10s));
		EXPECT_TRUE(engine->IsActive());
	}

	// Stops it and waits for its stop with code 0.
	void EndLive()
	{
		engine->StopStreamOutput();
		ASSERT_TRUE(handler.WaitFor("OnStreamingStop", "0", 10s));
		EXPECT_FALSE(engine->StreamingActive());
	}

	// Records until the canvas has drawn the frames, and checks the one file made.
	void RecordAndExpect(uint32_t frames, const ExpectedRecording &expected)
	{
		ASSERT_NO_FATAL_FAILURE(GoLive());
		const uint32_t started = obs_get_total_frames();
		ASSERT_TRUE(WaitUntil([&] { return obs_get_total_frames() - started >= frames; },
				      20s))
		    << "the canvas drew no " << frames << " frames";
		ASSERT_NO_FATAL_FAILURE(EndLive());
		ASSERT_EQ(MediaFiles(folder).size(), 1u);
		ExpectRecording(folder + "/" + MediaFiles(folder)[0], expected);
	}

	// The stream events in order, without the statistics.
	std::vector<std::string> StreamEvents() const
	{
		std::vector<std::string> events;
		for (const RecordingHandler::Call &call : handler.Calls()) {
			if (call.event.rfind("OnStream", 0) == 0 ||
			    call.event == "OnRtmpConnectStatus")
				events.push_back(call.event + "(" + call.args + ")");
		}
		return events;
	}

	// For failure messages.
	std::string Trace() const
	{
		std::string trace;
		for (const std::string &event : StreamEvents())
			trace += event + " ";
		return trace;
	}

	static bool WaitUntil(const std::function<bool()> &condition,
			      std::chrono::milliseconds timeout = 10s)
	{
		auto until = std::chrono::steady_clock::now() + timeout;
		while (!condition()) {
			if (std::chrono::steady_clock::now() > until)
				return false;
			std::this_thread::sleep_for(20ms);
		}
		return true;
	}

	ScopedXdgRoots roots;
	RecordingHandler handler;
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	std::string folder;
};

class RecordFormat : public EngineOutputTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(RecordFormat, ThreeSecondsGiveAFileOfTheProfilesSizeRateAndLength)
{
	ASSERT_NO_FATAL_FAILURE(Start(OutputModeRecord, GetParam()));
	ASSERT_NO_FATAL_FAILURE(GoLive());
	std::this_thread::sleep_for(3s);
	// The canvas's frames the recorder was given and those it could not take because its
	// encoder was behind, as on a busy machine: the file holds the others, those a lagging
	// canvas hands over after the stop maybe too.
	OBSOutputAutoRelease output = obs_get_output_by_name("korvo_stream_output");
	ASSERT_TRUE(output);
	const int takenBeforeTheStop =
	    obs_output_get_total_frames(output) - obs_output_get_frames_dropped(output);
	ASSERT_NO_FATAL_FAILURE(EndLive());
	const int total = obs_output_get_total_frames(output);
	const int dropped = obs_output_get_frames_dropped(output);
	EXPECT_FALSE(engine->IsActive());
	EXPECT_EQ(StreamEvents(),
		  (std::vector<std::string>{"OnStreamingStart()", "OnStreamStoping()",
					    "OnStreamingStop(0)"}));

	std::vector<std::string> files = MediaFiles(folder);
	ASSERT_EQ(files.size(), 1u);
	std::regex named(R"(\d{4}-\d\d-\d\d \d\d-\d\d-\d\d\.)" + std::string(GetParam()));
	EXPECT_TRUE(std::regex_match(files[0], named)) << files[0];
	EXPECT_GT(total, 30);
	EXPECT_LT(dropped, total / 2) << "the recorder took less than half of its frames";
	ExpectRecording(folder + "/" + files[0],
			{640, 360, 15.0, 3.0, 0.4, takenBeforeTheStop - 1, total - dropped + 1});

	// A file is no network: full marks for the congestion; what dropped is the encoder's.
	std::vector<std::string> stats = handler.Args("OnCDNStreamStats");
	ASSERT_FALSE(stats.empty()) << "no statistics in three seconds";
	Stats last = ParseStats(stats.back());
	EXPECT_GE(last.bandwidth, 0.0);
	EXPECT_GE(last.dropped, 0.0);
	EXPECT_LT(last.dropped, 50.0);
	EXPECT_EQ(last.congestion, 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, RecordFormat, ::testing::Values("mp4", "flv"));

TEST_F(EngineOutputTest, CdnStreamsBothTracksAndRecordsBesideIt)
{
	std::string error;
	auto server = RtmpServer::Shared(&error);
	ASSERT_TRUE(server) << error;
	std::string url = server->Url("live", "engine-" + std::to_string(getpid()));
	ASSERT_NO_FATAL_FAILURE(Start(OutputModeCDN, "mp4"));
	// As the room client sets it before the start.
	config_set_default_string(Profile(), "SimpleOutput", "CDNStreamPath", url.c_str());
	config_set_bool(Profile(), "BasicWindow", "RecordWhenStreaming", true);
	ASSERT_NO_FATAL_FAILURE(GoLive());

	MediaProbe probe = ProbeMedia(url, false);
	ASSERT_TRUE(probe.ok) << probe.error;
	ASSERT_TRUE(probe.Find("video") && probe.Find("audio"));
	EXPECT_EQ(probe.Find("video")->codec, "h264");
	EXPECT_EQ(probe.Find("video")->width, 640);
	EXPECT_EQ(probe.Find("video")->height, 360);
	EXPECT_EQ(probe.Find("audio")->codec, "aac");

	ASSERT_TRUE(handler.WaitFor("OnCDNStreamStats", 5s));
	Stats stats = ParseStats(handler.Args("OnCDNStreamStats").back());
	EXPECT_GT(stats.bandwidth, 0.0);
	EXPECT_GE(stats.dropped, 0.0);
	EXPECT_GE(stats.congestion, 0);
	EXPECT_LE(stats.congestion, 3);

	// A new bitrate reaches the running stream and the recording.
	config_set_uint(Profile(), "SimpleOutput", "VBitrate", 1200);
	engine->UpdateOutput();
	OBSDataAutoRelease settings = obs_output_get_settings(EngineProbe::Output());
	EXPECT_EQ(obs_data_get_int(settings, "bitrate"), 1200);

	ASSERT_NO_FATAL_FAILURE(EndLive());
	// The recording finishes its file after the stream.
	EXPECT_TRUE(WaitUntil([&] { return !engine->IsActive(); }));
	std::vector<std::string> files = MediaFiles(folder);
	ASSERT_EQ(files.size(), 1u);
	MediaProbe recorded = ProbeMedia(folder + "/" + files[0], true);
	ASSERT_TRUE(recorded.ok) << recorded.error;
	ASSERT_TRUE(recorded.Find("video") && recorded.Find("audio"));
	EXPECT_EQ(recorded.Find("video")->width, 640);
	EXPECT_GT(recorded.VideoSeconds(), 1.0);

	// Statistics stop with the stream.
	size_t reported = handler.Count("OnCDNStreamStats");
	std::this_thread::sleep_for(2500ms);
	EXPECT_EQ(handler.Count("OnCDNStreamStats"), reported);
}

// Streams to a server of the test's own with a reconnect budget, then stops the server.
void EngineOutputTest::StreamThenLoseTheServer(int retries, std::unique_ptr<RtmpServer> &server)
{
	std::string error;
	server = RtmpServer::StartOwn(&error);
	ASSERT_TRUE(server) << error;
	EngineProbe::SetStreamReconnect(retries, 1);
	ASSERT_NO_FATAL_FAILURE(Start(OutputModeCDN));
	config_set_default_string(Profile(), "SimpleOutput", "CDNStreamPath",
				  server->Url("live", "lost").c_str());
	ASSERT_NO_FATAL_FAILURE(GoLive());
	// Past the first moments, in which a closed connection means a refused stream.
	ASSERT_TRUE(WaitForStreamPastItsStart(server->Url("live", "lost")));
	ASSERT_TRUE(server->Stop());
}

TEST_F(EngineOutputTest, LostServerReportsFailingThenWorkingWhenItComesBack)
{
	std::unique_ptr<RtmpServer> server;
	ASSERT_NO_FATAL_FAILURE(StreamThenLoseTheServer(5, server));

	ASSERT_TRUE(handler.WaitFor("OnRtmpConnectStatus", "2", 10s));
	EXPECT_TRUE(engine->StreamingActive());
	EXPECT_TRUE(engine->IsActive());
	ASSERT_TRUE(server->Start());
	ASSERT_TRUE(handler.WaitFor("OnRtmpConnectStatus", "3", 15s));
	EXPECT_EQ(handler.Count("OnStreamingStop"), 0u);
	ASSERT_NO_FATAL_FAILURE(EndLive());
}

TEST_F(EngineOutputTest, LostServerStopsAsDisconnectedWhenTheRetriesRunOut)
{
	LogCapture log;
	std::unique_ptr<RtmpServer> server;
	ASSERT_NO_FATAL_FAILURE(StreamThenLoseTheServer(2, server));

	ASSERT_TRUE(
	    handler.WaitFor("OnStreamingStop", std::to_string(OBS_OUTPUT_DISCONNECTED), 25s));
	EXPECT_GE(handler.Args("OnRtmpConnectStatus").size(), 1u);
	for (const std::string &status : handler.Args("OnRtmpConnectStatus"))
		EXPECT_EQ(status, "2");
	EXPECT_FALSE(engine->StreamingActive());
	EXPECT_FALSE(engine->IsActive());
	EXPECT_TRUE(log.Contains("stopped with code -5"));
}

TEST_F(EngineOutputTest, StopWhileTheServerDoesNotAnswerEndsAtOnce)
{
	std::string error;
	auto server = RtmpServer::StartOwn(&error);
	ASSERT_TRUE(server) << error;
	ASSERT_TRUE(server->Pause());
	ASSERT_NO_FATAL_FAILURE(Start(OutputModeCDN));
	config_set_default_string(Profile(), "SimpleOutput", "CDNStreamPath",
				  server->Url("live", "stalled").c_str());
	ASSERT_TRUE(engine->StartStreamOutput());
	EXPECT_FALSE(handler.WaitFor("OnStreamingStart", 500ms));
	EXPECT_TRUE(engine->StreamingActive());

	auto asked = std::chrono::steady_clock::now();
	engine->StopStreamOutput();
	ASSERT_TRUE(handler.WaitFor("OnStreamingStop", "0", 2s));
	EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
	EXPECT_EQ(handler.Count("OnStreamingStart"), 0u);
	EXPECT_FALSE(engine->IsActive());
	server->Resume();
}

struct BadStart {
	const char *name;
	int mode;
	// Sets the profile up for the start.
	std::function<void(config_t *, const std::string &folder, const RtmpServer &server)> set;
	int code;
	// The server's refusal arrives only after the first writes: the stream began.
	bool startsFirst = false;
};

TEST_F(EngineOutputTest, BadStartsEndWithTheirStopCodeAndTheEngineStaysUsable)
{
	std::string error;
	auto server = RtmpServer::Shared(&error);
	ASSERT_TRUE(server) << error;
	ASSERT_NO_FATAL_FAILURE(Start(OutputModeRecord));
	std::ofstream(folder + "/plain") << "not a folder";
	auto recordTo = [](const std::string &path, const char *format) {
		return
		    [path, format](config_t *profile, const std::string &base, const RtmpServer &) {
			    config_set_string(profile, "SimpleOutput", "FilePath",
					      (base + path).c_str());
			    config_set_string(profile, "SimpleOutput", "RecFormat", format);
		    };
	};
	auto streamTo = [](const std::function<std::string(const RtmpServer &)> &url) {
		return [url](config_t *profile, const std::string &, const RtmpServer &server) {
			config_set_default_string(profile, "SimpleOutput", "CDNStreamPath",
						  url(server).c_str());
		};
	};
	const BadStart cases[] = {
	    {"missing record folder", OutputModeRecord, recordTo("/gone", "flv"),
	     OBS_OUTPUT_BAD_PATH},
	    {"a file as record folder", OutputModeRecord, recordTo("/plain", "mp4"),
	     OBS_OUTPUT_BAD_PATH},
	    {"unsupported container", OutputModeRecord, recordTo("", "avi"),
	     OBS_OUTPUT_UNSUPPORTED},
	    {"no CDN address", OutputModeCDN, streamTo([](const RtmpServer &) { return ""; }),
	     OBS_OUTPUT_BAD_PATH},
	    {"address without a stream name", OutputModeCDN, streamTo([](const RtmpServer &s) {
		     return "rtmp://127.0.0.1:" + std::to_string(s.Port()) + "/live";
	     }),
	     OBS_OUTPUT_BAD_PATH},
	    {"no server", OutputModeCDN,
	     streamTo([](const RtmpServer &) { return "rtmp://127.0.0.1:1/live/x"; }),
	     OBS_OUTPUT_CONNECT_FAILED},
	    {"publish refused", OutputModeCDN,
	     streamTo([](const RtmpServer &s) { return s.Url("closed", "x"); }),
	     OBS_OUTPUT_INVALID_STREAM, true},
	};
	for (const BadStart &bad : cases) {
		SCOPED_TRACE(bad.name);
		handler.Clear();
		LogCapture log;
		engine->ResetOutputMode(bad.mode);
		bad.set(Profile(), folder, *server);
		ASSERT_TRUE(engine->StartStreamOutput());
		ASSERT_TRUE(handler.WaitFor("OnStreamingStop", std::to_string(bad.code), 15s))
		    << Trace();
		EXPECT_EQ(handler.Count("OnStreamingStart"), bad.startsFirst ? 1u : 0u);
		EXPECT_EQ(handler.Count("OnRtmpConnectStatus"), 0u);
		EXPECT_TRUE(log.Contains("stopped with code " + std::to_string(bad.code)));
		EXPECT_FALSE(engine->StreamingActive());
		EXPECT_FALSE(engine->IsActive());
		EXPECT_TRUE(MediaFiles(folder).empty());
	}

	// Still usable: a good recording afterwards.
	handler.Clear();
	engine->ResetOutputMode(OutputModeRecord);
	recordTo("", "mp4")(Profile(), folder, *server);
	// Two seconds: the failed starts may have raised the audio buffering to its most
	// (960 ms), which the stop cuts from the end of the file.
	RecordAndExpect(30, {640, 360, 15.0, 2.0, 0.4});
}

TEST_F(EngineOutputTest, FolderWithoutWriteRightsIsABadPath)
{
	ASSERT_NO_FATAL_FAILURE(Start(OutputModeRecord));
	std::string locked = folder + "/locked";
	ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
	config_set_string(Profile(), "SimpleOutput", "FilePath", locked.c_str());
	// Root writes anywhere: an ordinary user's rights until the output has given up,
	// with the way back kept in the saved set-user-ID.
	bool asRoot = geteuid() == 0;
	if (asRoot) {
		ASSERT_EQ(seteuid(65534), 0);
	}
	bool started = engine->StartStreamOutput();
	bool stopped = handler.WaitFor("OnStreamingStop", std::to_string(OBS_OUTPUT_BAD_PATH), 10s);
	if (asRoot) {
		ASSERT_EQ(seteuid(0), 0);
	}
	EXPECT_TRUE(started);
	EXPECT_TRUE(stopped);
	EXPECT_FALSE(engine->IsActive());
}

TEST_F(EngineOutputTest, DiskFillingUpStopsWithNoSpaceAndKeepsWhatWasWritten)
{
	ASSERT_NO_FATAL_FAILURE(Start(OutputModeRecord, "flv"));
	// Files are written in blocks of 256 KiB: a busier picture reaches the first one soon.
	config_set_uint(Profile(), "SimpleOutput", "OutputCX", 1280);
	config_set_uint(Profile(), "SimpleOutput", "OutputCY", 720);
	config_set_uint(Profile(), "SimpleOutput", "FPSInt", 30);
	config_set_uint(Profile(), "SimpleOutput", "VBitrate", 4000);
	config_set_string(Profile(), "SimpleOutput", "Preset", "ultrafast");
	ASSERT_EQ(engine->ResetVideo(), OBS_VIDEO_SUCCESS);
	// A file size limit stands in for a disk that fills up: writes past it fail. At a
	// constant 4000 kbps it is reached after a second or so.
	struct rlimit old;
	getrlimit(RLIMIT_FSIZE, &old);
	signal(SIGXFSZ, SIG_IGN);
	struct rlimit small = {600 * 1024, old.rlim_max};
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
	bool started = engine->StartStreamOutput();
	bool full = handler.WaitFor("OnStreamingStop", std::to_string(OBS_OUTPUT_NO_SPACE), 20s);
	setrlimit(RLIMIT_FSIZE, &old);

	ASSERT_TRUE(started);
	ASSERT_TRUE(full) << Trace();
	EXPECT_FALSE(engine->IsActive());
	std::vector<std::string> files = MediaFiles(folder);
	ASSERT_EQ(files.size(), 1u);
	MediaProbe probe = ProbeMedia(folder + "/" + files[0], true);
	ASSERT_TRUE(probe.ok) << probe.error;
	// How much of it is video depends on how many frames a busy machine encoded before the
	// limit: some must be there.
	EXPECT_GT(probe.VideoSeconds(), 0.0);
}

// A reset of the video frees the canvas the output was made for: the start hands the
// output the canvas of now, or it would connect to freed memory (a start that hung, or a
// recording of the old size).
TEST_F(EngineOutputTest, AVideoResetAfterTheOutputWasMadeRecordsTheNewCanvas)
{
	ASSERT_NO_FATAL_FAILURE(Start(OutputModeRecord, "flv"));
	OBSOutputAutoRelease output = obs_get_output_by_name("korvo_stream_output");
	ASSERT_TRUE(output);
	config_set_uint(Profile(), "SimpleOutput", "OutputCX", 320);
	config_set_uint(Profile(), "SimpleOutput", "OutputCY", 180);
	config_set_uint(Profile(), "SimpleOutput", "FPSInt", 30);
	ASSERT_EQ(engine->ResetVideo(), OBS_VIDEO_SUCCESS);
	// The allocator mostly hands the new canvas the freed one's address, which hides the
	// stale pointer: the output is left with none, as if its canvas were elsewhere.
	obs_output_set_media(output, nullptr, nullptr);

	RecordAndExpect(60, {320, 180, 30.0, 2.0, 0.4});
	EXPECT_EQ(obs_output_video(output), obs_get_video());
	EXPECT_EQ(obs_output_audio(output), obs_get_audio());
}

TEST_F(EngineOutputTest, TwoRecordingsWithinASecondKeepBothFiles)
{
	ASSERT_NO_FATAL_FAILURE(Start(OutputModeRecord, "flv"));
	for (int take = 0; take < 2; ++take) {
		handler.Clear();
		ASSERT_NO_FATAL_FAILURE(GoLive());
		ASSERT_NO_FATAL_FAILURE(EndLive());
	}
	std::vector<std::string> files = MediaFiles(folder);
	ASSERT_EQ(files.size(), 2u);
	EXPECT_NE(files[0], files[1]);
}

// A profile edited by hand, or written by a broken build: the canvas, the settings and the
// encoder all run with the defaults, each bad value is logged once, and the file is mended.
TEST_F(EngineOutputTest, HostileProfileValuesGiveWayToTheDefaultsEverywhere)
{
	const QString file = roots.configFile("profiles/RevaVeruvoviz.ini");
	ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
	{
		std::ofstream out(file.toStdString());
		out << "[SimpleOutput]\nVBitrate=-500\nOutputCX=100000\nOutputCY=100000\n"
		       "FPSInt=15\nPreset=ultraslow\nFilePath="
		    << folder << "\nRecFormat=flv\n\n[RtcOutput]\nVBitrate=99999999999\n"
		    << "\n[Output]\nMixLayout=7\n";
	}
	LogCapture log;
	engine->ResetOutputMode(OutputModeRecord);
	ASSERT_TRUE(engine->InitEngine(&handler, TestStartParams("RevaVeruvoviz.ini", "out")));

	obs_video_info ovi = {};
	obs_get_video_info(&ovi);
	EXPECT_EQ(ovi.base_width, 1280u);
	EXPECT_EQ(ovi.base_height, 720u);
	EXPECT_EQ(config_get_uint(Profile(), "SimpleOutput", "VBitrate"), 600u);
	EXPECT_EQ(config_get_uint(Profile(), "RtcOutput", "VBitrate"), 600u);
	EXPECT_STREQ(config_get_string(Profile(), "SimpleOutput", "Preset"), "veryfast");
	EXPECT_EQ(config_get_int(Profile(), "Output", "MixLayout"), 0);
	// Values in range stay as they were.
	EXPECT_STREQ(config_get_string(Profile(), "SimpleOutput", "FilePath"), folder.c_str());
	EXPECT_EQ(config_get_uint(Profile(), "SimpleOutput", "FPSInt"), 15u);

	for (const char *bad : {"-500", "100000", "ultraslow", "99999999999", "MixLayout"}) {
		SCOPED_TRACE(bad);
		size_t lines = 0;
		for (const std::string &line : log.Lines())
			lines += line.find(bad) != std::string::npos;
		EXPECT_EQ(lines, std::string(bad) == "100000" ? 2u : 1u);
	}
	QFile saved(file);
	ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
	const QByteArray text = saved.readAll();
	for (const char *bad : {"-500", "100000", "ultraslow", "99999999999", "MixLayout"})
		EXPECT_FALSE(text.contains(bad)) << bad << " still in\n" << text.toStdString();
	EXPECT_TRUE(text.contains("FPSInt=15"));

	// The encoder gets the default, and the live starts and records.
	ASSERT_TRUE(engine->ResetOutput(nullptr, nullptr));
	RecordAndExpect(15, {1280, 720, 15.0, 1.0, 0.6});
	OBSOutputAutoRelease output = obs_get_output_by_name("korvo_stream_output");
	ASSERT_TRUE(output);
	OBSDataAutoRelease settings = obs_output_get_settings(output);
	EXPECT_EQ(obs_data_get_int(settings, "bitrate"), 600);
}

struct RateCase {
	const char *rateControl;
	int kbps;
	// The video's measured share of the bitrate.
	double low;
	double high;
};

class StillPictureBitrate : public EngineOutputTest, public ::testing::WithParamInterface<RateCase>
{
};

// A still picture needs next to nothing: constant bitrate fills up to the bitrate, the others
// stay below it.
TEST_P(StillPictureBitrate, ConstantBitrateKeepsItsRate)
{
	const RateCase c = GetParam();
	ASSERT_NO_FATAL_FAILURE(Start(OutputModeRecord, "flv"));
	config_set_uint(Profile(), "SimpleOutput", "VBitrate", uint64_t(c.kbps));
	config_set_string(Profile(), "SimpleOutput", "VRateControl", c.rateControl);
	OBSSourceAutoRelease scene = obs_get_output_source(ChannelScene);
	obs_sceneitem_set_visible(
	    obs_scene_find_source(obs_scene_from_source(scene), "Test Camera"), false);
	ASSERT_TRUE(engine->ResetOutput(nullptr, nullptr));

	// Five seconds at 15 fps; the first and the last are left out of the measure.
	RecordAndExpect(75, {640, 360, 15.0, 5.0, 0.6});
	ASSERT_EQ(MediaFiles(folder).size(), 1u);
	const long bytes = VideoBytesBetween(folder + "/" + MediaFiles(folder)[0], 1.0, 4.0);
	const double kbps = double(bytes) * 8 / 3.0 / 1000;
	EXPECT_GE(kbps, c.kbps * c.low) << c.rateControl << " at " << c.kbps;
	EXPECT_LE(kbps, c.kbps * c.high) << c.rateControl << " at " << c.kbps;
}

INSTANTIATE_TEST_SUITE_P(
    RateControls, StillPictureBitrate,
    ::testing::Values(RateCase{"CBR", 1500, 0.9, 1.1}, RateCase{"CBR", 600, 0.9, 1.1},
		      RateCase{"VBR", 1500, 0.0, 0.5}, RateCase{"CRF", 1500, 0.0, 0.5}),
    [](const ::testing::TestParamInfo<RateCase> &info) {
	    return std::string(info.param.rateControl) + std::to_string(info.param.kbps);
    });

TEST_F(EngineOutputTest, AStartWithoutAnOutputIsReportedAsFailed)
{
	// The engine not started: nothing to start, nothing reported.
	EXPECT_FALSE(engine->StartStreamOutput());
	EXPECT_EQ(handler.Total(), 0u);

	// RTC mode without an RTC output named: no output, and the start says so.
	engine->ResetOutputMode(OutputModeRTC);
	ASSERT_TRUE(engine->InitEngine(&handler, TestStartParams("RudorEruza.ini", "")));
	LogCapture log;
	EXPECT_FALSE(engine->StartStreamOutput());
	ASSERT_TRUE(handler.WaitFor("OnStreamingStop", std::to_string(OBS_OUTPUT_ERROR), 1s));
	EXPECT_TRUE(log.Contains("no stream in mode 1"));
	EXPECT_FALSE(engine->StreamingActive());
}

} // namespace
