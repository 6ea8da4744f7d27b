#pragma once

#include <obs.h>

#include <cstdint>
#include <vector>

// One planar or packed frame in memory that a camera worker fills and hands to libobs,
// with the BT.709 limited-range parameters libobs needs to show it.
class VideoFrameBuffer
{
public:
	// Allocates only when the format or size changes. Even sizes only.
	void Configure(video_format format, uint32_t width, uint32_t height);
	obs_source_frame &Frame() { return frame; }
	uint32_t Width() const { return frame.width; }
	uint32_t Height() const { return frame.height; }

	// Fills [x0, x1) x [y0, y1), rounded to even coordinates, with a colour in 0xRRGGBB.
	void FillRect(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t rgb);

private:
	std::vector<uint8_t> memory;
	obs_source_frame frame = {};
};
