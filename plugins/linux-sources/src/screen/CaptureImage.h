#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

class XcbConnection;

// A rectangle of a captured picture, in the picture's own coordinates.
struct CaptureRect {
	uint16_t x = 0, y = 0, width = 0, height = 0;

	bool Empty() const { return width == 0 || height == 0; }
	// The smallest rectangle holding both.
	void Unite(const CaptureRect &other);
	// The part of this rectangle inside a picture of that size.
	CaptureRect ClippedTo(uint16_t pictureWidth, uint16_t pictureHeight) const;
};

// One captured picture in 32-bit BGRX, or a part of it (the part's rows back to back),
// kept in a shared-memory segment the X server writes into (or in ordinary memory where
// the server offers no MIT-SHM).
class CaptureImage
{
public:
	CaptureImage() = default;
	~CaptureImage();
	CaptureImage(const CaptureImage &) = delete;
	CaptureImage &operator=(const CaptureImage &) = delete;

	// Capture thread: reads the picture of width x height at x0, y0 of the drawable (a
	// window or a pixmap), or only `part` of it. False when the drawable is gone, not
	// viewable, or not of a 24/32-bit depth.
	bool Grab(XcbConnection &x, xcb_drawable_t drawable, int16_t x0, int16_t y0, uint16_t width,
		  uint16_t height);
	bool GrabPart(XcbConnection &x, xcb_drawable_t drawable, int16_t x0, int16_t y0, uint16_t width,
		      uint16_t height, const CaptureRect &part);
	void Release();

	// The part's pixels, `Stride()` bytes a row.
	const uint8_t *Data() const { return data; }
	uint32_t Width() const { return width; }
	uint32_t Height() const { return height; }
	const CaptureRect &Part() const { return part; }
	uint32_t Stride() const { return uint32_t(part.width) * 4; }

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
	CaptureRect part;
};
