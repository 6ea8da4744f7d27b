// The whole path of our "monitor_capture" to a picture libobs can show, against ffmpeg's
// x11grab, both capturing a 1920x1080 screen at 30 fps for 10 s while a 800x450 window on
// it changes colour every frame (a playing video on a still desktop). Our side counts the
// capture thread (looking for changes and grabbing them) and the upload into the texture
// the canvas draws, on the graphics thread; ffmpeg's side is the CPU its threads use over
// 10 s of its run, once its start-up is over. What each side makes the X server do (its CPU
// over the same 10 s beyond what it spends with nobody grabbing) counts on that side. Then the same with the desktop behind the
// windows changing every frame (the whole screen grabbed), for the record. Also the text
// source's renders while its text stays the same. Prints one "ratio" line per goal.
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
	double serverSeconds = 0;
	long long frames = 0;
	double Client() const { return grabSeconds + uploadSeconds; }
	double Total() const { return Client() + serverSeconds; }
};

// Our capture's CPU over kSeconds, once its first picture is there, and the X server's.
CaptureCost OursOver(obs_source_t *capture, pid_t server)
{
	std::this_thread::sleep_for(std::chrono::seconds(1));
	const long long frames0 = ProcInt(capture, "get_capture_stats", "frames");
	const long long grab0 = ProcInt(capture, "get_capture_stats", "cpu_ns");
	const long long upload0 = ProcInt(capture, "get_capture_stats", "upload_ns");
	const double server0 = ProcessRunSeconds(server);
	std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
	CaptureCost cost;
	cost.serverSeconds = ProcessRunSeconds(server) - server0;
	cost.frames = ProcInt(capture, "get_capture_stats", "frames") - frames0;
	cost.grabSeconds = double(ProcInt(capture, "get_capture_stats", "cpu_ns") - grab0) / 1e9;
	cost.uploadSeconds =
	    double(ProcInt(capture, "get_capture_stats", "upload_ns") - upload0) / 1e9;
	return cost;
}

// ffmpeg's CPU over kSeconds of grabbing, read off its threads once its start-up is over
// (as ours is read once the capture shows its first picture); with the X server's over the
// same time when withServer.
double FfmpegOver(const PrivateXServer &x, bool withServer)
{
	const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
	const double from = 1.5, to = from + kSeconds;
	const std::vector<std::string> command{
		"ffmpeg", "-nostdin", "-f", "x11grab", "-framerate", std::to_string(kFps),
		"-video_size", size, "-i", x.Display(), "-t", std::to_string(int(to) + 2),
		"-f", "null", "-"};
	return ChildCpuSecondsBetween(command, from, to, withServer ? x.Pid() : -1);
}

// The X server's CPU over kSeconds with nobody grabbing: drawing the animation.
double ServerAlone(const PrivateXServer &x)
{
	std::this_thread::sleep_for(std::chrono::milliseconds(1500));
	const double before = ProcessRunSeconds(x.Pid());
	std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
	return ProcessRunSeconds(x.Pid()) - before;
}

// One scenario on the screen as it is (animated by the caller): the X server alone, ffmpeg,
// then our capture in a scene of its own. What each side makes the X server do counts on
// its side (ffmpeg has it copy the whole screen every frame, ours the part that changed):
// the X server's CPU over the same time less what it spends with nobody grabbing.
bool Compare(const PrivateXServer &x, const char *what, bool goal)
{
	const double alone = ServerAlone(x);
	const double ffmpegWithServer = FfmpegOver(x, true) - alone;
	const double ffmpeg = FfmpegOver(x, false);
	CaptureCost ours;
	{
		TestScene scene;
		obs_source_t *capture = scene.Add("monitor_capture", nullptr);
		WaitUntil([&] { return obs_source_get_width(capture) > 0; });
		ours = OursOver(capture, x.Pid());
		ours.serverSeconds -= alone;
	}
	if (ffmpeg <= 0 || ffmpegWithServer <= 0 || ours.frames <= 0 || alone <= 0) {
		std::fprintf(stderr, "a side of the comparison captured nothing\n");
		return false;
	}
	std::printf("%s: monitor_capture %.3f s CPU over %d s (%lld looks; grabs %.3f s, uploads "
		    "%.3f s; the X server %+.3f s), ffmpeg x11grab %.3f s (with the X server %.3f s); "
		    "the X server alone %.3f s\n",
		    what, ours.Client(), kSeconds, ours.frames, ours.grabSeconds, ours.uploadSeconds,
		    ours.serverSeconds, ffmpeg, ffmpegWithServer, alone);
	std::printf("%s capture CPU to the texture, the X server's included, vs ffmpeg x11grab, %s: "
		    "%.3f%s\n",
		    goal ? "ratio" : "for the record,", what, ours.Total() / ffmpegWithServer,
		    goal ? " (goal <= 1.0)" : "");
	std::printf("for the record, the clients alone (monitor_capture vs ffmpeg), %s: %.3f\n",
		    what, ours.Client() / ffmpeg);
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
		WindowAnimation playing(video, kFps);
		ok = Compare(x, "a 800x450 video on a still desktop", true);
	}
	if (ok) {
		WindowAnimation everything(desk, kFps);
		ok = Compare(x, "a change across the whole screen every frame", false);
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
