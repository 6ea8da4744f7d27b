// "ffmpeg_source" on files made by the ffmpeg command line, rendered by libobs under X:
// playing in step, the procedures and settings the panels use, bad and slow files, and
// the play-list's probe.
#include <QTemporaryDir>

#include "LargePicture.h"
#include "LogCapture.h"
#include "MediaTestFiles.h"
#include "ObsTestRuntime.h"
#include "SourceTestSupport.h"

#include <obs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

std::unique_ptr<ObsTestRuntime> runtime;
std::unique_ptr<QTemporaryDir> folder;
std::string setupError;

std::string PathOf(const char *name)
{
	return folder->filePath(name).toStdString();
}

// Every "play_changed" of a source, in order.
class PlaySignals
{
public:
	explicit PlaySignals(obs_source_t *source) : handler(obs_source_get_signal_handler(source))
	{
		signal_handler_connect(handler, "play_changed", OnPlayChanged, this);
	}
	~PlaySignals() { signal_handler_disconnect(handler, "play_changed", OnPlayChanged, this); }

	std::vector<bool> Values()
	{
		std::lock_guard<std::mutex> lock(mutex);
		return values;
	}
	// Waits for a signal with the value after the first `after` plays.
	bool WaitFor(bool value, size_t after = 0,
		     std::chrono::milliseconds timeout = std::chrono::seconds(10))
	{
		std::unique_lock<std::mutex> lock(mutex);
		return arrived.wait_for(lock, timeout, [&] {
			for (size_t i = after; i < values.size(); ++i)
				if (values[i] == value)
					return true;
			return false;
		});
	}

private:
	static void OnPlayChanged(void *data, calldata_t *cd)
	{
		auto *plays = static_cast<PlaySignals *>(data);
		std::lock_guard<std::mutex> lock(plays->mutex);
		plays->values.push_back(calldata_bool(cd, "status"));
		plays->arrived.notify_all();
	}
	signal_handler_t *handler;
	std::mutex mutex;
	std::condition_variable arrived;
	std::vector<bool> values;
};

// The loudest sample of a source's sound after its filters, and when a loud one first came.
class SoundProbe
{
public:
	explicit SoundProbe(obs_source_t *source) : source(source)
	{
		obs_source_add_audio_capture_callback(source, OnAudio, this);
	}
	~SoundProbe() { obs_source_remove_audio_capture_callback(source, OnAudio, this); }
	float Peak() const { return peak; }
	uint64_t FirstLoud() const { return firstLoud; }

private:
	static void OnAudio(void *param, obs_source_t *, const audio_data *audio, bool)
	{
		auto *probe = static_cast<SoundProbe *>(param);
		const auto *samples = reinterpret_cast<const float *>(audio->data[0]);
		for (uint32_t i = 0; samples && i < audio->frames; ++i) {
			const float level = std::fabs(samples[i]);
			if (level > probe->peak)
				probe->peak = level;
			if (level > 0.2f && probe->firstLoud == 0)
				probe->firstLoud =
				    audio->timestamp + uint64_t(i) * 1000000000ull / 48000;
		}
	}
	obs_source_t *source;
	std::atomic<float> peak{0.0f};
	std::atomic<uint64_t> firstLoud{0};
};

// The time of the first canvas frame whose centre is bright.
class FlashWatch
{
public:
	FlashWatch()
	{
		video_scale_info conversion = {};
		conversion.format = VIDEO_FORMAT_RGBA;
		conversion.width = runtime->Width();
		conversion.height = runtime->Height();
		conversion.range = VIDEO_RANGE_FULL;
		conversion.colorspace = VIDEO_CS_709;
		obs_add_raw_video_callback(&conversion, OnFrame, this);
	}
	~FlashWatch() { obs_remove_raw_video_callback(OnFrame, this); }
	uint64_t FirstBright() const { return firstBright; }

private:
	static void OnFrame(void *param, video_data *frame)
	{
		auto *watch = static_cast<FlashWatch *>(param);
		const uint8_t *centre = frame->data[0] +
					size_t(runtime->Height() / 2) * frame->linesize[0] +
					size_t(runtime->Width() / 2) * 4;
		if (centre[0] > 200 && watch->firstBright == 0)
			watch->firstBright = frame->timestamp;
	}
	std::atomic<uint64_t> firstBright{0};
};

