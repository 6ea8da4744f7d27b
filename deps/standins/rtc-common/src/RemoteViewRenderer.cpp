/*
 * Callers on any thread edit a table of views keyed by window, and one render thread turns it into
 * pictures. Each pass copies the table under the mutex, then paints and talks to the X server
 * without it, and finally takes the lock again to write the frame counts back. The X connection,
 * the graphics contexts and the pixel buffers belong to the render thread alone, so the public
 * methods never touch them. Shutdown is final: a later Start does nothing.
 */
#include "RemoteViewRenderer.h"

#include "GlyphPainter.h"
#include "RemotePicture.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <pthread.h>

namespace
{

// Start-to-start time of two frames, so at most 12.5 frames a second.
constexpr auto framePeriod = std::chrono::milliseconds(80);

// What the render thread keeps of each window between frames.
struct Surface {
	xcb_gcontext_t gc = 0;
	std::vector<uint32_t> pixels;
};

bool Supports32BitPixels(const xcb_setup_t *setup, uint8_t depth)
{
	// The pixels go out as they lie in memory, without swapping, so a server that expects the
	// other byte order is turned down.
	if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
		return false;
	xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(setup);
	for (; it.rem; xcb_format_next(&it))
		if (it.data->depth == depth)
			return it.data->bits_per_pixel == 32;
	return false;
}

// Puts the picture in bands that fit the server's request size.
void PutPicture(xcb_connection_t *conn, xcb_window_t window, const Surface &surface, int width,
		int height, uint8_t depth)
{
	// The limit is counted in units of four bytes, and 64 bytes are left for the request's header.
	// With a limit of 65535 units, a picture 1920 wide has 7680 bytes a row and goes out 34 rows
	// at a time.
	size_t maxBytes = size_t(xcb_get_maximum_request_length(conn)) * 4 - 64;
	int rowsPerRequest = std::max<int>(1, int(maxBytes / (size_t(width) * 4)));
	for (int y = 0; y < height; y += rowsPerRequest) {
		int rows = std::min(rowsPerRequest, height - y);
		xcb_put_image(conn, XCB_IMAGE_FORMAT_Z_PIXMAP, window, surface.gc, uint16_t(width),
			      uint16_t(rows), 0, int16_t(y), 0, depth, uint32_t(width) * rows * 4,
			      reinterpret_cast<const uint8_t *>(surface.pixels.data() +
								size_t(y) * width));
	}
}

} // namespace

void RemoteViewRenderer::Start(int64_t window, const std::string &userId, int mediaType, bool live)
{
	std::lock_guard<std::mutex> lock(mutex);
	if (stopping)
		return;
	View &view = views[window];
	view.userId = userId;
	view.mediaType = mediaType;
	view.live = live;
	view.started = std::chrono::steady_clock::now();
	// Started under the lock, so two first calls cannot both create the thread. Run waits at its
	// own lock until this call returns.
	if (!thread.joinable())
		thread = std::thread(&RemoteViewRenderer::Run, this);
	wake.notify_all();
}

void RemoteViewRenderer::Stop(int64_t window)
{
	std::lock_guard<std::mutex> lock(mutex);
	// Only the entry goes here. The window's graphics context is freed by Run on its next pass, on
	// the thread that owns the connection.
	views.erase(window);
}

void RemoteViewRenderer::SetStreamLive(const std::string &userId, int mediaType, bool live)
{
	std::lock_guard<std::mutex> lock(mutex);
	for (auto &entry : views)
		if (entry.second.userId == userId && entry.second.mediaType == mediaType)
			entry.second.live = live;
}

void RemoteViewRenderer::SetUserGone(const std::string &userId)
{
	std::lock_guard<std::mutex> lock(mutex);
	for (auto &entry : views)
		if (entry.second.userId == userId)
			entry.second.live = false;
	// A user who comes back starts unmuted.
	videoMuted.erase(userId);
}

void RemoteViewRenderer::SetAllStreamsGone()
{
	std::lock_guard<std::mutex> lock(mutex);
	for (auto &entry : views)
		entry.second.live = false;
}

void RemoteViewRenderer::SetVideoMuted(const std::string &userId, bool muted)
{
	std::lock_guard<std::mutex> lock(mutex);
	if (muted)
		videoMuted.insert(userId);
	else
		videoMuted.erase(userId);
}

void RemoteViewRenderer::SetAllVideoMuted(bool muted)
{
	std::lock_guard<std::mutex> lock(mutex);
	// Kept apart from the per-user set, so that lifting it brings back each user's own mute state.
	allVideoMuted = muted;
}

