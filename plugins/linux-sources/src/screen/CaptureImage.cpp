/*
 * Reads a rectangle of an X drawable into memory at four bytes a pixel, through a shared-memory
 * segment when one can be had and over the connection otherwise. Grab asks GrabPart for the whole
 * picture; GrabPart clips the request, gets a large enough buffer and updates the data pointer,
 * size and part only once the pixels have arrived. The segment is kept between grabs and replaced
 * when it is too small or another connection asks.
 */
#include "CaptureImage.h"

#include "XcbConnection.h"

#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

CaptureImage::~CaptureImage()
{
	Release();
}

void CaptureImage::Release()
{
	if (segment && owner)
		xcb_shm_detach(owner, segment);
	if (shmAddress)
		shmdt(shmAddress);
	segment = 0;
	shmAddress = nullptr;
	shmId = -1;
	capacity = 0;
	owner = nullptr;
}

bool CaptureImage::EnsureSegment(XcbConnection &x, size_t size)
{
	// A larger segment is reused as it is: after a 1920x1080 grab (8294400 bytes), a 100x50 part
	// (20000 bytes) needs no new one.
	if (shmAddress && capacity >= size && owner == x.Get())
		return true;
	Release();
	shmId = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
	if (shmId < 0)
		return false;
	void *address = shmat(shmId, nullptr, 0);
	// Linux lets the server attach to a segment already marked for removal while this process
	// holds it, so the failure paths below need no removal of their own.
	shmctl(shmId, IPC_RMID, nullptr); // freed once both sides detach
	if (address == reinterpret_cast<void *>(-1))
		return false;
	shmAddress = static_cast<uint8_t *>(address);
	capacity = size;
	owner = x.Get();
	segment = xcb_generate_id(owner);
	xcb_void_cookie_t cookie = xcb_shm_attach_checked(owner, segment, uint32_t(shmId), 0);
	if (xcb_generic_error_t *error = xcb_request_check(owner, cookie)) {
		free(error);
		// The server refused the attach, so Release must not send a detach for this id.
		segment = 0;
		Release();
		return false;
	}
	return true;
}

void CaptureRect::Unite(const CaptureRect &other)
{
	if (other.Empty())
		return;
	if (Empty()) {
		*this = other;
		return;
	}
	// The far edges are computed before x and y move. {10, 10, 20, 20} with {50, 0, 10, 15} gives
	// right 60 and bottom 30, so the result is {10, 0, 50, 30}.
	const int right = std::max(x + width, other.x + other.width);
	const int bottom = std::max(y + height, other.y + other.height);
	x = std::min(x, other.x);
	y = std::min(y, other.y);
	width = uint16_t(right - x);
	height = uint16_t(bottom - y);
}

CaptureRect CaptureRect::ClippedTo(uint16_t pictureWidth, uint16_t pictureHeight) const
{
	CaptureRect clipped;
	if (x >= pictureWidth || y >= pictureHeight)
		return clipped;
	clipped.x = x;
	clipped.y = y;
	// The test above keeps both differences positive: x 1900 and width 100 in a picture 1920 wide
	// leave 20.
	clipped.width = uint16_t(std::min<int>(width, pictureWidth - x));
	clipped.height = uint16_t(std::min<int>(height, pictureHeight - y));
	return clipped;
}

bool CaptureImage::Grab(XcbConnection &x, xcb_drawable_t drawable, int16_t x0, int16_t y0, uint16_t w,
			uint16_t h)
{
	return GrabPart(x, drawable, x0, y0, w, h, CaptureRect{0, 0, w, h});
}

bool CaptureImage::GrabPart(XcbConnection &x, xcb_drawable_t drawable, int16_t x0, int16_t y0,
			    uint16_t w, uint16_t h, const CaptureRect &wanted)
{
	const CaptureRect rect = wanted.ClippedTo(w, h);
	if (rect.Empty())
		return false;
	const int16_t left = int16_t(x0 + rect.x), top = int16_t(y0 + rect.y);
	size_t size = size_t(rect.width) * rect.height * 4;
	if (x.HasShm() && EnsureSegment(x, size)) {
		xcb_shm_get_image_reply_t *reply = xcb_shm_get_image_reply(
			x.Get(),
			xcb_shm_get_image(x.Get(), drawable, left, top, rect.width, rect.height, ~0u,
					  XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0),
			nullptr);
		bool ok = reply && (reply->depth == 24 || reply->depth == 32) && reply->size >= size;
		free(reply);
		if (!ok)
			return false;
		data = shmAddress;
	} else {
		xcb_get_image_reply_t *reply = xcb_get_image_reply(
			x.Get(),
			xcb_get_image(x.Get(), XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, left, top, rect.width,
				      rect.height, ~0u),
			nullptr);
		bool ok = reply && (reply->depth == 24 || reply->depth == 32) &&
			  size_t(xcb_get_image_data_length(reply)) >= size;
		if (ok) {
			plain.resize(size);
			memcpy(plain.data(), xcb_get_image_data(reply), size);
		}
		free(reply);
		if (!ok)
			return false;
		data = plain.data();
	}
	// These are the full picture's size even when only a part was read, since the texture is sized
	// by them.
	width = w;
	height = h;
	part = rect;
	return true;
}
