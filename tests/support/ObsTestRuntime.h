#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct obs_source;
typedef struct _XDisplay Display;

// libobs started for one test program: the X11 EGL platform on an X display of its own
// (or the one a Qt xcb application uses), OpenGL video on a canvas of the given size and
// 48 kHz stereo audio. Tests that need libobs hold one for the whole program.
class ObsTestRuntime
{
public:
	struct Options {
		uint32_t width = 640;
		uint32_t height = 360;
		uint32_t fps = 30;
		// Our libobs modules from the build tree (bin/obs-plugins); off keeps libobs bare.
		bool loadModules = true;
		// The video and audio reset; off starts libobs only, as the program does before
		// the engine resets both.
		bool resetMedia = true;
		// Null opens a display of our own from $DISPLAY.
		Display *display = nullptr;
	};

	ObsTestRuntime();
	explicit ObsTestRuntime(const Options &options);
	~ObsTestRuntime();
	ObsTestRuntime(const ObsTestRuntime &) = delete;
	ObsTestRuntime &operator=(const ObsTestRuntime &) = delete;

	// False (with the reason in Error()) when there is no X display or no usable GL.
	bool Started() const { return started; }
	const std::string &Error() const { return error; }

	uint32_t Width() const { return options.width; }
	uint32_t Height() const { return options.height; }

	// The folders our modules are loaded from, for tests that load them by hand.
	static std::string ModuleBinaryDir();
	static std::string ModuleDataPattern();

private:
	bool ResetMedia();

	Options options;
	bool started = false;
	bool ownDisplay = false;
	std::string error;
};

// One RGBA frame of the canvas (channel 0 and up, as libobs renders it), read back
// through a raw video callback. Empty when no frame arrived within the timeout.
struct CanvasFrame {
	uint32_t width = 0;
	uint32_t height = 0;
	std::vector<uint8_t> rgba;
	uint64_t timestamp = 0; // the frame's time on libobs's video clock, in ns

	bool Empty() const { return rgba.empty(); }
	// Red, green, blue and alpha of the pixel at (x, y).
	const uint8_t *Pixel(uint32_t x, uint32_t y) const { return rgba.data() + (size_t(y) * width + x) * 4; }
};

// Skips the first `skipFrames` frames drawn after the call, so that a source set up just
// before has rendered. Frames a lagging video thread still hands out from before the call
// are not counted.
CanvasFrame CaptureCanvas(int skipFrames = 3, int timeoutMs = 5000);
// The first frame libobs drew after the call (a frame later than now, as its video thread
// may be a frame into its work): it shows every change made before the call.
CanvasFrame CaptureFreshCanvas(int timeoutMs = 5000);

// Runs the calling thread's event loop until libobs's video thread has begun `ticks`
// more ticks: an update of a source that libobs defers to that thread, made before the
// call, has been applied by then when ticks is 2 or more. False on timeout.
bool WaitForVideoTicks(int ticks = 2, int timeoutMs = 10000);
