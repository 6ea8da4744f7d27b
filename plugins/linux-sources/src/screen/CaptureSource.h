#pragma once

#include "CaptureImage.h"
#include "common/SourceLog.h"

#include <obs.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class XcbConnection;

// The common part of screen and window capture: a capture thread of its own grabs at the
// canvas rate into one of three images, the graphics thread uploads the newest one to a
// texture. A kind may grab only the part of its picture that changed: the texture keeps
// the rest. A target that cannot be grabbed shows black at the last size.
class CaptureSource
{
public:
	CaptureSource(obs_source_t *source, const char *kind);
	virtual ~CaptureSource();
	CaptureSource(const CaptureSource &) = delete;
	CaptureSource &operator=(const CaptureSource &) = delete;

	// Graphics thread.
	void Tick();
	void Render();
	uint32_t Width() const { return width; }
	uint32_t Height() const { return height; }

protected:
	// Subclasses start the thread at the end of their constructor and stop it first thing
	// in their destructor, so Grab never runs on a half-built or half-destroyed object.
	void StartThread();
	void StopThread();
	enum class GrabResult { Grabbed, Unchanged, Failed };
	// Capture thread: grabs into `image` what changed of the picture since the last grab,
	// and `carry` too (the part of a grabbed frame that the texture has not received and
	// that this grab replaces), or the whole picture when `whole` is set or the picture's
	// size changed. Unchanged when nothing changed; Failed leaves the picture black.
	virtual GrabResult Grab(XcbConnection &x, CaptureImage &image, const CaptureRect &carry,
				bool whole) = 0;

	obs_source_t *source;
	StateLog log;

private:
	void Run();
	static void GetStats(void *data, calldata_t *cd);

	std::thread thread;
	std::mutex mutex;
	std::condition_variable wake;
	bool stopping = false;
	// Triple buffer: the thread writes `images[writeIndex]`, the graphics thread reads
	// `images[readIndex]`, and `readyIndex` holds the newest finished frame between them.
	CaptureImage images[3];
	int writeIndex = 0;
	int readyIndex = 1;
	int readIndex = 2;
	bool fresh = false;
	bool black = false;
	// The graphics thread made a new texture: the next grab takes the whole picture.
	bool wholeWanted = true;

	// Graphics thread only.
	gs_texture_t *texture = nullptr;
	uint32_t width = 0;
	uint32_t height = 0;
	bool showBlack = false;

	// Statistics for the benchmark: frames looked at (grabbed or found unchanged), CPU time
	// of the looks and grabs on the capture thread, and CPU time of the texture uploads on
	// the graphics thread.
	std::atomic<long long> framesGrabbed{0};
	std::atomic<long long> cpuNs{0};
	std::atomic<long long> uploadNs{0};
};

// The libobs callbacks of a capture kind T (a CaptureSource with a constructor from the
// source and its settings, and Update(settings)).
template<class T> void SetCaptureCallbacks(obs_source_info &info)
{
	info.type = OBS_SOURCE_TYPE_INPUT;
	info.create = [](obs_data_t *settings, obs_source_t *source) -> void * { return new T(source, settings); };
	info.destroy = [](void *data) { delete static_cast<T *>(data); };
	info.update = [](void *data, obs_data_t *settings) { static_cast<T *>(data)->Update(settings); };
	info.get_width = [](void *data) { return static_cast<T *>(data)->Width(); };
	info.get_height = [](void *data) { return static_cast<T *>(data)->Height(); };
	info.video_tick = [](void *data, float) { static_cast<T *>(data)->Tick(); };
	info.video_render = [](void *data, gs_effect_t *) { static_cast<T *>(data)->Render(); };
}