void Call(obs_source_t *source, const char *procedure, const char *key = nullptr,
	  long long value = 0, bool isBool = false)
{
	calldata_t cd = {};
	if (key && isBool)
		calldata_set_bool(&cd, key, value != 0);
	else if (key)
		calldata_set_int(&cd, key, value);
	proc_handler_call(obs_source_get_proc_handler(source), procedure, &cd);
	calldata_free(&cd);
}

void Play(obs_source_t *source, bool play)
{
	Call(source, "play", "status", play, true);
}

long long Progress(obs_source_t *source)
{
	return ProcInt(source, "get_progress", "progress");
}

bool Setting(obs_source_t *source, const char *key)
{
	obs_data_t *settings = obs_source_get_settings(source);
	bool value = obs_data_get_bool(settings, key);
	obs_data_release(settings);
	return value;
}

// A media item whose every "play_changed" is heard: the signal is connected before the
// file is set, so even a file that fails at once is heard failing. Returns once the file
// is being opened (or has failed).
struct Media {
	Media(TestScene &scene, const std::string &path, bool isPlay = true)
	    : source(scene.Add("ffmpeg_source", nullptr)), plays(source)
	{
		obs_data_t *settings = obs_data_create();
		obs_data_set_string(settings, "local_file", path.c_str());
		obs_data_set_bool(settings, "isPlay", isPlay);
		obs_source_update(source, settings);
		obs_data_release(settings);
		WaitUntil([&] { return Progress(source) != 0 || !plays.Values().empty(); });
	}
	obs_source_t *source;
	PlaySignals plays;
};

double Brightness(const CanvasFrame &frame)
{
	Rgb colour = AverageColour(frame, 0, 0, frame.width, frame.height);
	return (colour.r + colour.g + colour.b) / 3.0;
}

// The lines of ours about the file, one to a line.
std::string LinesAbout(const LogCapture &log, const std::string &file)
{
	std::string lines;
	for (const std::string &line : log.Lines()) {
		if (line.find("ffmpeg_source") != std::string::npos &&
		    line.find(file) != std::string::npos)
			lines += line + "\n";
	}
	return lines;
}

// Luma grows with time by 38 a second from 16, so a picture tells where in the file it is.
double RampBrightnessAt(double seconds)
{
	return std::min(250.0, 16.0 + seconds * 38.0 - 16.0) * 255.0 / 219.0;
}

// How many threads of this process carry the player's name (its decode thread and the
// decoders' threads it starts).
int PlayerThreads()
{
	int count = 0;
	DIR *tasks = opendir("/proc/self/task");
	while (dirent *entry = tasks ? readdir(tasks) : nullptr) {
		std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
		std::string name;
		if (std::getline(comm, name) && name == "media-decode")
			++count;
	}
	if (tasks)
		closedir(tasks);
	return count;
}

class MediaSourceTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		ObsTestRuntime::Options options;
		options.width = 320;
		options.height = 240;
		runtime = std::make_unique<ObsTestRuntime>(options);
		folder = std::make_unique<QTemporaryDir>();
		const std::vector<std::string> h264 = {"-c:v",      "libx264",  "-preset",
						       "ultrafast", "-pix_fmt", "yuv420p"};
		auto with = [](std::vector<std::string> a, const std::vector<std::string> &b) {
			a.insert(a.end(), b.begin(), b.end());
			return a;
		};
		// 3 s: black with a white flash and a beep, both from 1.0 to 1.2 s.
		const std::string flashVideo =
		    "color=c=black:s=320x240:r=30:d=3,drawbox=x=0:y=0:w=iw:h=ih:color=white:"
		    "t=fill:enable='between(t,1,1.2)'";
		const std::string beep =
		    "aevalsrc='if(between(t,1,1.2),0.5*sin(2*PI*1000*t),0)':s=48000:d=3";
		const std::vector<std::string> av =
		    with(with(h264, {"-g", "15", "-c:a", "aac", "-ac", "2"}), {});
		if (!MakeClip(PathOf("flash.mp4"), flashVideo, beep, av, setupError) ||
		    !MakeClip(PathOf("flash.ts"), flashVideo, beep, with(av, {"-f", "mpegts"}),
			      setupError) ||
		    !MakeClip(PathOf("flash.mkv"), flashVideo, beep, av, setupError) ||
		    !MakeClip(PathOf("faststart.mp4"), flashVideo, beep,
			      with(av, {"-movflags", "+faststart"}), setupError) ||
		    !MakeClip(
			PathOf("ramp.mp4"),
			"color=c=black:s=640x360:r=30:d=6,geq=lum='min(250,16+T*38)':cb=128:cr=128",
			"", with(h264, {"-g", "1000"}), setupError)) {
			return;
		}
		WritePrefix(PathOf("flash.mp4"), PathOf("truncated.mp4"), 0.5);
		WritePrefix(PathOf("faststart.mp4"), PathOf("cut.mp4"), 0.55);
		std::ofstream(PathOf("notes.mp4"))
		    << "These are the notes of the lesson, not a video.\n";
	}
	static void TearDownTestSuite()
	{
		runtime.reset();
		folder.reset();
	}
	void SetUp() override
	{
		ASSERT_TRUE(runtime->Started()) << runtime->Error();
		ASSERT_TRUE(setupError.empty()) << setupError;
	}
};

