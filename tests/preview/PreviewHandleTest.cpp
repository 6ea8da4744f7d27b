#include "BasicPreview.h"
#include "PreviewFixture.h"

#include <cmath>

namespace
{

using PreviewHandleTest = PreviewFixture;

vec2 Bounds(obs_sceneitem_t *item)
{
	vec2 bounds;
	obs_sceneitem_get_bounds(item, &bounds);
	return bounds;
}

obs_sceneitem_crop Crop(obs_sceneitem_t *item)
{
	obs_sceneitem_crop crop;
	obs_sceneitem_get_crop(item, &crop);
	return crop;
}

void SetScale(obs_sceneitem_t *item, float x, float y)
{
	vec2 scale;
	vec2_set(&scale, x, y);
	obs_sceneitem_set_scale(item, &scale);
}

void SetBounds(obs_sceneitem_t *item, float x, float y)
{
	vec2 bounds;
	vec2_set(&bounds, x, y);
	obs_sceneitem_set_bounds_type(item, OBS_BOUNDS_STRETCH);
	obs_sceneitem_set_bounds(item, &bounds);
}

// A 200 x 100 item at (400, 300), selected: its bottom-right handle at (600, 400).
class PreviewResizeTest : public PreviewHandleTest
{
protected:
	void SetUp() override
	{
		PreviewHandleTest::SetUp();
		item = AddSolid("Item", 400, 300, 200, 100);
		obs_sceneitem_select(item, true);
	}

	obs_sceneitem_t *item = nullptr;
};

TEST_F(PreviewResizeTest, ACornerDragKeepsTheAspectRatioAndShiftFreesIt)
{
	Drag(600, 400, 700, 420);
	EXPECT_EQ(Scale(item).x, 1.5f);
	EXPECT_EQ(Scale(item).y, 1.5f);
	EXPECT_EQ(Pos(item).x, 400.0f);
	EXPECT_EQ(Pos(item).y, 300.0f);

	SetScale(item, 1, 1);
	Drag(600, 400, 700, 420, Qt::ShiftModifier);
	EXPECT_EQ(Scale(item).x, 1.5f);
	EXPECT_EQ(Scale(item).y, 1.2f);
}

TEST_F(PreviewResizeTest, TheLeftHandlePastTheRightEdgeMirrorsTheItem)
{
	Drag(400, 350, 700, 350);
	EXPECT_EQ(Scale(item).x, -0.5f);
	EXPECT_EQ(Scale(item).y, 0.5f);
	EXPECT_EQ(Pos(item).x, 700.0f);
}

TEST_F(PreviewResizeTest, ABoundedItemKeepsPositiveBoundsWithItsEdgesSwapped)
{
	SetBounds(item, 200, 100);
	Drag(400, 350, 700, 350);
	EXPECT_EQ(Bounds(item).x, 100.0f);
	EXPECT_EQ(Bounds(item).y, 100.0f);
	EXPECT_EQ(Pos(item).x, 600.0f);
	EXPECT_EQ(Scale(item).x, 1.0f);
}

TEST_F(PreviewResizeTest, AResizeSnapsToTheCanvasEdgeUnlessCtrlIsHeld)
{
	// The right edge dragged to 1905, 15 units from the canvas's edge.
	Drag(600, 350, 1905, 350, Qt::ShiftModifier);
	EXPECT_EQ(Scale(item).x, 7.6f);
	SetScale(item, 1, 1);
	Drag(600, 350, 1905, 350, Qt::ShiftModifier | Qt::ControlModifier);
	EXPECT_EQ(Scale(item).x, 7.525f);
}

TEST_F(PreviewResizeTest, ARotatedItemResizesAlongItsOwnAxes)
{
	// Turned a quarter about its top-left corner: its right handle now lies below it.
	obs_sceneitem_set_rot(item, 90.0f);
	Drag(350, 500, 350, 600, Qt::ShiftModifier);
	EXPECT_NEAR(Scale(item).x, 1.5f, 1e-5);
	EXPECT_NEAR(Scale(item).y, 1.0f, 1e-5);
	EXPECT_EQ(Pos(item).x, 400.0f);
	EXPECT_EQ(Pos(item).y, 300.0f);
}

TEST_F(PreviewResizeTest, TheHigherSelectedItemsHandleWinsEvenWhenTheLowerIsNearer)
{
	obs_sceneitem_t *higher = AddSolid("Higher", 605, 405, 100, 100);
	obs_sceneitem_select(higher, true);
	// The press is within reach (12 units) of the lower item's bottom-right corner at
	// (600, 400) and of the higher item's top-left corner at (605, 405), nearer the first.
	Drag(601, 401, 651, 451, Qt::ShiftModifier);
	EXPECT_EQ(Scale(item).x, 1.0f);
	EXPECT_EQ(Pos(higher).x, 651.0f);
	EXPECT_EQ(Pos(higher).y, 451.0f);
}

// A 200 x 100 source at scale 2 (400 x 200 on the canvas) at (400, 300), selected.
class PreviewCropTest : public PreviewHandleTest
{
protected:
	void SetUp() override
	{
		PreviewHandleTest::SetUp();
		item = AddSolid("Cropped", 400, 300, 200, 100);
		SetScale(item, 2, 2);
		obs_sceneitem_select(item, true);
	}

	obs_sceneitem_t *item = nullptr;
};

TEST_F(PreviewCropTest, AltOnTheLeftHandleCropsAndStopsTwoSourcePixelsShortOfTheRightEdge)
{
	Drag(400, 400, 500, 400, Qt::AltModifier);
	EXPECT_EQ(Crop(item).left, 50);
	EXPECT_EQ(Pos(item).x, 500.0f);

	// The crop starts again from the one at the grab, dragged far past the right edge.
	Drag(500, 400, 1500, 400, Qt::AltModifier);
	EXPECT_EQ(Crop(item).left, 198);
	EXPECT_EQ(Crop(item).right, 0);
	EXPECT_EQ(obs_source_get_width(obs_sceneitem_get_source(item)) - Crop(item).left, 2u);
	EXPECT_EQ(Scale(item).x, 2.0f);
}

TEST_F(PreviewCropTest, CroppingAMirroredItemClampsTheOtherWay)
{
	// Mirrored about its top-left corner: drawn over x 0..400 leftward, 0 at its right.
	SetScale(item, -2, 2);
	vec2 at;
	vec2_set(&at, 800, 300);
	obs_sceneitem_set_pos(item, &at);
	// Its left handle (unit x 0) lies at canvas x 800; dragged leftward past x 400.
	Drag(800, 400, 100, 400, Qt::AltModifier);
	EXPECT_EQ(Crop(item).left, 198);
	EXPECT_EQ(Crop(item).right, 0);
}

TEST_F(PreviewCropTest, CroppingABoundedItemNeverMovesIt)
{
	SetBounds(item, 400, 200);
	SetScale(item, 1, 1);
	const vec2 before = Pos(item);
	Drag(400, 400, 500, 400, Qt::AltModifier);
	EXPECT_EQ(Crop(item).left, 100);
	EXPECT_EQ(Pos(item).x, before.x);
	EXPECT_EQ(Pos(item).y, before.y);
}

} // namespace
