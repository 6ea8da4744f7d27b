// The whole path of our "monitor_capture" to a picture libobs can show, against ffmpeg's
// x11grab, both capturing a 1920x1080 screen at 30 fps for 10 s while a 800x450 window on
// it changes colour every frame (a playing video on a still desktop). Our side counts the
// capture thread (looking for changes and grabbing them) and the upload into the texture
// the canvas draws, on the graphics thread; ffmpeg's side is its process's CPU over a 10 s
// run less a run that grabs one frame (its start-up). Then the same with the desktop
// behind the windows changing every frame (the whole screen grabbed), for the record. Also the text source's renders while its
// text stays the same. Prints one "ratio" line per goal.
#include <QGuiApplication>

#include "ChildTiming.h"
#include "ObsTestRuntime.h"
#include "PrivateServers.h"
#include "SourceTestSupport.h"
#include "TestWindows.h"

#include <obs.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{

const int kWidth = 1920, kHeight = 1080, kFps = 30, kSeconds = 10;

struct CaptureCost {
	double grabSeconds = 0;
	double uploadSeconds = 0;
	long long frames = 0;
	double Total() const { return grabSeconds + uploadSeconds; }
};

// Our capture's CPU over kSeconds, once its first picture is there.
CaptureCost OursOver(obs_source_t *capture)
{
	std::this_thread::sleep_for(std::chrono::seconds(1));
	const long long frames0 = ProcInt(capture, "get_capture_stats", "frames");
	const long long grab0 = ProcInt(capture, "get_capture_stats", "cpu_ns");
	const long long upload0 = ProcInt(capture, "get_capture_stats", "upload_ns");
	std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
	CaptureCost cost;
	cost.frames = ProcInt(capture, "get_capture_stats", "frames") - frames0;
	cost.grabSeconds = double(ProcInt(capture, "get_capture_stats", "cpu_ns") - grab0) / 1e9;
	cost.uploadSeconds =
	    double(ProcInt(capture, "get_capture_stats", "upload_ns") - upload0) / 1e9;
	return cost;
}

// ffmpeg's CPU for kSeconds of grabbing, its start-up (a run of one frame) taken off.
double FfmpegOver(const std::string &display)
{
	const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
	auto run = [&](const std::vector<std::string> &length) {
		std::vector<std::string> command{"ffmpeg", "-nostdin", "-f", "x11grab", "-framerate",
						 std::to_string(kFps), "-video_size", size, "-i",
						 display};
		command.insert(command.end(), length.begin(), length.end());
		command.insert(command.end(), {"-f", "null", "-"});
		return ChildCpuSeconds(command);
	};
	const double whole = run({"-t", std::to_string(kSeconds)});
	// Start-up varies more than the grabbing: the median of three.
	std::vector<double> starts;
	for (int i = 0; i < 3; ++i)
		starts.push_back(run({"-frames:v", "1"}));
	const double start = Median(starts);
	return whole > 0 && start > 0 ? whole - start : -1;
}

// One scenario: ours, then ffmpeg, on the screen as it is (animated by the caller).
bool Compare(obs_source_t *capture, const std::string &display, const char *what, bool goal)
{
	const CaptureCost ours = OursOver(capture);
	const double ffmpeg = FfmpegOver(display);
	if (ffmpeg <= 0 || ours.frames <= 0) {
		std::fprintf(stderr, "a side of the comparison captured nothing\n");
		return false;
	}
	std::printf("%s: monitor_capture %.3f s CPU over %d s (%lld looks; grabs %.3f s, uploads "
		    "%.3f s), ffmpeg x11grab %.3f s\n",
		    what, ours.Total(), kSeconds, ours.frames, ours.grabSeconds, ours.uploadSeconds,
		    ffmpeg);
	std::printf("%s monitor_capture CPU to the texture vs ffmpeg x11grab, %s: %.3f%s\n",
		    goal ? "ratio" : "for the record,", what, ours.Total() / ffmpeg,
		    goal ? " (goal <= 1.0)" : "");
	return true;
}

} // namespace

int main(int argc, char **argv)
{
	PrivateXServer x(kWidth, kHeight);
	if (!x.Started()) {
		fprintf(stderr, "Xvfb did not start: %s\n", x.Error().c_str());
		return 1;
	}
	TestWindows windows;
	xcb_window_t desk = windows.Create(0, 0, kWidth, kHeight, 0x303640);
	windows.AddChild(desk, 100, 100, 800, 600, 0x4A90D9);
	windows.AddChild(desk, 1000, 200, 700, 700, 0xE05030);
	xcb_window_t video = windows.AddChild(desk, 560, 540, 800, 450, 0x102030);

	setenv("QT_QPA_PLATFORM", "xcb", 1);
	setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
	QGuiApplication app(argc, argv);
	ObsTestRuntime::Options options;
	options.width = kWidth;
	options.height = kHeight;
	options.fps = kFps;
	ObsTestRuntime runtime(options);
	if (!runtime.Started()) {
		fprintf(stderr, "libobs did not start: %s\n", runtime.Error().c_str());
		return 1;
	}

	bool ok = true;
	double rendersPerFrame = 1;
	{
		TestScene scene;
		obs_source_t *capture = scene.Add("monitor_capture", nullptr);
		WaitUntil([&] { return obs_source_get_width(capture) > 0; });
		{
			WindowAnimation playing(video, kFps);
			ok = Compare(capture, x.Display(), "a 800x450 video on a still desktop", true);
		}
		if (ok) {
			WindowAnimation everything(desk, kFps);
			ok = Compare(capture, x.Display(), "a change across the whole screen every frame", false);
		}
	}
	{
		TestScene scene;
		obs_data_t *settings = obs_data_create();
		obs_data_set_string(settings, "text", "Korvo Live");
		obs_source_t *text = scene.Add("text_gdiplus", settings, 40, 40);
		obs_data_release(settings);
		WaitUntil([&] { return obs_source_get_width(text) > 0; });
		long long renders0 = ProcInt(text, "get_render_count", "count");
		uint64_t canvas0 = obs_get_total_frames();
		std::this_thread::sleep_for(std::chrono::seconds(3));
		long long renders = ProcInt(text, "get_render_count", "count") - renders0;
		uint64_t canvasFrames = obs_get_total_frames() - canvas0;
		if (canvasFrames > 0)
			rendersPerFrame = double(renders) / double(canvasFrames);
		printf("text_gdiplus: %lld renders over %llu canvas frames\n", renders,
		       (unsigned long long)canvasFrames);
	}
	printf("ratio text renders per unchanged canvas frame: %.3f (goal <= 0.0)\n", rendersPerFrame);
	return ok ? 0 : 1;
}
