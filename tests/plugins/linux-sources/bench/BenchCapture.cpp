// The whole path of our "monitor_capture" to a picture libobs can show, against ffmpeg's
// x11grab, both capturing a 1920x1080 screen at 30 fps while a 800x450 window on it changes
// colour every frame (a playing video on a still desktop). Each side grabs an X server of its
// own, started here with the same windows and the same animation: ffmpeg the first, ours the
// second (the one libobs and this program run on). A side's cost is its client's CPU and its
// X server's CPU, both read over the same seconds: ours, the capture thread (looking for
// changes and grabbing them) and the upload into the texture the canvas draws, on the
// graphics thread, once the capture shows its first picture; ffmpeg's, its threads once its
// start-up is over. The X server's CPU counts whole: no figure taken at another time is
// subtracted, so the drawing of the animation (the same on both servers) and what libobs and
// this program ask of theirs count too, which brings the ratio nearer to 1 than the
// captures' own work alone would. The sides take turns over many short rounds, each going
// first in every other round; the goal is the median of the rounds' ratios, set close enough
// to it that a capture doing its work twice fails. Then the same with the desktop behind the
// windows changing every frame (the whole screen grabbed), for the record. Also the text
// source's renders while its text stays the same. Prints one "ratio" line per goal.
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
#include <vector>

