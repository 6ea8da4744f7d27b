/*
 * Makes I420 pictures for the tests and measures them. The three planes lie one after the other in
 * a single block of bytes, each row followed by the chosen padding, and the plane pointers lead
 * into that block. They must be set again whenever a picture gets a block of its own, which is why
 * both constructors end with PointPlanes(). The measuring functions read through At() and walk
 * visible samples only, so padding does not affect their results.
 */
#include "TestPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

TestPicture::TestPicture(int widthIn, int heightIn, int paddingIn)
    : width(widthIn), height(heightIn), padding(paddingIn)
{
	size_t size = 0;
	for (int plane = 0; plane < 3; ++plane) {
		// The padding is added to the chroma rows at full size, not halved: 32 x 8 with padding 4
		// has strides 36, 20 and 20, which makes 36 * 8 + 2 * 20 * 4 = 448 bytes.
		strides[plane] = PlaneWidth(plane) + padding;
		size += size_t(strides[plane]) * PlaneHeight(plane);
	}
	bytes.assign(size, 0);
	PointPlanes();
}

TestPicture::TestPicture(const TestPicture &other)
    : width(other.width), height(other.height), padding(other.padding), bytes(other.bytes)
{
	std::memcpy(strides, other.strides, sizeof(strides));
	// The copied bytes lie at a new address; pointers taken over from the other picture would
	// dangle once it is gone.
	PointPlanes();
}

// Needs the strides and the full size of bytes to be in place already.
void TestPicture::PointPlanes()
{
	uint8_t *at = bytes.data();
	for (int plane = 0; plane < 3; ++plane) {
		planes[plane] = at;
		at += size_t(strides[plane]) * PlaneHeight(plane);
	}
}

TestPicture TestPicture::Gradient(int width, int height, int padding)
{
	TestPicture picture(width, height, padding);
	for (int plane = 0; plane < 3; ++plane) {
		for (int y = 0; y < picture.PlaneHeight(plane); ++y) {
			for (int x = 0; x < picture.PlaneWidth(plane); ++x) {
				// Luma stays between 40 and 196 and chroma between 90 and 188, so the cast loses
				// nothing. The factor plane gives Cr twice the vertical slope of Cb, which makes
				// swapped chroma planes visible.
				const int value =
				    plane == 0 ? 40 + (x * 150) / width + y % 8
					       : 90 + (x * 60) / picture.PlaneWidth(plane) +
						     (y * plane * 20) / picture.PlaneHeight(plane);
				picture.Set(plane, x, y, uint8_t(value));
			}
		}
	}
	return picture;
}

TestPicture TestPicture::NoisyFace(int width, int height)
{
	TestPicture picture(width, height);
	uint32_t seed = 12345;
	// The generator wraps around at 32 bits by design. Its top byte is used because the low bits
	// of such a generator repeat quickly; the result runs from -12 to 12.
	auto grain = [&seed] {
		seed = seed * 1664525u + 1013904223u;
		return int((seed >> 24) % 25) - 12;
	};
	const double cx = width / 2.0, cy = height / 2.0;
	const double rx = width * 0.3, ry = height * 0.4;
	// True within or on the edge of an ellipse with centre (ox, oy) and half axes ax and ay.
	auto inside = [](double x, double y, double ox, double oy, double ax, double ay) {
		const double dx = (x - ox) / ax, dy = (y - oy) / ay;
		return dx * dx + dy * dy <= 1.0;
	};
	for (int y = 0; y < height; ++y) {
		for (int x = 0; x < width; ++x) {
			int luma = 70; // background
			if (inside(x, y, cx, cy, rx, ry)) {
				luma = 170;
				const bool eye = inside(x, y, cx - rx * 0.4, cy - ry * 0.3,
							rx * 0.15, ry * 0.08) ||
						 inside(x, y, cx + rx * 0.4, cy - ry * 0.3,
							rx * 0.15, ry * 0.08);
				if (eye || inside(x, y, cx, cy + ry * 0.5, rx * 0.35, ry * 0.06))
					luma = 50;
			}
			// One grain is drawn per pixel in row order, so the noise at a given place depends on
			// the picture's width.
			picture.Set(0, x, y, uint8_t(std::clamp(luma + grain(), 16, 235)));
		}
	}
	for (int y = 0; y < picture.PlaneHeight(1); ++y) {
		for (int x = 0; x < picture.PlaneWidth(1); ++x) {
			// Chroma positions are doubled, so that the skin colour follows the same ellipse as
			// the luma.
			const bool skin = inside(2 * x, 2 * y, cx, cy, rx, ry);
			picture.Set(1, x, y, skin ? 106 : 150); // Cb
			picture.Set(2, x, y, skin ? 153 : 120); // Cr
		}
	}
	return picture;
}

// Gives Y, Cb and Cr one after the other without row padding, as the render calls take I420.
std::vector<uint8_t> TestPicture::Packed() const
{
	std::vector<uint8_t> packed;
	for (int plane = 0; plane < 3; ++plane) {
		for (int y = 0; y < PlaneHeight(plane); ++y) {
			const uint8_t *row = planes[plane] + size_t(y) * strides[plane];
			packed.insert(packed.end(), row, row + PlaneWidth(plane));
		}
	}
	return packed;
}

TestPicture TestPicture::FromPacked(const std::vector<uint8_t> &packed, int width, int height)
{
	TestPicture picture(width, height);
	// One copy fills all three planes only because the rows here have no padding. Short input
	// leaves the rest at 0, and surplus input is ignored.
	std::memcpy(picture.bytes.data(), packed.data(),
		    std::min(packed.size(), picture.bytes.size()));
	return picture;
}

// Averages the variance of the 5 x 5 window around each pixel. Slow shading hardly counts, as each
// window has its own mean; the face's grain alone gives about 50. The margin of 2 keeps the
// windows inside the region, and a region too small for one window gives 0.
double LocalLumaVariance(const TestPicture &picture, PictureRegion region)
{
	double total = 0.0;
	int count = 0;
	for (int y = region.top + 2; y < region.bottom - 2; ++y) {
		for (int x = region.left + 2; x < region.right - 2; ++x) {
			double sum = 0.0, squares = 0.0;
			for (int dy = -2; dy <= 2; ++dy) {
				for (int dx = -2; dx <= 2; ++dx) {
					const double value = picture.At(0, x + dx, y + dy);
					sum += value;
					squares += value * value;
				}
			}
			const double mean = sum / 25.0;
			total += squares / 25.0 - mean * mean;
			++count;
		}
	}
	return count ? total / count : 0.0;
}

double PlaneMean(const TestPicture &picture, int plane, PictureRegion region)
{
	// Regions are given in luma pixels, so chroma planes use half of each edge, rounded down: 88
	// to 145 becomes 44 to 72.
	const int scale = plane ? 2 : 1;
	double sum = 0.0;
	int count = 0;
	for (int y = region.top / scale; y < region.bottom / scale; ++y) {
		for (int x = region.left / scale; x < region.right / scale; ++x) {
			sum += picture.At(plane, x, y);
			++count;
		}
	}
	return count ? sum / count : 0.0;
}

// Walks the size of a, so b must have the same dimensions; the paddings may differ.
int LargestDifference(const TestPicture &a, const TestPicture &b)
{
	int largest = 0;
	for (int plane = 0; plane < 3; ++plane) {
		for (int y = 0; y < a.PlaneHeight(plane); ++y) {
			for (int x = 0; x < a.PlaneWidth(plane); ++x)
				largest = std::max(largest,
						   std::abs(a.At(plane, x, y) - b.At(plane, x, y)));
		}
	}
	return largest;
}
