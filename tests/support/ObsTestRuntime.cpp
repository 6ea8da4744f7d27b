/*
 * Brings libobs up and down for a test program and reads frames and ticks back from its video
 * thread. The constructor sets platform and display, starts libobs, resets video and audio, then
 * loads modules; the first failure leaves started false with a reason in error. The capture and
 * tick functions need libobs running with video. They register a callback on state in their own
 * stack frame, wait, and remove the callback before that state goes.
 */
#include "ObsTestRuntime.h"
#include "EventLoopWait.h"

#include <obs.h>
#include <util/platform.h>
#include <obs-nix-platform.h>
#include <X11/Xlib.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{

// CTest sets both; a benchmark started by hand falls back to the trees it was built in.
std::string BinaryDir()
{
	const char *dir = getenv("KORVO_BINARY_DIR");
	return dir ? dir : KORVO_BUILD_TREE;
}

std::string SourceDir()
{
	const char *dir = getenv("KORVO_SOURCE_DIR");
	return dir ? dir : KORVO_SOURCE_TREE;
}

} // namespace

std::string ObsTestRuntime::ModuleBinaryDir()
{
	return BinaryDir() + "/bin/obs-plugins/";
}

std::string ObsTestRuntime::ModuleDataPattern()
{
	// libobs replaces %module% with the name of the module it loads.
	return SourceDir() + "/plugins/%module%/data";
}

ObsTestRuntime::ObsTestRuntime() : ObsTestRuntime(Options()) {}

ObsTestRuntime::ObsTestRuntime(const Options &opts) : options(opts)
{
	Display *display = options.display;
	if (!display) {
		display = XOpenDisplay(nullptr);
		if (!display) {
			error = "no X display (DISPLAY is not set or the server is not reachable)";
			return;
		}
		options.display = display;
		// Only a display opened here is closed by the destructor; one passed in stays with the
		// caller.
		ownDisplay = true;
	}

	// Platform and display must be set before obs_startup, which already relies on them.
	obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
	obs_set_nix_platform_display(display);
	if (!obs_startup("en-US", nullptr, nullptr)) {
		error = "obs_startup failed";
		return;
	}

	if (options.resetMedia && !ResetMedia())
		return;

	if (options.loadModules) {
		obs_add_module_path(ModuleBinaryDir().c_str(), ModuleDataPattern().c_str());
		obs_load_all_modules();
		// Runs after every module has loaded, so that a module's post-load step can rely on the
		// others.
		obs_post_load_modules();
	}
	started = true;
}

bool ObsTestRuntime::ResetMedia()
{
	obs_video_info ovi = {};
	ovi.graphics_module = "libobs-opengl";
	ovi.fps_num = options.fps;
	ovi.fps_den = 1;
	ovi.base_width = ovi.output_width = options.width;
	ovi.base_height = ovi.output_height = options.height;
	ovi.output_format = VIDEO_FORMAT_NV12;
	ovi.colorspace = VIDEO_CS_709;
	ovi.range = VIDEO_RANGE_PARTIAL;
	ovi.adapter = 0;
	ovi.gpu_conversion = true;
	ovi.scale_type = OBS_SCALE_BICUBIC;
	int code = obs_reset_video(&ovi);
	if (code != OBS_VIDEO_SUCCESS) {
		error = "obs_reset_video failed with " + std::to_string(code);
		return false;
	}

	obs_audio_info oai = {};
	oai.samples_per_sec = 48000;
	oai.speakers = SPEAKERS_STEREO;
	if (!obs_reset_audio(&oai)) {
		error = "obs_reset_audio failed";
		return false;
	}
	return true;
}

// Also runs after a failed start, since the constructor returns instead of throwing; hence the
// check that libobs is up.
ObsTestRuntime::~ObsTestRuntime()
{
	if (obs_initialized()) {
		// Empties the channels so that they hold no source references at shutdown.
		for (uint32_t channel = 0; channel < MAX_CHANNELS; ++channel)
			obs_set_output_source(channel, nullptr);
		obs_shutdown();
	}
	// The display goes last, because libobs's graphics use it until obs_shutdown is over.
	if (ownDisplay && options.display)
		XCloseDisplay(options.display);
}

