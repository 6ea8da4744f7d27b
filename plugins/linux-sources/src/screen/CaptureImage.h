#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

class XcbConnection;

// One captured picture in 32-bit BGRX, kept in a shared-memory segment the X server
// writes into (or in ordinary memory where the server offers no MIT-SHM).
class CaptureImage
{
public:
	CaptureImage() = default;
	~CaptureImage();
	CaptureImage(const CaptureImage &) = delete;
	CaptureImage &operator=(const CaptureImage &) = delete;

	// Capture thread: reads the rectangle of a window or pixmap. False when the drawable
	// is gone, not viewable, or not of a 24/32-bit depth.
	bool Grab(XcbConnection &x, xcb_drawable_t drawable, int16_t x0, int16_t y0, uint16_t width, uint16_t height);
	void Release();

	const uint8_t *Data() const { return data; }
	uint32_t Width() const { return width; }
	uint32_t Height() const { return height; }
	uint32_t Stride() const { return width * 4; }

private:
	bool EnsureSegment(XcbConnection &x, size_t size);

	xcb_connection_t *owner = nullptr;
	uint32_t segment = 0;
	int shmId = -1;
	uint8_t *shmAddress = nullptr;
	size_t capacity = 0;
	std::vector<uint8_t> plain;
	const uint8_t *data = nullptr;
	uint32_t width = 0;
	uint32_t height = 0;
};
