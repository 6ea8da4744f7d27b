/*
 * Keeps one video frame in its own memory and paints rectangles into it. Configure comes first: it
 * lays out the planes in `memory` and sets the pointers and line sizes that FillRect writes
 * through. Sizes and coordinates are kept even because neighbouring pixels share chroma samples.
 */
#include "VideoFrameBuffer.h"

#include <algorithm>
#include <cstring>

namespace
{

struct Yuv {
	uint8_t y, u, v;
};

Yuv ToYuv709(uint32_t rgb)
{
	double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
	double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
	auto clamp = [](double value) { return uint8_t(std::clamp(value + 0.5, 0.0, 255.0)); };
	return {clamp(16.0 + luma * 219.0 / 255.0), clamp(128.0 + (b - luma) / 1.8556 * 224.0 / 255.0),
		clamp(128.0 + (r - luma) / 1.5748 * 224.0 / 255.0)};
}

} // namespace

void VideoFrameBuffer::Configure(video_format format, uint32_t width, uint32_t height)
{
	width &= ~1u;
	height &= ~1u;
	if (frame.format == format && frame.width == width && frame.height == height)
		return;
	// Drops plane pointers of the earlier layout, such as the third one of I420, which NV12 does
	// not set.
	frame = {};
	frame.format = format;
	frame.width = width;
	frame.height = height;
	size_t lumaSize = size_t(width) * height;
	switch (format) {
	case VIDEO_FORMAT_I420:
		memory.assign(lumaSize * 3 / 2, 0);
		frame.data[0] = memory.data();
		frame.data[1] = frame.data[0] + lumaSize;
		frame.data[2] = frame.data[1] + lumaSize / 4;
		frame.linesize[0] = width;
		frame.linesize[1] = frame.linesize[2] = width / 2;
		break;
	case VIDEO_FORMAT_NV12:
		memory.assign(lumaSize * 3 / 2, 0);
		frame.data[0] = memory.data();
		frame.data[1] = frame.data[0] + lumaSize;
		frame.linesize[0] = frame.linesize[1] = width;
		break;
	default: // packed 4:2:2
		frame.format = VIDEO_FORMAT_YUY2;
		memory.assign(lumaSize * 2, 0);
		frame.data[0] = memory.data();
		frame.linesize[0] = width * 2;
		break;
	}
	// Takes frame.format rather than the argument, since the default case above turns other
	// formats into YUY2.
	video_format_get_parameters_for_format(VIDEO_CS_709, VIDEO_RANGE_PARTIAL, frame.format, frame.color_matrix,
					       frame.color_range_min, frame.color_range_max);
	frame.full_range = false;
}

void VideoFrameBuffer::FillRect(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t rgb)
{
	// Both ends round down, so columns 3 to 9 become 2 to 8, and a rectangle less than two pixels
	// wide can vanish.
	x0 = std::min(x0 & ~1u, frame.width);
	x1 = std::min(x1 & ~1u, frame.width);
	y0 = std::min(y0 & ~1u, frame.height);
	y1 = std::min(y1 & ~1u, frame.height);
	if (x0 >= x1 || y0 >= y1)
		return;
	Yuv c = ToYuv709(rgb);
	uint32_t w = x1 - x0;
	switch (frame.format) {
	case VIDEO_FORMAT_I420:
		for (uint32_t y = y0; y < y1; ++y)
			memset(frame.data[0] + size_t(y) * frame.linesize[0] + x0, c.y, w);
		for (uint32_t y = y0 / 2; y < y1 / 2; ++y) {
			memset(frame.data[1] + size_t(y) * frame.linesize[1] + x0 / 2, c.u, w / 2);
			memset(frame.data[2] + size_t(y) * frame.linesize[2] + x0 / 2, c.v, w / 2);
		}
		break;
	case VIDEO_FORMAT_NV12:
		for (uint32_t y = y0; y < y1; ++y)
			memset(frame.data[0] + size_t(y) * frame.linesize[0] + x0, c.y, w);
		for (uint32_t y = y0 / 2; y < y1 / 2; ++y) {
			uint8_t *row = frame.data[1] + size_t(y) * frame.linesize[1];
			// U and V alternate in one plane, a pair for two pixels, so an even x is also the byte
			// offset of its U.
			for (uint32_t x = x0; x < x1; x += 2) {
				row[x] = c.u;
				row[x + 1] = c.v;
			}
		}
		break;
	default:
		for (uint32_t y = y0; y < y1; ++y) {
			uint8_t *row = frame.data[0] + size_t(y) * frame.linesize[0];
			for (uint32_t x = x0; x < x1; x += 2) {
				// Four bytes hold two pixels that share one U and one V.
				uint8_t *pair = row + size_t(x) * 2;
				pair[0] = c.y;
				pair[1] = c.u;
				pair[2] = c.y;
				pair[3] = c.v;
			}
		}
		break;
	}
}
