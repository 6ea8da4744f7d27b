// Interaction mode against the scene's real drawing filter: the preview's mouse draws on the
// scene, as the drawing tools use it.
#include "BasicPreview.h"
#include "ObsTestRuntime.h"
#include "PreviewFixture.h"

#include "linux-sources/SceneDrawing.h"

#include <cstring>

namespace
{

class PreviewDrawingTest : public PreviewFixture
{
protected:
	void SetUp() override
	{
		PreviewFixture::SetUp();
		scene = obs_get_output_source(0);
	}
	void TearDown() override
	{
		obs_mouse_event event = {};
		SendSceneMouseClick(scene, &event, SceneDrawClear, false, 0);
		PreviewFixture::TearDown();
	}

	static bool HasDrawFilter(obs_source_t *source)
	{
		bool found = false;
		obs_source_enum_filters(
		    source,
		    [](obs_source_t *, obs_source_t *filter, void *param) {
			    if (std::strcmp(obs_source_get_id(filter), kSceneDrawFilterId) == 0)
				    *static_cast<bool *>(param) = true;
		    },
		    &found);
		return found;
	}

	// A whiteboard that draws with the red pen.
	obs_sceneitem_t *AddRedPenWhiteboard()
	{
		OBSDataAutoRelease settings = obs_data_create();
		obs_data_set_int(settings, "doc_type", 0);
		obs_data_set_int(settings, "shape", 1);
		obs_data_set_int(settings, "color", 0x0000FF);
		return AddItem("document_source", "Whiteboard", settings);
	}

	// Some pixel of the column at x within 3 units of y is the pen's red.
	static bool RedNear(const CanvasFrame &frame, uint32_t x, uint32_t y)
	{
		for (uint32_t row = y - 3; row <= y + 3; ++row) {
			const uint8_t *p = frame.Pixel(x, row);
			if (p[0] > 200 && p[1] < 60 && p[2] < 60)
				return true;
		}
		return false;
	}

	OBSSourceAutoRelease scene;
};

TEST_F(PreviewDrawingTest, ADragInInteractionModeDrawsOnTheScene)
{
	ASSERT_TRUE(HasDrawFilter(scene)) << "the engine's scene has no drawing filter";
	Preview()->SetInteractive(true);
	Press(200.4f, 300.4f);
	Move(600.0f, 300.0f);
	Move(1000.6f, 300.0f);
	Release(1000.6f, 300.0f);

	CanvasFrame frame = CaptureFreshCanvas();
	ASSERT_FALSE(frame.Empty());
	EXPECT_TRUE(RedNear(frame, 400, 300));
	EXPECT_TRUE(RedNear(frame, 800, 300));
	EXPECT_FALSE(RedNear(frame, 1200, 300)) << "the stroke ends where the pointer was let go";
	EXPECT_FALSE(RedNear(frame, 400, 600));
}

// Without a held button the pointer draws nothing, and edit mode sends the scene nothing.
TEST_F(PreviewDrawingTest, MovesWithoutAPressAndEditModeLeaveTheSceneClean)
{
	Preview()->SetInteractive(true);
	Move(200.0f, 500.0f, Qt::NoButton);
	Move(1000.0f, 500.0f, Qt::NoButton);
	Preview()->SetInteractive(false);
	Drag(200.0f, 700.0f, 1000.0f, 700.0f);

	CanvasFrame frame = CaptureFreshCanvas();
	ASSERT_FALSE(frame.Empty());
	EXPECT_FALSE(RedNear(frame, 600, 500));
	EXPECT_FALSE(RedNear(frame, 600, 700));
}

// A selected, locked whiteboard takes the preview's press, moves and release as its own
// drawing, at its own pixels, in edit mode.
TEST_F(PreviewDrawingTest, ALockedWhiteboardIsDrawnOnThroughThePreviewInEditMode)
{
	obs_sceneitem_t *board = AddRedPenWhiteboard();
	ASSERT_NE(board, nullptr);
	ASSERT_GT(obs_source_get_width(obs_sceneitem_get_source(board)), 0u);
	obs_sceneitem_set_locked(board, true);
	SelectOnly(board);

	Drag(200.0f, 300.0f, 1000.0f, 300.0f);
	vec2 at = Pos(board);
	EXPECT_EQ(at.x, 0.0f) << "a locked item moved";

	CanvasFrame frame = CaptureFreshCanvas();
	ASSERT_FALSE(frame.Empty());
	EXPECT_TRUE(RedNear(frame, 800, 300));
	EXPECT_FALSE(RedNear(frame, 800, 600));
}

// A whiteboard drawn half its size at the canvas's centre, as a document is fitted into a
// box: a quick stroke (a press, one move, the release) lies whole under the pointer, from
// the press to the release.
TEST_F(PreviewDrawingTest, AQuickStrokeOnAFittedWhiteboardLiesUnderThePointer)
{
	obs_sceneitem_t *board = AddRedPenWhiteboard();
	ASSERT_NE(board, nullptr);
	ASSERT_EQ(obs_source_get_width(obs_sceneitem_get_source(board)), 1920u);
	obs_transform_info info;
	obs_sceneitem_get_info(board, &info);
	info.bounds_type = OBS_BOUNDS_SCALE_INNER;
	info.alignment = OBS_ALIGN_CENTER;
	info.bounds_alignment = OBS_ALIGN_CENTER;
	vec2_set(&info.pos, 960.0f, 540.0f);
	vec2_set(&info.bounds, 960.0f, 540.0f);
	obs_sceneitem_set_info(board, &info);
	obs_sceneitem_set_locked(board, true);
	SelectOnly(board);
	ASSERT_TRUE(WaitForVideoTicks(2));

	Press(600.0f, 400.0f);
	Move(900.0f, 500.0f);
	Release(1200.0f, 600.0f);

	CanvasFrame frame = CaptureFreshCanvas();
	ASSERT_FALSE(frame.Empty());
	EXPECT_TRUE(RedNear(frame, 601, 400)) << "the stroke does not start at the press";
	EXPECT_TRUE(RedNear(frame, 750, 450));
	EXPECT_TRUE(RedNear(frame, 1050, 550));
	EXPECT_TRUE(RedNear(frame, 1199, 600)) << "the stroke does not end at the release";
	EXPECT_FALSE(RedNear(frame, 1250, 617));
	EXPECT_FALSE(RedNear(frame, 750, 600));
}

} // namespace
