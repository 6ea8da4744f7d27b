#pragma once

#include <cstdint>
#include <vector>

// An I420 picture for the beauty and conversion tests. `padding` bytes follow each row of
// every plane, so the planes are not back to back as in a media-core frame.
class TestPicture
{
public:
	TestPicture(int width, int height, int padding = 0);

	// Smooth ramps in all three planes: conversions that resample chroma stay within one.
	static TestPicture Gradient(int width, int height, int padding = 0);
	// A skin-toned oval with dark eyes and a mouth on a blue-grey background, with grain
	// of +-12 on every luma sample; the same picture on every run.
	static TestPicture NoisyFace(int width, int height);

	int Width() const { return width; }
	int Height() const { return height; }
	int PlaneWidth(int plane) const { return plane ? (width + 1) / 2 : width; }
	int PlaneHeight(int plane) const { return plane ? (height + 1) / 2 : height; }

	uint8_t *const *Planes() const { return planes; }
	const int *Strides() const { return strides; }
	uint8_t At(int plane, int x, int y) const { return planes[plane][y * strides[plane] + x]; }
	void Set(int plane, int x, int y, uint8_t value)
	{
		planes[plane][y * strides[plane] + x] = value;
	}

	// Y, U and V rows back to back, as the beauty engine takes an I420 frame.
	std::vector<uint8_t> Packed() const;
	static TestPicture FromPacked(const std::vector<uint8_t> &packed, int width, int height);

	TestPicture(const TestPicture &other);
	TestPicture &operator=(const TestPicture &) = delete;

private:
	void PointPlanes();

	int width;
	int height;
	int padding;
	std::vector<uint8_t> bytes;
	uint8_t *planes[3];
	int strides[3];
};

// A region of a picture in luma samples.
struct PictureRegion {
	int left, top, right, bottom;
};

// Mean over the region of the variance of the 5 x 5 luma neighbourhood: grain lowers it
// when smoothed, sharpening raises it.
double LocalLumaVariance(const TestPicture &picture, PictureRegion region);
// Mean of one plane over the region (chroma planes at half the coordinates).
double PlaneMean(const TestPicture &picture, int plane, PictureRegion region);
// The largest difference of any sample of the two pictures.
int LargestDifference(const TestPicture &a, const TestPicture &b);
