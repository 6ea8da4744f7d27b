// The places of the room's users in the CDN mix, and which mix a stage view layout asks
// for.

#include <RtcMixLayout.h>

#include <gtest/gtest.h>

namespace
{

struct Place {
	int left, top, width, height, zOrder;
};

void ExpectPlaces(const std::vector<MixRect> &rects, const std::vector<Place> &expected)
{
	ASSERT_EQ(rects.size(), expected.size());
	for (size_t i = 0; i < rects.size(); ++i) {
		SCOPED_TRACE(i);
		EXPECT_EQ(rects[i].left, expected[i].left);
		EXPECT_EQ(rects[i].top, expected[i].top);
		EXPECT_EQ(rects[i].Width(), expected[i].width);
		EXPECT_EQ(rects[i].Height(), expected[i].height);
		EXPECT_EQ(rects[i].zOrder, expected[i].zOrder);
	}
}

TEST(MixLayout, GridCentresAnIncompleteLastRow)
{
	// 3 columns of 426.67 x 240, two rows, 120 above and below.
	ExpectPlaces(MixLayoutRects(1, 5, 1280, 720), {{0, 120, 426, 240, 0},
						       {426, 120, 427, 240, 0},
						       {853, 120, 427, 240, 0},
						       {213, 360, 427, 240, 0},
						       {640, 360, 426, 240, 0}});
	ExpectPlaces(MixLayoutRects(1, 1, 1280, 720), {{0, 0, 1280, 720, 0}});
	// Four users fill a 2 x 2 grid without an offset.
	auto four = MixLayoutRects(1, 4, 1280, 720);
	EXPECT_EQ(four[2].left, 0);
	EXPECT_EQ(four[3].left, 640);
}

TEST(MixLayout, MainOnlyKeepsTheOthersAtOnePixel)
{
	ExpectPlaces(MixLayoutRects(0, 3, 640, 360),
		     {{0, 0, 640, 360, 0}, {0, 0, 1, 1, 0}, {0, 0, 1, 1, 0}});
}

TEST(MixLayout, MainWithAStripOrTwo)
{
	// Up to seven users: the main view fills the canvas, one strip of sixths over it.
	auto three = MixLayoutRects(2, 3, 1280, 720);
	ExpectPlaces(three, {{0, 0, 1280, 720, 0}, {0, 600, 213, 120, 1}, {213, 600, 213, 120, 1}});
	// Eight users: two strip rows under a main view made smaller to keep its shape.
	auto eight = MixLayoutRects(2, 8, 1280, 720);
	EXPECT_EQ(eight[0].Height(), 480);
	EXPECT_EQ(eight[0].Width(), 853);
	EXPECT_EQ(eight[0].left, 213);
	EXPECT_EQ(eight[7].top, 600);
	EXPECT_EQ(eight[6].top, 480);
	// From fourteen users on, eight tiles a row.
	EXPECT_EQ(MixLayoutRects(2, 14, 1280, 720)[1].Width(), 160);
}

TEST(MixLayout, UnknownModesAndEmptyCanvasesPlaceNobody)
{
	EXPECT_TRUE(MixLayoutRects(3, 2, 1280, 720).empty());
	EXPECT_TRUE(MixLayoutRects(-1, 2, 1280, 720).empty());
	EXPECT_TRUE(MixLayoutRects(1, 0, 1280, 720).empty());
	EXPECT_TRUE(MixLayoutRects(1, 2, 0, 720).empty());
}

TEST(MixLayout, StageViewLayoutsMapToTheMixesThatShowThem)
{
	// The stage view's ids are not the mix's numbers: strip 0 is the mix's 2, grid 2 its 1.
	EXPECT_EQ(MixModeOfStageView(0), MixLayoutMode::MainWithStrip);
	EXPECT_EQ(MixModeOfStageView(2), MixLayoutMode::Grid);
	EXPECT_EQ(MixModeOfStageView(1), MixLayoutMode::MainOnly);
	EXPECT_EQ(int(MixLayoutMode::MainOnly), 0);
	EXPECT_EQ(int(MixLayoutMode::Grid), 1);
	EXPECT_EQ(int(MixLayoutMode::MainWithStrip), 2);
}

} // namespace