TEST_F(MediaSourceTest, PlaysPictureAndSoundInStepThenEnds)
{
	TestScene scene;
	FlashWatch flash;
	Media item(scene, PathOf("flash.mp4"));
	obs_source_t *media = item.source;
	SoundProbe sound(media);
	PlaySignals &plays = item.plays;

	ASSERT_TRUE(plays.WaitFor(true));
	EXPECT_NEAR(ProcInt(media, "get_duration", "duration"), 3000, 100);
	EXPECT_EQ(ProcInt(media, "get_duration", "start"), 0);
	const long long early = Progress(media);
	EXPECT_TRUE(WaitUntil([&] { return Progress(media) > early; })) << "the progress stood";

	ASSERT_TRUE(plays.WaitFor(false));
	EXPECT_EQ(Progress(media), 0);
	EXPECT_GT(sound.Peak(), 0.35f) << "the beep was not heard";
	ASSERT_NE(flash.FirstBright(), 0u) << "the flash was not seen";
	ASSERT_NE(sound.FirstLoud(), 0u);
	EXPECT_LT(Brightness(CaptureFreshCanvas()), 2.0) << "an ended file still shows a picture";
	EXPECT_EQ(plays.Values(), (std::vector<bool>{true, false}));

	// The canvas shows a frame late when the machine stalls the decoder or the renderer:
	// a play on a busy machine is played again, and one of three must be in step.
	std::string measured;
	double apartMs = (double(flash.FirstBright()) - double(sound.FirstLoud())) / 1e6;
	for (int again = 0; again < 2 && std::fabs(apartMs) >= 60.0; ++again) {
		measured += std::to_string(apartMs) + " ms, ";
		TestScene replayScene;
		FlashWatch replayFlash;
		Media replay(replayScene, PathOf("flash.mp4"));
		SoundProbe replaySound(replay.source);
		ASSERT_TRUE(replay.plays.WaitFor(false));
		ASSERT_NE(replayFlash.FirstBright(), 0u);
		ASSERT_NE(replaySound.FirstLoud(), 0u);
		apartMs = (double(replayFlash.FirstBright()) - double(replaySound.FirstLoud())) / 1e6;
	}
	EXPECT_LT(std::fabs(apartMs), 60.0)
	    << "picture and sound are " << measured << apartMs << " ms apart";
}

// The play button after the end plays the file again from its start, picture and sound,
// on the threads the first play ran on. Each play is cut short by a seek near the end once
// the flash at 1 s has been seen and heard.
TEST_F(MediaSourceTest, PlaysAgainFromTheStartAfterTheEnd)
{
	TestScene scene;
	Media item(scene, PathOf("flash.mp4"));
	obs_source_t *media = item.source;
	PlaySignals &plays = item.plays;
	ASSERT_TRUE(plays.WaitFor(true));
	Call(media, "seek", "time", 2800);
	ASSERT_TRUE(plays.WaitFor(false));
	const int threads = PlayerThreads();
	EXPECT_GE(threads, 1);

	for (size_t round = 1; round <= 2; ++round) {
		SCOPED_TRACE("play " + std::to_string(round + 1));
		FlashWatch flash;
		SoundProbe sound(media);
		Play(media, true);
		ASSERT_TRUE(plays.WaitFor(true, 2 * round));
		EXPECT_TRUE(WaitUntil([&] { return flash.FirstBright() != 0 && sound.Peak() > 0.35f; }))
		    << "flash seen: " << (flash.FirstBright() != 0) << ", loudest " << sound.Peak();
		Call(media, "seek", "time", 2800);
		ASSERT_TRUE(plays.WaitFor(false, 2 * round));
		EXPECT_EQ(Progress(media), 0);
		EXPECT_EQ(PlayerThreads(), threads);
	}
	EXPECT_EQ(plays.Values(), (std::vector<bool>{true, false, true, false, true, false}));
}

