// What reaches the SDK of the canvas: all three I420 planes of the picture at the asked size,
// whatever padding libobs 29 puts between them.

#include "ZephyrTestSupport.h"

#include "ObsTestRuntime.h"

#include <algorithm>

namespace
{

struct PictureSize {
	int width, height;
};

class ZephyrLinkPicture : public ZephyrLinkFixture, public testing::WithParamInterface<PictureSize>
{
};

// min and max of a plane
std::pair<int, int> Range(const std::vector<uint8_t> &frame, size_t offset, size_t size)
{
	// The range must lie inside the frame and must not be empty, since both iterators are
	// dereferenced. The caller asserts the frame's length before it gets here.
	auto minmax = std::minmax_element(frame.begin() + offset, frame.begin() + offset + size);
	return {*minmax.first, *minmax.second};
}

TEST_P(ZephyrLinkPicture, EveryPlaneCarriesTheCanvasColour)
{
	const PictureSize size = GetParam();
	CanvasFrame canvasFrame = CaptureCanvas();
	ASSERT_FALSE(canvasFrame.Empty());
	// The middle pixel stands for the whole picture, so the test needs a canvas of one colour.
	const uint8_t *rgba = canvasFrame.Pixel(canvasFrame.width / 2, canvasFrame.height / 2);
	int y, u, v;
	RgbToYuv709(rgba[0], rgba[1], rgba[2], &y, &u, &v);

	// A listener gets its frames from the join on, so no push has to run first.
	ASSERT_TRUE(Create({{RtcOutput::Key::UserType, "student"}}));
	ASSERT_TRUE(Start(size.width, size.height));
	ASSERT_TRUE(WaitUntil([] { return UCloudRtcProbe::Video().frames >= 3; }));
	int width = 0, height = 0;
	std::vector<uint8_t> frame = UCloudRtcProbe::LastVideoFrame(&width, &height);
	ASSERT_EQ(width, size.width);
	ASSERT_EQ(height, size.height);
	const size_t luma = size_t(width) * height;
	// Half sizes round up, as I420 needs for odd sizes. For 854x480 the luma is 409920 bytes and
	// each chroma plane 427 * 240 = 102480, together 614880.
	const size_t chroma = size_t((width + 1) / 2) * ((height + 1) / 2);
	ASSERT_EQ(frame.size(), luma + 2 * chroma);

	// Both ends of a plane's range must be near the colour. One padding byte copied along, or a
	// plane read from the wrong offset, moves the minimum or maximum even where an average would
	// hide it.
	const std::pair<int, int> planes[] = {Range(frame, 0, luma), Range(frame, luma, chroma),
					      Range(frame, luma + chroma, chroma)};
	const int expected[] = {y, u, v};
	const char *names[] = {"Y", "U", "V"};
	for (int p = 0; p < 3; ++p) {
		EXPECT_NEAR(planes[p].first, expected[p], 3) << names[p] << " plane minimum";
		EXPECT_NEAR(planes[p].second, expected[p], 3) << names[p] << " plane maximum";
	}
}

// 854 gives chroma rows of 427 bytes, an odd width that cannot fill an aligned row, so padding
// copied as picture would show.
INSTANTIATE_TEST_SUITE_P(Sizes, ZephyrLinkPicture,
			 testing::Values(PictureSize{640, 360}, PictureSize{854, 480},
					 PictureSize{720, 540}));

} // namespace
