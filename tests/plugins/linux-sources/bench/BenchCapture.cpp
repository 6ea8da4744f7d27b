// CPU time per captured 1920x1080 frame of our "monitor_capture" at 30 fps against
// ffmpeg's x11grab on the same screen at the same size and rate, and the text source's
// renders while its text stays the same. Prints one "ratio" line per goal. The capture
// side counts the grab, as ffmpeg's does (its -f null output never touches the pixels);
// the texture upload that showing the picture costs is printed beside it.
#include <QGuiApplication>

#include "ChildTiming.h"
#include "ObsTestRuntime.h"
#include "PrivateServers.h"
#include "SourceTestSupport.h"
#include "TestWindows.h"

#include <obs.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>


namespace
{

const int kWidth = 1920, kHeight = 1080, kFps = 30, kSeconds = 6;

// CPU time of one ffmpeg x11grab run per frame it grabbed, in ns.
double FfmpegNsPerFrame(const std::string &display)
{
	std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
	double cpu = ChildCpuSeconds({"ffmpeg", "-nostdin", "-f", "x11grab", "-framerate", std::to_string(kFps),
				      "-video_size", size, "-i", display, "-t", std::to_string(kSeconds), "-f",
				      "null", "-"});
	return cpu > 0 ? cpu * 1e9 / (kFps * kSeconds) : 0;
}

} // namespace

int main(int argc, char **argv)
{
	PrivateXServer x(kWidth, kHeight);
	if (!x.Started()) {
		fprintf(stderr, "Xvfb did not start\n");
		return 1;
	}
	TestWindows windows;
	xcb_window_t desk = windows.Create(0, 0, kWidth, kHeight, 0x303640);
	windows.AddChild(desk, 100, 100, 800, 600, 0x4A90D9);
	windows.AddChild(desk, 1000, 200, 700, 700, 0xE05030);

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

	double oursNsPerFrame = 0, rendersPerFrame = 1;
	{
		TestScene scene;
		obs_source_t *capture = scene.Add("monitor_capture", nullptr);
		obs_data_t *settings = obs_data_create();
		obs_data_set_string(settings, "text", "Korvo Live");
		obs_source_t *text = scene.Add("text_gdiplus", settings, 40, 40);
		obs_data_release(settings);
		WaitUntil([&] { return obs_source_get_width(capture) > 0 && obs_source_get_width(text) > 0; });

		long long frames0 = ProcInt(capture, "get_capture_stats", "frames");
		long long cpu0 = ProcInt(capture, "get_capture_stats", "cpu_ns");
		long long upload0 = ProcInt(capture, "get_capture_stats", "upload_ns");
		long long renders0 = ProcInt(text, "get_render_count", "count");
		uint64_t canvas0 = obs_get_total_frames();
		std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
		long long frames = ProcInt(capture, "get_capture_stats", "frames") - frames0;
		long long cpu = ProcInt(capture, "get_capture_stats", "cpu_ns") - cpu0;
		long long upload = ProcInt(capture, "get_capture_stats", "upload_ns") - upload0;
		long long renders = ProcInt(text, "get_render_count", "count") - renders0;
		uint64_t canvasFrames = obs_get_total_frames() - canvas0;
		if (frames > 0)
			oursNsPerFrame = double(cpu) / double(frames);
		if (canvasFrames > 0)
			rendersPerFrame = double(renders) / double(canvasFrames);
		printf("monitor_capture: %lld frames in %d s, %.2f ms CPU per grab; the texture upload on the "
		       "graphics thread (software GL here) adds %.2f ms per frame\n",
		       frames, kSeconds, oursNsPerFrame / 1e6, frames > 0 ? double(upload) / frames / 1e6 : 0.0);
		printf("text_gdiplus: %lld renders over %llu canvas frames\n", renders,
		       (unsigned long long)canvasFrames);
	}

	double ffmpegNsPerFrame = FfmpegNsPerFrame(x.Display());
	printf("ffmpeg x11grab: %.2f ms CPU per frame\n", ffmpegNsPerFrame / 1e6);
	if (ffmpegNsPerFrame <= 0 || oursNsPerFrame <= 0) {
		fprintf(stderr, "a side of the comparison captured nothing\n");
		return 1;
	}
	printf("ratio monitor_capture CPU per frame vs ffmpeg x11grab: %.3f (goal <= 1.0)\n",
	       oursNsPerFrame / ffmpegNsPerFrame);
	printf("ratio text renders per unchanged canvas frame: %.3f (goal <= 0.0)\n", rendersPerFrame);
	return 0;
}