TEST_F(MediaSourceTest, PauseSeekLoopAndStopFollowThePanelAndWriteTheSettings)
{
	TestScene scene;
	Media item(scene, PathOf("ramp.mp4"), false);
	obs_source_t *media = item.source;
	PlaySignals &plays = item.plays;
	// The length is known once the file is open, which a busy machine takes a while for.
	EXPECT_TRUE(WaitUntil([&] { return ProcInt(media, "get_duration", "duration") > 0; }));
	EXPECT_EQ(ProcInt(media, "get_duration", "duration"), 6000);
	EXPECT_GE(Progress(media), 1) << "a file that waits to be played has not ended";

	Play(media, true);
	ASSERT_TRUE(plays.WaitFor(true));
	EXPECT_TRUE(Setting(media, "isPlay"));

	Call(media, "seek", "time", 4000);
	const long long sought = Progress(media);
	EXPECT_GE(sought, 4000);
	EXPECT_LT(sought, 5500);
	// The picture shows the time of the clock from the seek on.
	EXPECT_TRUE(WaitUntil([&] {
		const long long at = Progress(media);
		return std::fabs(Brightness(CaptureFreshCanvas()) -
				 RampBrightnessAt(double(at) / 1000.0)) < 15.0;
	})) << "the picture does not follow the clock after a seek";

	Play(media, false);
	ASSERT_TRUE(plays.WaitFor(false));
	EXPECT_FALSE(Setting(media, "isPlay"));
	const long long paused = Progress(media);
	// Standing still can only be seen over a while: a playing file moves on within it.
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	EXPECT_EQ(Progress(media), paused);

	Call(media, "loop", "status", true, true);
	EXPECT_TRUE(Setting(media, "loop"));
	Play(media, true);
	ASSERT_TRUE(plays.WaitFor(true, 2));
	// Around the end and into the next round, progress never reads 0 and playing goes on.
	// The end lies at most two seconds of playing ahead, which a busy machine stretches.
	long long last = Progress(media);
	bool readZero = false;
	EXPECT_TRUE(WaitUntil(
	    [&] {
		    const long long now = Progress(media);
		    readZero = readZero || now == 0;
		    const bool wrapped = now < last;
		    last = now;
		    return wrapped || readZero;
	    },
	    std::chrono::seconds(30)))
	    << "the file did not start again";
	EXPECT_FALSE(readZero) << "progress read the end while looping";
	EXPECT_EQ(plays.Values().size(), 3u);

	Call(media, "stop");
	ASSERT_TRUE(plays.WaitFor(false, 3));
	EXPECT_FALSE(Setting(media, "isPlay"));
	EXPECT_LT(Brightness(CaptureFreshCanvas()), 2.0) << "a stopped file still shows a picture";
	EXPECT_NE(Progress(media), 0) << "a stop is not the end of the file";
}

// Playing or paused, a seek past the end ends the file there: progress reads the end (0),
// not the whole clip's length, and the picture goes.
TEST_F(MediaSourceTest, ASeekPastTheEndEndsThere)
{
	for (bool playing : {true, false}) {
		SCOPED_TRACE(playing ? "playing" : "paused");
		TestScene scene;
		Media item(scene, PathOf("ramp.mp4"), playing);
		obs_source_t *media = item.source;
		if (playing) {
			ASSERT_TRUE(item.plays.WaitFor(true));
		} else {
			// A picture late in the clip shows while it waits.
			Call(media, "seek", "time", 5000);
			ASSERT_TRUE(WaitUntil([&] {
				return std::fabs(Brightness(CaptureFreshCanvas()) -
						 RampBrightnessAt(5.0)) < 12.0;
			}));
		}
		Call(media, "seek", "time", 60000);
		if (playing) {
			ASSERT_TRUE(item.plays.WaitFor(false, 0, std::chrono::seconds(2)));
		}
		EXPECT_TRUE(WaitUntil([&] { return Progress(media) == 0; }, std::chrono::seconds(2)))
		    << "progress reads " << Progress(media);
		EXPECT_LT(Brightness(CaptureFreshCanvas()), 2.0) << "an ended file still shows a picture";
		const std::vector<bool> plays =
		    playing ? std::vector<bool>{true, false} : std::vector<bool>();
		EXPECT_EQ(item.plays.Values(), plays);
	}
}