std::vector<RtcStandin::RemoteView> RemoteViewRenderer::Views()
{
	std::lock_guard<std::mutex> lock(mutex);
	std::vector<RtcStandin::RemoteView> result;
	for (auto &entry : views)
		result.push_back({entry.first, entry.second.userId, entry.second.mediaType,
				  entry.second.frames});
	return result;
}

void RemoteViewRenderer::Shutdown()
{
	{
		// The lock must be released before the join: Run needs the mutex to see stopping, and
		// joining while holding it would deadlock.
		std::lock_guard<std::mutex> lock(mutex);
		stopping = true;
		views.clear();
		wake.notify_all();
	}
	// A second call, such as the destructor's after an explicit Shutdown, finds nothing to join.
	if (thread.joinable())
		thread.join();
}

// On the render thread.
void RemoteViewRenderer::Run()
{
	pthread_setname_np(pthread_self(), "rtc-render");
	xcb_connection_t *conn = xcb_connect(nullptr, nullptr);
	if (xcb_connection_has_error(conn)) {
		// xcb_connect returns an object even when it fails, and that object still has to be
		// released.
		xcb_disconnect(conn);
		return; // no X display: nothing can be shown, the views stay at zero frames
	}
	GlyphPainter glyphs;
	std::map<int64_t, Surface> surfaces;

	std::unique_lock<std::mutex> lock(mutex);
	while (!stopping) {
		// Forget the surfaces of views that were stopped.
		for (auto it = surfaces.begin(); it != surfaces.end();) {
			if (views.count(it->first)) {
				++it;
				continue;
			}
			xcb_free_gc(conn, it->second.gc);
			it = surfaces.erase(it);
		}
		// Working on copies keeps slow server round trips and painting from blocking callers, who
		// may be on a media or UI thread. A change made meanwhile shows in the next frame.
		std::map<int64_t, View> snapshot = views;
		std::set<std::string> muted = videoMuted;
		const bool allMuted = allVideoMuted;
		lock.unlock();

		auto now = std::chrono::steady_clock::now();
		for (auto &entry : snapshot) {
			xcb_window_t window = xcb_window_t(entry.first);
			// Asked anew for every frame, so the picture follows a resized window. The call waits
			// for the server's answer, and the reply is ours to free.
			xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(
			    conn, xcb_get_geometry(conn, window), nullptr);
			if (!geometry)
				continue; // the window is gone; its owner will stop the view
			int width = geometry->width, height = geometry->height;
			uint8_t depth = geometry->depth;
			free(geometry);
			if (width < 2 || height < 2 ||
			    !Supports32BitPixels(xcb_get_setup(conn), depth))
				continue;

			Surface &surface = surfaces[entry.first];
			// Zero marks a surface that was just created by the lookup above; its context is then
			// reused for later frames.
			if (!surface.gc) {
				surface.gc = xcb_generate_id(conn);
				xcb_create_gc(conn, surface.gc, window, 0, nullptr);
			}
			surface.pixels.resize(size_t(width) * height);
			RemotePictureState picture;
			picture.userId = entry.second.userId;
			picture.mediaType = entry.second.mediaType;
			picture.live = entry.second.live;
			picture.videoMuted = allMuted || muted.count(entry.second.userId) > 0;
			picture.seconds =
			    std::chrono::duration<double>(now - entry.second.started).count();
			PaintRemotePicture(surface.pixels.data(), width, height, picture, glyphs);
			PutPicture(conn, window, surface, width, height, depth);
			entry.second.frames++;
		}
		// Requests are only buffered until here; without the flush the frame could stay in the
		// client.
		xcb_flush(conn);
		// Errors about windows that went away meanwhile: read and dropped.
		while (xcb_generic_event_t *event = xcb_poll_for_event(conn))
			free(event);

		lock.lock();
		// The view may have been stopped or given to another user while the lock was free. The
		// count is then discarded, neither reviving the entry nor crediting the wrong user.
		for (auto &entry : snapshot) {
			auto view = views.find(entry.first);
			if (view != views.end() && view->second.userId == entry.second.userId)
				view->second.frames = entry.second.frames;
		}
		// Measured from the start of the frame: after 30 ms of painting it sleeps 50, and after
		// more than 80 it goes on at once. The predicate lets only a shutdown cut the wait short.
		wake.wait_until(lock, now + framePeriod, [this] { return stopping; });
	}
	lock.unlock();
	for (auto &entry : surfaces)
		xcb_free_gc(conn, entry.second.gc);
	xcb_disconnect(conn);
}