namespace
{

const int kWidth = 1920, kHeight = 1080, kFps = 30;
// One side's turn, after its start-up.
const double kSeconds = 4;

// A side's CPU over one turn: its client's and its X server's.
struct SideCost {
	double client = 0;
	double server = 0;
	// The other side's X server over the same time, nobody grabbing it.
	double otherServer = 0;
	double Total() const { return client + server; }
};

// The same desktop on each server: three windows, one of them the video.
struct Desktop {
	explicit Desktop(const PrivateXServer &x) : windows(x.Display()), display(x.Display())
	{
		desk = windows.Create(0, 0, kWidth, kHeight, 0x303640);
		windows.AddChild(desk, 100, 100, 800, 600, 0x4A90D9);
		windows.AddChild(desk, 1000, 200, 700, 700, 0xE05030);
		video = windows.AddChild(desk, 560, 540, 800, 450, 0x102030);
		windows.Sync();
	}
	TestWindows windows;
	std::string display;
	xcb_window_t desk = 0;
	xcb_window_t video = 0;
};

// Our capture in a scene of its own, its CPU over one turn once its first picture is there,
// with the X server's (the one libobs runs on) over the same time. frames: its looks.
bool OursTurn(pid_t server, pid_t other, SideCost &cost, double &uploadSeconds,
	      long long &frames)
{
	TestScene scene;
	obs_source_t *capture = scene.Add("monitor_capture", nullptr);
	if (!WaitUntil([&] { return obs_source_get_width(capture) > 0; }))
		return false;
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	const long long frames0 = ProcInt(capture, "get_capture_stats", "frames");
	const long long grab0 = ProcInt(capture, "get_capture_stats", "cpu_ns");
	const long long upload0 = ProcInt(capture, "get_capture_stats", "upload_ns");
	const double server0 = ProcessRunSeconds(server);
	const double other0 = ProcessRunSeconds(other);
	std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
	cost.server = ProcessRunSeconds(server) - server0;
	cost.otherServer = ProcessRunSeconds(other) - other0;
	frames = ProcInt(capture, "get_capture_stats", "frames") - frames0;
	const double grab = double(ProcInt(capture, "get_capture_stats", "cpu_ns") - grab0) / 1e9;
	uploadSeconds =
	    double(ProcInt(capture, "get_capture_stats", "upload_ns") - upload0) / 1e9;
	cost.client = grab + uploadSeconds;
	return frames > 0 && cost.client > 0;
}

// ffmpeg grabbing the other server, its CPU read off its threads over one turn once its
// start-up is over, with that server's over the same time.
bool FfmpegTurn(const PrivateXServer &x, pid_t other, SideCost &cost)
{
	const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
	const double from = 1.5, to = from + kSeconds;
	const std::vector<std::string> command{
	    "ffmpeg", "-nostdin", "-f", "x11grab", "-framerate", std::to_string(kFps),
	    "-video_size", size, "-i", x.Display(), "-t", std::to_string(int(to) + 1),
	    "-f", "null", "-"};
	const double both = ChildCpuSecondsBetween(command, from, to, x.Pid(), &cost.server,
						   other, &cost.otherServer);
	cost.client = both - cost.server;
	return both > 0 && cost.client > 0;
}

double MedianOf(const std::vector<SideCost> &costs, double (*part)(const SideCost &))
{
	std::vector<double> values;
	for (const SideCost &cost : costs)
		values.push_back(part(cost));
	return Median(values);
}

// One scenario, the screens animated by the caller: rounds of both sides in turn.
bool Compare(const PrivateXServer &theirs, const PrivateXServer &ours, const char *what,
	     int rounds, bool goal)
{
	std::vector<SideCost> ffmpeg, capture;
	std::vector<double> ratios, uploads;
	long long looks = 0;
	for (int round = 0; round < rounds; ++round) {
		SideCost f, c;
		double upload = 0;
		long long frames = 0;
		bool ok = true;
		if (round % 2 == 0) {
			ok = FfmpegTurn(theirs, ours.Pid(), f) &&
			     OursTurn(ours.Pid(), theirs.Pid(), c, upload, frames);
		} else {
			ok = OursTurn(ours.Pid(), theirs.Pid(), c, upload, frames) &&
			     FfmpegTurn(theirs, ours.Pid(), f);
		}
		if (!ok) {
			std::fprintf(stderr, "a side of the comparison captured nothing\n");
			return false;
		}
		ffmpeg.push_back(f);
		capture.push_back(c);
		uploads.push_back(upload);
		looks += frames;
		ratios.push_back(c.Total() / f.Total());
	}
	auto client = [](const SideCost &c) { return c.client; };
	auto server = [](const SideCost &c) { return c.server; };
	auto other = [](const SideCost &c) { return c.otherServer; };
	std::printf("%s, medians of %d rounds of %.0f s: monitor_capture %.3f s CPU (uploads "
		    "%.3f s; %lld looks in all) with its X server %.3f s, ffmpeg x11grab %.3f s with "
		    "its X server %.3f s; the same X servers while the other side grabbed %.3f s and "
		    "%.3f s\n",
		    what, rounds, kSeconds, MedianOf(capture, client), Median(uploads), looks,
		    MedianOf(capture, server), MedianOf(ffmpeg, client), MedianOf(ffmpeg, server),
		    MedianOf(ffmpeg, other), MedianOf(capture, other));
	std::printf("rounds' totals: monitor_capture");
	for (const SideCost &c : capture)
		std::printf(" %.3f", c.Total());
	std::printf(", ffmpeg");
	for (const SideCost &f : ffmpeg)
		std::printf(" %.3f", f.Total());
	std::printf("\n");
	std::printf("%s capture CPU to the texture, its X server's included, vs ffmpeg x11grab, %s: "
		    "%.3f%s\n",
		    goal ? "ratio" : "for the record,", what, Median(ratios),
		    goal ? " (goal <= 0.95)" : "");
	std::printf("for the record, the clients alone (monitor_capture vs ffmpeg), %s: %.3f; "
		    "the X servers alone: %.3f\n",
		    what, MedianOf(capture, client) / MedianOf(ffmpeg, client),
		    MedianOf(capture, server) / MedianOf(ffmpeg, server));
	return true;
}

} // namespace

int main(int argc, char **argv)
{
	// ffmpeg's server first: the second one's display becomes $DISPLAY, where Qt and
	// libobs (and so our capture) run.
	PrivateXServer theirs(kWidth, kHeight);
	PrivateXServer ours(kWidth, kHeight);
	if (!theirs.Started() || !ours.Started()) {
		fprintf(stderr, "Xvfb did not start: %s\n",
			(theirs.Started() ? ours : theirs).Error().c_str());
		return 1;
	}
	Desktop theirDesktop(theirs), ourDesktop(ours);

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
		WindowAnimation playingTheirs(theirDesktop.video, kFps, theirs.Display());
		WindowAnimation playingOurs(ourDesktop.video, kFps, ours.Display());
		ok = Compare(theirs, ours, "a 800x450 video on a still desktop", 11, true);
	}
	if (ok) {
		WindowAnimation everythingTheirs(theirDesktop.desk, kFps, theirs.Display());
		WindowAnimation everythingOurs(ourDesktop.desk, kFps, ours.Display());
		ok = Compare(theirs, ours, "a change across the whole screen every frame", 3, false);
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