// A slider drag sends a seek for every pixel. A file with a single key frame makes each
// seek decode from the start, so doing them all would take many seconds.
TEST_F(MediaSourceTest, SeeksOfASliderDragCollapseIntoTheLast)
{
	TestScene scene;
	Media item(scene, PathOf("ramp.mp4"), false);
	obs_source_t *media = item.source;
	ASSERT_EQ(ProcInt(media, "get_duration", "duration"), 6000);
	for (int ms = 3000; ms < 5000; ms += 10)
		Call(media, "seek", "time", ms);
	Call(media, "seek", "time", 5000);
	EXPECT_EQ(Progress(media), 5000);
	EXPECT_TRUE(WaitUntil(
	    [&] {
		    return std::fabs(Brightness(CaptureFreshCanvas()) - RampBrightnessAt(5.0)) <
			   12.0;
	    },
	    std::chrono::milliseconds(2000)))
	    << "the picture at 5 s did not show; it shows " << Brightness(CaptureFreshCanvas());
}

TEST_F(MediaSourceTest, BadFilesLogOneLineStopAndShowNothing)
{
	for (const char *name : {"missing.mp4", "notes.mp4", "truncated.mp4", "cut.mp4"}) {
		SCOPED_TRACE(name);
		LogCapture log;
		TestScene scene;
		Media item(scene, PathOf(name));
		obs_source_t *media = item.source;
		PlaySignals &plays = item.plays;
		ASSERT_TRUE(plays.WaitFor(false));
		EXPECT_EQ(Progress(media), 0);
		EXPECT_EQ(plays.Values().back(), false);
		EXPECT_LT(Brightness(CaptureFreshCanvas()), 2.0);
		const std::string lines = LinesAbout(log, PathOf(name));
		EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
	}
}

// Pictures larger than any texture (16000x12000 here, limit 8192 a side) are refused before
// one is decoded: one line, "play_changed" false, nothing on the canvas. The same file at a
// size a texture takes plays.
TEST_F(MediaSourceTest, PicturesLargerThanATextureAreRefused)
{
	ASSERT_TRUE(WriteMjpegAvi(PathOf("small.avi"), 320, 240));
	ASSERT_TRUE(WriteMjpegAvi(PathOf("huge.avi"), 16000, 12000));
	{
		TestScene scene;
		Media item(scene, PathOf("small.avi"));
		EXPECT_TRUE(item.plays.WaitFor(true));
	}
	LogCapture log;
	TestScene scene;
	Media item(scene, PathOf("huge.avi"));
	ASSERT_TRUE(item.plays.WaitFor(false));
	EXPECT_EQ(item.plays.Values(), std::vector<bool>{false});
	EXPECT_EQ(Progress(item.source), 0);
	EXPECT_LT(Brightness(CaptureFreshCanvas()), 2.0);
	const std::string lines = LinesAbout(log, PathOf("huge.avi"));
	EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
	EXPECT_NE(lines.find("16000x12000"), std::string::npos) << lines;
	EXPECT_NE(lines.find("8192x8192"), std::string::npos) << lines;
}

// Pictures as large as a texture on a side, either way, play; one pixel more is refused.
TEST_F(MediaSourceTest, PicturesAsLargeAsATexturePlay)
{
	for (const TextureEdgeSize &c : textureEdgeSizes) {
		const std::string name =
		    "edge-" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".avi";
		SCOPED_TRACE(name);
		ASSERT_TRUE(WriteMjpegAvi(PathOf(name.c_str()), c.width, c.height));
		LogCapture log;
		TestScene scene;
		Media item(scene, PathOf(name.c_str()));
		ASSERT_TRUE(item.plays.WaitFor(c.fits));
		EXPECT_EQ(item.plays.Values().front(), c.fits);
		// Its one picture played to the end.
		if (c.fits)
			EXPECT_TRUE(item.plays.WaitFor(false, 1));
		const std::string lines = LinesAbout(log, PathOf(name.c_str()));
		EXPECT_EQ(lines.find("larger than") == std::string::npos, c.fits) << lines;
	}
}

