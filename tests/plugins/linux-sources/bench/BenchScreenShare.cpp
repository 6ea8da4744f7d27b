// Screen sharing's whole path: a 1920x1080 region of a 2560x1440 screen captured at 15 fps
// while a window in it plays (changes colour every frame), and published: our
// "monitor_capture" cropped to the region as the share dialog crops it, on a 1920x1080
// canvas at 15 fps, encoded by our output ("ffmpeg_av_output", H.264 veryfast at the
// share's 1000 kbps, AAC) into FLV. The goal is what the share adds to the program's own
// path: this process's CPU (every thread of it: libobs's, the encoders' and software GL's)
// per canvas frame over a steady 4 s once the output runs, against the same engine
// publishing an empty canvas with the same output, in 9 rounds that alternate which goes
// first (the median of the rounds' ratios). Per frame, as a busy machine makes either side
// draw fewer frames in its seconds. For the record, ffmpeg's x11grab of the same region
// encoded with the same settings into FLV: the CPU its threads use over 10 s of its run,
// once its start-up is over. Run without xvfb-run (it starts its own X server),
// pinned: taskset -c 0,1 bin/bench_screen_share.
#include <QGuiApplication>

#include "ChildTiming.h"
#include "ObsTestRuntime.h"
#include "PrivateServers.h"
#include "SourceTestSupport.h"
#include "TestWindows.h"

#include <obs.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{

const int kScreenWidth = 2560, kScreenHeight = 1440;
const int kLeft = 100, kTop = 100, kWidth = 1920, kHeight = 1080;
const int kFps = 15, kKbps = 1000, kSeconds = 4, kRounds = 9, kFfmpegSeconds = 10;
const char kPreset[] = "veryfast";

double CpuSeconds()
{
	rusage usage = {};
	getrusage(RUSAGE_SELF, &usage);
	return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
	       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Cost {
	double cpu = -1;
	uint64_t frames = 0;
	double PerFrame() const { return frames ? cpu / double(frames) : -1; }
};

// Our share: the capture cropped to the region, recorded; CPU over kSeconds once running.
// Without the capture, the same output of an empty canvas: what the engine costs before
// anything is captured (its canvas drawn and converted to NV12 in GL, read back, encoded).
Cost OursOver(const std::string &folder, bool withCapture = true)
{
	TestScene scene;
	if (withCapture) {
		obs_source_t *capture = scene.Add("monitor_capture", nullptr);
		WaitUntil([&] { return obs_source_get_width(capture) > 0; });
		obs_sceneitem_crop crop = {kLeft, kTop, kScreenWidth - kLeft - kWidth,
					   kScreenHeight - kTop - kHeight};
		obs_sceneitem_set_crop(scene.ItemOf(capture), &crop);
	}

	obs_data_t *settings = obs_data_create();
	obs_data_set_string(settings, "path", (folder + "/ours.flv").c_str());
	obs_data_set_string(settings, "format", "flv");
	obs_data_set_int(settings, "bitrate", kKbps);
	obs_data_set_string(settings, "preset", kPreset);
	obs_data_set_string(settings, "rate_control", "CBR");
	obs_data_set_int(settings, "width", kWidth);
	obs_data_set_int(settings, "height", kHeight);
	obs_data_set_int(settings, "fps", kFps);
	obs_output_t *output = obs_output_create("ffmpeg_av_output", "share", settings, nullptr);
	obs_data_release(settings);
	if (!output || !obs_output_start(output)) {
		std::fprintf(stderr, "our output did not start\n");
		obs_output_release(output);
		return Cost();
	}
	std::this_thread::sleep_for(std::chrono::milliseconds(1500));
	const uint64_t frames0 = obs_get_total_frames();
	const double before = CpuSeconds();
	std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
	const double cpu = CpuSeconds() - before;
	const uint64_t frames = obs_get_total_frames() - frames0;
	obs_output_stop(output);
	obs_output_release(output);
	std::printf("%s: %.3f s CPU over %d s, %llu canvas frames\n",
		    withCapture ? "ours" : "the engine with an empty canvas", cpu, kSeconds,
		    (unsigned long long)frames);
	return Cost{cpu, frames};
}

// ffmpeg's CPU over kSeconds of grabbing and publishing, read off its threads once its
// start-up is over (as ours is read once the output runs).
double FfmpegOver(const std::string &display, const std::string &folder)
{
	const std::string input =
	    display + "+" + std::to_string(kLeft) + "," + std::to_string(kTop);
	const std::string kbps = std::to_string(kKbps) + "k";
	const double from = 2, to = from + kFfmpegSeconds;
	const std::vector<std::string> command{
	    "ffmpeg",      "-nostdin",
	    "-hide_banner", "-loglevel",
	    "error",       "-y",
	    "-f",          "x11grab",
	    "-framerate",  std::to_string(kFps),
	    "-video_size", std::to_string(kWidth) + "x" + std::to_string(kHeight),
	    "-i",          input,
	    "-f",          "lavfi",
	    "-i",          "anullsrc=sample_rate=48000:channel_layout=stereo",
	    "-t",          std::to_string(int(to) + 2),
	    "-map",        "0:v",
	    "-map",        "1:a",
	    "-pix_fmt",    "yuv420p",
	    "-c:v",        "libx264",
	    "-preset",     kPreset,
	    "-b:v",        kbps,
	    "-maxrate",    kbps,
	    "-bufsize",    kbps,
	    "-g",          std::to_string(kFps * 2),
	    "-c:a",        "aac",
	    "-b:a",        "128k",
	    "-f",          "flv",
	    folder + "/ffmpeg.flv"};
	const double cpu = ChildCpuSecondsBetween(command, from, to);
	std::printf("ffmpeg: %.3f s CPU over %d s once started\n", cpu, kFfmpegSeconds);
	return cpu;
}

} // namespace