namespace
{

// Shared by the waiting thread and the video thread; the mutex guards its fields once the callback
// is registered.
struct FrameWait {
	std::mutex mutex;
	std::condition_variable ready;
	int skip = 0;
	uint64_t since = 0; // frames drawn at or before it do not count
	bool done = false;
	CanvasFrame frame;
};

// Runs on libobs's video output thread.
void OnRawFrame(void *param, video_data *data)
{
	auto *wait = static_cast<FrameWait *>(param);
	std::lock_guard<std::mutex> lock(wait->mutex);
	// Old frames are dropped before skipping is counted: with skip at 3, three frames newer than
	// since pass and the fourth is kept. Once done, the frame is not written again.
	if (wait->done || data->timestamp <= wait->since)
		return;
	if (wait->skip > 0) {
		--wait->skip;
		return;
	}
	CanvasFrame &frame = wait->frame;
	frame.timestamp = data->timestamp;
	frame.rgba.resize(size_t(frame.width) * frame.height * 4);
	// Rows are copied singly because linesize may exceed the 2560 bytes that a 640-pixel row
	// needs.
	for (uint32_t y = 0; y < frame.height; ++y)
		memcpy(frame.rgba.data() + size_t(y) * frame.width * 4,
		       data->data[0] + size_t(y) * data->linesize[0], size_t(frame.width) * 4);
	wait->done = true;
	wait->ready.notify_all();
}

CanvasFrame Capture(int skipFrames, uint64_t since, int timeoutMs)
{
	obs_video_info ovi = {};
	if (!obs_get_video_info(&ovi))
		return {};

	FrameWait wait;
	wait.skip = skipFrames;
	wait.since = since;
	wait.frame.width = ovi.output_width;
	wait.frame.height = ovi.output_height;

	// Has libobs convert frames to full-range RGBA for this callback, while the canvas output
	// stays NV12.
	video_scale_info conversion = {};
	conversion.format = VIDEO_FORMAT_RGBA;
	conversion.width = ovi.output_width;
	conversion.height = ovi.output_height;
	conversion.range = VIDEO_RANGE_FULL;
	conversion.colorspace = VIDEO_CS_709;
	obs_add_raw_video_callback(&conversion, OnRawFrame, &wait);
	{
		std::unique_lock<std::mutex> lock(wait.mutex);
		wait.ready.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return wait.done; });
	}
	// wait.mutex is free here, as a callback still running needs it to finish. After the removal
	// nothing writes to wait, so the frame can be moved out.
	obs_remove_raw_video_callback(OnRawFrame, &wait);
	std::lock_guard<std::mutex> lock(wait.mutex);
	if (!wait.done)
		return {};
	return std::move(wait.frame);
}

} // namespace

CanvasFrame CaptureCanvas(int skipFrames, int timeoutMs)
{
	return Capture(skipFrames, os_gettime_ns(), timeoutMs);
}

CanvasFrame CaptureFreshCanvas(int timeoutMs)
{
	// At 30 fps this moves the limit about 33.3 ms ahead, past a frame whose drawing may have
	// begun before the call.
	return Capture(0, os_gettime_ns() + obs_get_frame_interval_ns(), timeoutMs);
}

namespace
{

// The video thread.
void CountTick(void *data, float)
{
	++*static_cast<std::atomic<int> *>(data);
}

} // namespace

bool WaitForVideoTicks(int ticks, int timeoutMs)
{
	// Atomic, as the video thread counts while this thread reads.
	std::atomic<int> seen{0};
	obs_add_tick_callback(CountTick, &seen);
	const bool reached = ProcessEventsUntil([&] { return seen.load() >= ticks; }, timeoutMs);
	// Taken out under libobs's lock: no tick counts into `seen` once this returns.
	obs_remove_tick_callback(CountTick, &seen);
	return reached;
}
