/*
 * Paints moving colour bars and a six-digit clock into a VideoFrameBuffer. The bars come first,
 * then a black box, then the digits, so later rectangles cover earlier ones. All drawing goes
 * through FillRect, which clips to the frame, and nothing is kept between calls.
 */
#include "TestPattern.h"

#include "VideoFrameBuffer.h"

#include <algorithm>
#include <cstdio>

namespace
{

const uint32_t kBars[] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF, 0x202020};
const uint32_t kBarCount = sizeof(kBars) / sizeof(kBars[0]);

// Segments a..g of each digit, bit 0 = a.
const uint8_t kDigitSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// `digit` must be 0 to 9, as it indexes the table directly. For 1 the mask 0x06 has bits 1 and 2
// set, so only b and c are drawn.
void DrawDigit(VideoFrameBuffer &buffer, uint32_t x, uint32_t y, uint32_t unit, int digit)
{
	uint8_t segments = kDigitSegments[digit];
	uint32_t w = unit * 4, h = unit * 7, t = unit;
	struct Segment {
		uint32_t x0, y0, x1, y1;
	} const rects[7] = {
		{0, 0, w, t},                 // a
		{w - t, 0, w, h / 2 + t / 2}, // b
		{w - t, h / 2, w, h},         // c
		{0, h - t, w, h},             // d
		{0, h / 2, t, h},             // e
		{0, 0, t, h / 2 + t / 2},     // f
		{0, h / 2 - t / 2, w, h / 2 + t / 2}, // g
	};
	for (int i = 0; i < 7; ++i) {
		if (segments & (1 << i))
			buffer.FillRect(x + rects[i].x0, y + rects[i].y0, x + rects[i].x1, y + rects[i].y1, 0xFFFFFF);
	}
}

} // namespace

void DrawTestPattern(VideoFrameBuffer &buffer, uint64_t frameIndex, uint32_t framesPerSecond)
{
	uint32_t width = buffer.Width(), height = buffer.Height();
	if (width < 16 || height < 16)
		return;

	// Clearing the low bit keeps the bars on the even columns FillRect works with.
	uint32_t shift = uint32_t((frameIndex * 8) % width) & ~1u;
	for (uint32_t i = 0; i < kBarCount; ++i) {
		// Adding width first keeps the unsigned sum from dropping below zero. At width 640 and
		// shift 8, bar 0 runs from 632 to 712 and is drawn as 632-640 and 0-72.
		uint32_t start = (i * width / kBarCount + width - shift) % width;
		uint32_t end = start + width / kBarCount;
		buffer.FillRect(start, 0, std::min(end, width), height, kBars[i]);
		if (end > width)
			buffer.FillRect(0, 0, end - width, height, kBars[i]);
	}

	if (framesPerSecond == 0)
		framesPerSecond = 30;
	uint64_t seconds = frameIndex / framesPerSecond;
	char clock[16];
	// At 30 frames a second, frame 2000 is 66 seconds and 20 frames, giving "010620".
	snprintf(clock, sizeof(clock), "%02u%02u%02u", unsigned(seconds / 60 % 100), unsigned(seconds % 60),
		 unsigned(frameIndex % framesPerSecond % 100));

	uint32_t unit = std::max(2u, height / 60);
	uint32_t digitWidth = unit * 4, gap = unit * 2, groupGap = unit * 4;
	uint32_t clockWidth = 6 * digitWidth + 3 * gap + 2 * groupGap;
	uint32_t boxX = (width - std::min(width, clockWidth + unit * 4)) / 2;
	uint32_t boxY = height - unit * 13;
	buffer.FillRect(boxX, boxY, boxX + clockWidth + unit * 4, boxY + unit * 11, 0x000000);
	uint32_t x = boxX + unit * 2;
	for (int i = 0; i < 6; ++i) {
		DrawDigit(buffer, x, boxY + unit * 2, unit, clock[i] - '0');
		x += digitWidth + (i % 2 == 1 ? groupGap : gap);
	}
}