int main(int argc, char **argv)
{
	PrivateXServer x(kScreenWidth, kScreenHeight);
	if (!x.Started()) {
		std::fprintf(stderr, "Xvfb did not start: %s\n", x.Error().c_str());
		return 1;
	}
	TestWindows windows;
	xcb_window_t desk = windows.Create(0, 0, kScreenWidth, kScreenHeight, 0x303640);
	windows.AddChild(desk, 200, 200, 800, 600, 0x4A90D9);
	xcb_window_t video = windows.AddChild(desk, 660, 540, 800, 450, 0x102030);

	setenv("QT_QPA_PLATFORM", "xcb", 1);
	setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
	QGuiApplication app(argc, argv);
	ObsTestRuntime::Options options;
	options.width = kWidth;
	options.height = kHeight;
	options.fps = kFps;
	ObsTestRuntime runtime(options);
	if (!runtime.Started()) {
		std::fprintf(stderr, "libobs did not start: %s\n", runtime.Error().c_str());
		return 1;
	}
	char folderTemplate[] = "/tmp/bench_screen_share.XXXXXX";
	const char *made = mkdtemp(folderTemplate);
	if (!made)
		return 1;
	const std::string folder = made;

	std::vector<double> shares, emptyCanvases, ratios;
	double ffmpeg = -1;
	{
		WindowAnimation playing(video, kFps);
		for (int round = 0; round < kRounds; ++round) {
			Cost share, empty;
			// Odd rounds start with the empty canvas.
			for (int side = 0; side < 2; ++side) {
				if ((side == 0) == (round % 2 == 0))
					share = OursOver(folder);
				else
					empty = OursOver(folder, false);
			}
			if (share.PerFrame() <= 0 || empty.PerFrame() <= 0) {
				std::fprintf(stderr, "a side of the comparison published nothing\n");
				std::system(("rm -rf '" + folder + "'").c_str());
				return 1;
			}
			shares.push_back(share.cpu * kFfmpegSeconds / kSeconds);
			emptyCanvases.push_back(empty.cpu * kFfmpegSeconds / kSeconds);
			ratios.push_back(share.PerFrame() / empty.PerFrame());
		}
		ffmpeg = FfmpegOver(x.Display(), folder);
	}
	std::system(("rm -rf '" + folder + "'").c_str());
	const double share = Median(shares), empty = Median(emptyCanvases);
	if (ffmpeg > 0)
		std::printf("for the record, against ffmpeg x11grab + libx264 (start-up left out, "
			    "CPU over the same seconds): the share %.3f, the engine with an empty "
			    "canvas %.3f\n",
			    share / ffmpeg, empty / ffmpeg);
	std::printf("the rounds' ratios, from least to most:");
	std::sort(ratios.begin(), ratios.end());
	for (double ratio : ratios)
		std::printf(" %.3f", ratio);
	std::printf("\n");
	std::printf("ratio screen share CPU per frame (capture, canvas, H.264 publish) vs the "
		    "engine publishing an empty canvas with the same output (median of %d rounds): "
		    "%.3f (goal <= 1.5)\n",
		    kRounds, Median(ratios));
	return 0;
}
