/*
 * Runs a capture thread that calls the subclass's Grab once per canvas frame, and hands the
 * pictures to the graphics thread for upload and drawing. The two threads share three images by
 * swapping their indexes under the mutex, so neither the grab nor the upload holds the lock.
 * Partial pictures make order matter: a finished part that was never uploaded is carried into the
 * next grab, and a new connection, a failure or a new partly filled texture asks for a whole
 * picture.
 */
#include "CaptureSource.h"

#include "TextureUpload.h"
#include "XcbConnection.h"

#include <util/platform.h>

#include <chrono>
#include <ctime>

namespace
{

long long ThreadCpuNs()
{
	// Counts only the calling thread's processor time, so waiting for the X server adds nothing to
	// the statistics.
	timespec now = {};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return (long long)now.tv_sec * 1000000000ll + now.tv_nsec;
}

uint64_t FrameIntervalNs()
{
	obs_video_info ovi = {};
	if (!obs_get_video_info(&ovi) || ovi.fps_num == 0)
		return 33333333;
	// Multiplying before dividing keeps fractional rates: 60000/1001 gives 16683333 ns.
	return uint64_t(ovi.fps_den) * 1000000000ull / ovi.fps_num;
}

} // namespace

CaptureSource::CaptureSource(obs_source_t *source, const char *kind) : source(source), log(kind)
{
	proc_handler_add(obs_source_get_proc_handler(source),
			 "void get_capture_stats(out int frames, out int cpu_ns, out int upload_ns)", GetStats, this);
}

CaptureSource::~CaptureSource()
{
	// The subclass must have called StopThread by now, as destroying a std::thread that is still
	// joinable ends the process. The texture may only be destroyed inside the graphics context.
	if (texture) {
		obs_enter_graphics();
		gs_texture_destroy(texture);
		obs_leave_graphics();
	}
}

void CaptureSource::GetStats(void *data, calldata_t *cd)
{
	auto *capture = static_cast<CaptureSource *>(data);
	calldata_set_int(cd, "frames", capture->framesGrabbed.load());
	calldata_set_int(cd, "cpu_ns", capture->cpuNs.load());
	calldata_set_int(cd, "upload_ns", capture->uploadNs.load());
}

void CaptureSource::StartThread()
{
	thread = std::thread([this] { Run(); });
}

void CaptureSource::StopThread()
{
	{
		// Set under the mutex, so the change cannot fall between the capture thread's check of the
		// flag and its going to sleep, where the wake-up would be lost.
		std::lock_guard<std::mutex> lock(mutex);
		stopping = true;
	}
	wake.notify_all();
	if (thread.joinable())
		thread.join();
}

// Capture thread.
void CaptureSource::Run()
{
	std::unique_ptr<XcbConnection> x;
	uint64_t next = os_gettime_ns();
	for (;;) {
		{
			std::unique_lock<std::mutex> lock(mutex);
			uint64_t now = os_gettime_ns();
			if (next > now)
				wake.wait_for(lock, std::chrono::nanoseconds(next - now), [this] { return stopping; });
			if (stopping)
				break;
		}
		uint64_t interval = FrameIntervalNs();
		next += interval;
		uint64_t now = os_gettime_ns();
		if (next < now) // fell behind: take the next tick from now instead of catching up
			next = now + interval;

		if (!x || !x->Ok()) {
			x = std::make_unique<XcbConnection>();
			if (!x->Ok()) {
				log.Report(LOG_WARNING, "cannot connect to the X server '" + XcbConnection::DisplayName() + "'");
				std::lock_guard<std::mutex> lock(mutex);
				black = true;
				// Replaces the frame tick set above, so a missing server is tried once a second
				// instead of at the canvas rate.
				next = os_gettime_ns() + 1000000000ull;
				continue;
			}
			for (CaptureImage &image : images)
				image.Release(); // segments belong to the old connection
			std::lock_guard<std::mutex> lock(mutex);
			wholeWanted = true;
		}

		CaptureRect carry;
		bool whole = false;
		{
			std::lock_guard<std::mutex> lock(mutex);
			// An unread ready image is about to be replaced. If it changed the left edge and this
			// grab finds a change only on the right, the texture would miss the left one without
			// the carry.
			if (fresh)
				carry = images[readyIndex].Part();
			whole = wholeWanted;
			// Cleared before the grab, so a request made by Tick while the grab runs survives for
			// the next round.
			wholeWanted = false;
		}
		long long before = ThreadCpuNs();
		GrabResult result = Grab(*x, images[writeIndex], carry, whole);
		cpuNs += ThreadCpuNs() - before;
		std::lock_guard<std::mutex> lock(mutex);
		switch (result) {
		case GrabResult::Grabbed:
			++framesGrabbed;
			// The finished image becomes the ready one, and the old ready one is written next. The
			// image at readIndex is not touched, so Tick can upload from it without the lock.
			std::swap(writeIndex, readyIndex);
			fresh = true;
			black = false;
			break;
		case GrabResult::Unchanged:
			// The ready image and its flag stay as they are, so a frame still waiting for Tick is
			// not lost.
			++framesGrabbed;
			break;
		case GrabResult::Failed:
			// The picture that comes back is grabbed whole.
			black = true;
			wholeWanted = true;
			break;
		}
	}
	for (CaptureImage &image : images)
		image.Release();
}

// Graphics thread.
void CaptureSource::Tick()
{
	const CaptureImage *image = nullptr;
	{
		std::lock_guard<std::mutex> lock(mutex);
		showBlack = black;
		if (fresh) {
			std::swap(readyIndex, readIndex);
			fresh = false;
			image = &images[readIndex];
		}
	}
	if (!image || !image->Data())
		return;
	long long before = ThreadCpuNs();
	obs_enter_graphics();
	// A texture cannot change its size, so a picture of another size needs a new one. Otherwise it
	// is kept, because a partial upload relies on the older pixels around it.
	if (texture && (width != image->Width() || height != image->Height())) {
		gs_texture_destroy(texture);
		texture = nullptr;
	}
	bool made = false;
	if (!texture) {
		texture = CreateBgrxTexture(image->Width(), image->Height());
		width = image->Width();
		height = image->Height();
		made = true;
	}
	const CaptureRect &part = image->Part();
	if (texture)
		UploadBgrxRect(texture, part.x, part.y, part.width, part.height, image->Data(),
			       image->Stride());
	obs_leave_graphics();
	uploadNs += ThreadCpuNs() - before;
	// A new texture holds nothing outside the part.
	if (made && (part.x != 0 || part.y != 0 || part.width != width || part.height != height)) {
		std::lock_guard<std::mutex> lock(mutex);
		wholeWanted = true;
	}
}

// Graphics thread.
void CaptureSource::Render()
{
	if (!texture)
		return;
	// Black is drawn over the size of the last texture, which is kept for when the target returns.
	if (showBlack) {
		gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
		vec4 colour;
		vec4_set(&colour, 0.0f, 0.0f, 0.0f, 1.0f);
		gs_effect_set_vec4(gs_effect_get_param_by_name(solid, "color"), &colour);
		while (gs_effect_loop(solid, "Solid"))
			gs_draw_sprite(nullptr, 0, width, height);
		return;
	}
	gs_effect_t *effect = obs_get_base_effect(OBS_EFFECT_OPAQUE);
	gs_effect_set_texture(gs_effect_get_param_by_name(effect, "image"), texture);
	while (gs_effect_loop(effect, "Draw"))
		gs_draw_sprite(texture, 0, width, height);
}