// A file that takes long to open (here a pipe that gets its data late) has not ended.
TEST_F(MediaSourceTest, ASlowFileHasNotEndedWhileItOpens)
{
	const std::string pipe = PathOf("slow.ts");
	ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
	const int writer =
	    open(pipe.c_str(), O_RDWR | O_NONBLOCK); // a writer that sends nothing yet
	ASSERT_GE(writer, 0);
	TestScene scene;
	Media item(scene, pipe);
	obs_source_t *media = item.source;
	PlaySignals &plays = item.plays;
	for (int i = 0; i < 10; ++i) {
		EXPECT_GE(Progress(media), 1);
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	EXPECT_EQ(ProcInt(media, "get_duration", "duration"), 0);
	EXPECT_TRUE(plays.Values().empty());

	std::ifstream in(PathOf("flash.ts"), std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	std::thread feed([&] {
		size_t sent = 0;
		while (sent < bytes.size()) {
			ssize_t n = write(writer, bytes.data() + sent, bytes.size() - sent);
			if (n > 0) {
				sent += size_t(n);
			} else {
				pollfd wait = {writer, POLLOUT, 0};
				poll(&wait, 1, 100);
			}
		}
		close(writer);
	});
	EXPECT_TRUE(plays.WaitFor(true));
	EXPECT_TRUE(plays.WaitFor(false));
	feed.join();
	EXPECT_EQ(Progress(media), 0);
}

TEST_F(MediaSourceTest, ASourceOnAPipeWithoutDataGoesAway)
{
	const std::string pipe = PathOf("silent.ts");
	ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
	const int writer = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
	{
		TestScene scene;
		Media item(scene, pipe);
		EXPECT_EQ(Progress(item.source), 1);
	}
	// The runtime's shutdown waits for every source; an open that cannot be given up would hang
	// it.
	close(writer);
}

TEST_F(MediaSourceTest, ThePlayListProbesAFileWithoutASource)
{
	obs_properties_t *props = obs_get_source_properties("ffmpeg_source");
	obs_property_t *list = obs_properties_get(props, "media_info");
	ASSERT_NE(list, nullptr);
	obs_data_t *settings = obs_data_create();
	EXPECT_FALSE(obs_property_modified(list, settings)) << "default settings name no file";

	// Files whose header says it all (MP4 with its index first or last, Matroska) and one
	// whose streams must be read (MPEG-TS) give the same answer: 3 s of 320x240 at 30 fps,
	// the bit rate that of the whole file.
	for (const char *name : {"flash.mp4", "faststart.mp4", "flash.mkv", "flash.ts"}) {
		obs_data_set_string(settings, "media_path", PathOf(name).c_str());
		ASSERT_TRUE(obs_property_modified(list, settings)) << name;
		std::map<std::string, long long> info;
		for (size_t i = 0; i < obs_property_list_item_count(list); ++i)
			info[obs_property_list_item_name(list, i)] =
			    obs_property_list_item_int(list, i);
		EXPECT_EQ(info["width"], 320) << name;
		EXPECT_EQ(info["height"], 240) << name;
		EXPECT_EQ(info["fps"], 30) << name;
		struct stat file = {};
		ASSERT_EQ(stat(PathOf(name).c_str(), &file), 0);
		const double wholeFile = double(file.st_size) * 8 / 3;
		EXPECT_NEAR(double(info["bitrate"]), wholeFile, wholeFile * 0.05) << name;
	}

	const std::string pipe = PathOf("probe.ts");
	ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
	for (const std::string &bad : {PathOf("notes.mp4"), PathOf("missing.mp4"), pipe}) {
		obs_data_set_string(settings, "media_path", bad.c_str());
		auto start = std::chrono::steady_clock::now();
		EXPECT_FALSE(obs_property_modified(list, settings)) << bad;
		EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << bad;
	}
	obs_data_release(settings);
	obs_properties_destroy(props);
}

} // namespace
