/*
 * Sends mouse gestures to the preview at canvas positions and checks which scene items end up
 * selected, hovered, moved or handed the mouse. Each test adds its items bottom first, performs
 * the gestures through the fixture and then reads selection and position from libobs and the hover
 * item from the widget. Where input is passed on, a recording source stands in for the document or
 * the scene, and taking its list starts the next count afresh. The live scene kind changes what a
 * click, a drag or a hover does, so tests set it before the gesture it should affect.
 */
#include "BasicPreview.h"
#include "MouseRecorderSource.h"
#include "ObsTestRuntime.h"
#include "PreviewFixture.h"
#include "PreviewWindowStandIn.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPoint>

#include <enginekit/ItemGeometry.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using PreviewSelectionTest = PreviewFixture;

// The flags come back in the order of the argument, so one comparison checks both what is selected
// and what is not.
std::vector<bool> Selection(const std::vector<obs_sceneitem_t *> &items)
{
	std::vector<bool> selected;
	for (obs_sceneitem_t *item : items)
		selected.push_back(obs_sceneitem_selected(item));
	return selected;
}

TEST_F(PreviewSelectionTest, AClickSelectsExactlyTheItemUnderThePointerOrClearsTheSelection)
{
	obs_sceneitem_t *left = AddSolid("Left", 100, 100, 200, 200);
	obs_sceneitem_t *right = AddSolid("Right", 600, 100, 200, 200);
	SelectOnly(left);

	// Inside Right, which spans 600 to 800 across and 100 to 300 down, and well clear of Left,
	// which ends at 300.
	Click(700, 200);
	EXPECT_EQ(Selection({left, right}), (std::vector<bool>{false, true}));
	Click(1500, 900);
	EXPECT_EQ(Selection({left, right}), (std::vector<bool>{false, false}));
}

// Three items stacked on one spot; a click there, by what was selected before.
TEST_F(PreviewSelectionTest, ClicksOnStackedItemsWalkDownFromTheSelection)
{
	struct Case {
		std::vector<bool> before; // bottom, middle, top
		std::vector<bool> after;
	};
	// The click goes to the item below the selected one. From the bottom item, or with nothing
	// selected, it starts at the top again.
	const Case cases[] = {
	    {{false, true, false}, {true, false, false}},
	    {{true, false, false}, {false, false, true}},
	    {{false, false, false}, {false, false, true}},
	    {{false, false, true}, {false, true, false}},
	};
	// The squares span 100 to 400, 150 to 450 and 200 to 500 on both axes, so the click at (300,
	// 300) hits all three.
	obs_sceneitem_t *bottom = AddSolid("Bottom", 100, 100, 300, 300);
	obs_sceneitem_t *middle = AddSolid("Middle", 150, 150, 300, 300);
	obs_sceneitem_t *top = AddSolid("Top", 200, 200, 300, 300);
	const std::vector<obs_sceneitem_t *> stack{bottom, middle, top};
	for (const Case &c : cases) {
		// Every flag is written, false ones too, because the previous case's click left its own
		// selection behind.
		for (size_t i = 0; i < stack.size(); ++i)
			obs_sceneitem_select(stack[i], c.before[i]);
		Click(300, 300);
		EXPECT_EQ(Selection(stack), c.after);
	}
}

TEST_F(PreviewSelectionTest, InClassroomScenesAClickKeepsTheSelectionAndADragSelectsAndMoves)
{
	for (int liveScene : {1, 2}) {
		SCOPED_TRACE(liveScene);
		SetLiveScene(liveScene);
		// The number goes into the names so that the two rounds never add sources of the same
		// name.
		const std::string suffix = std::to_string(liveScene);
		obs_sceneitem_t *first = AddSolid(("First " + suffix).c_str(), 100, 100, 200, 200);
		obs_sceneitem_t *second =
		    AddSolid(("Second " + suffix).c_str(), 600, 100, 200, 200);
		SelectOnly(first);

		// Neither a click on the other item nor one on empty canvas may change the selection here.
		Click(700, 200);
		Click(1500, 900);
		EXPECT_EQ(Selection({first, second}), (std::vector<bool>{true, false}));

		// The drag starts on the unselected item and covers (100, 100), taking it from (600, 100)
		// to (700, 200).
		Drag(700, 200, 800, 300);
		EXPECT_EQ(Selection({first, second}), (std::vector<bool>{false, true}));
		EXPECT_EQ(Pos(second).x, 700.0f);
		EXPECT_EQ(Pos(second).y, 200.0f);
		EXPECT_EQ(Pos(first).x, 100.0f);
		// The next round puts its items on the same spots, where these would lie beneath them.
		obs_sceneitem_remove(first);
		obs_sceneitem_remove(second);
	}
}

TEST_F(PreviewSelectionTest, LockedItemsAreNeverMovedAndArePickedOutsideLiveSceneOne)
{
	obs_sceneitem_t *locked = AddSolid("Locked", 400, 400, 200, 200);
	obs_sceneitem_set_locked(locked, true);
	SelectOnly(locked);
	// Unlocked, the item would follow this drag by (200, 150) to (600, 550).
	Drag(500, 500, 700, 650);
	EXPECT_EQ(Pos(locked).x, 400.0f);
	EXPECT_EQ(Pos(locked).y, 400.0f);
	EXPECT_TRUE(obs_sceneitem_selected(locked));

	// Starting from no selection, the flag checked next can only come from the click.
	SelectOnly(nullptr);
	Click(500, 500);
	EXPECT_TRUE(obs_sceneitem_selected(locked));
	Move(500, 500, Qt::NoButton);
	EXPECT_EQ(Preview()->GetHoverItem(), locked);

	SetLiveScene(1);
	// The same move is repeated after each change of live scene, so the hover read next was worked
	// out under the new kind.
	Move(500, 500, Qt::NoButton);
	EXPECT_EQ(Preview()->GetHoverItem(), nullptr);
	SetLiveScene(2);
	Move(500, 500, Qt::NoButton);
	EXPECT_EQ(Preview()->GetHoverItem(), locked);
}

TEST_F(PreviewSelectionTest, TheHoverFollowsThePointerAndEndsWhenItLeavesOrDrags)
{
	obs_sceneitem_t *item = AddSolid("Item", 100, 100, 200, 200);
	Move(200, 200, Qt::NoButton);
	EXPECT_EQ(Preview()->GetHoverItem(), item);
	Move(1000, 1000, Qt::NoButton);
	EXPECT_EQ(Preview()->GetHoverItem(), nullptr);

	Move(200, 200, Qt::NoButton);
	// The event is sent straight to the widget, so no real pointer has to leave it.
	QEvent leave(QEvent::Leave);
	QCoreApplication::sendEvent(Preview(), &leave);
	EXPECT_EQ(Preview()->GetHoverItem(), nullptr);

	// The drag carries the item 50 units to (150, 150), so it still lies under the release point
	// and is hovered again.
	Press(200, 200);
	Move(250, 250);
	EXPECT_EQ(Preview()->GetHoverItem(), nullptr);
	Release(250, 250);
	EXPECT_EQ(Preview()->GetHoverItem(), item);
}

TEST_F(PreviewSelectionTest, ASelectedLockedItemTakesTheClickOfEveryButton)
{
	obs_sceneitem_t *board = AddBoard("Board", 100, 100, 320, 180);
	obs_sceneitem_set_locked(board, true);
	for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
		// A left click on empty canvas clears the selection: selected anew each time.
		SelectOnly(board);
		// The board ends at (420, 280), so this press is far outside it; being selected is enough
		// to receive it.
		Press(1500, 900, button);
		Release(1500, 900, button);
		const std::vector<MouseInput> input = TakeMouseInput();
		ASSERT_FALSE(input.empty());
		EXPECT_TRUE(input[0].click);
		// Whichever button was pressed, the item is told of libobs's left button, at (0, 0).
		EXPECT_EQ(input[0].button, 0);
		EXPECT_FALSE(input[0].mouseUp);
		EXPECT_EQ(input[0].x, 0);
		EXPECT_EQ(input[0].y, 0);
	}
}

// A locked document drawn twice its size: the drag reaches it in its own pixels, from the
// press point to the release point, outside the cloud class; there only the press goes to
// the selected item.
TEST_F(PreviewSelectionTest, ALockedDocumentTakesTheDragOutsideTheCloudClass)
{
	// The window finds its document item by this id, so the recorder is taken for the document.
	Window()->documentId = mouseRecorderId;
	obs_sceneitem_t *document = AddBoard("Document", 100, 100, 400, 300);
	vec2 twice;
	vec2_set(&twice, 2.0f, 2.0f);
	obs_sceneitem_set_scale(document, &twice);
	obs_sceneitem_set_locked(document, true);
	SelectOnly(document);

	// The document's corner is at (100, 100) and its scale is 2, so the press falls on pixel ((500
	// - 100) / 2, (400 - 100) / 2) = (200, 150).
	Press(500, 400);
	Move(502, 404);
	Release(506, 410);
	std::vector<MouseInput> input = TakeMouseInput();
	// A press, a move each for the press point, the drag and the release point, then the release.
	ASSERT_EQ(input.size(), 5u);
	EXPECT_TRUE(input[0].click && !input[0].mouseUp);
	EXPECT_EQ(input[0].x, 0);
	// The stroke starts under the pointer, goes where it moves and ends where it is let go.
	const QPoint points[] = {{200, 150}, {201, 152}, {203, 155}};
	for (int i = 0; i < 3; ++i) {
		EXPECT_FALSE(input[size_t(i) + 1].click) << i;
		EXPECT_EQ(QPoint(input[size_t(i) + 1].x, input[size_t(i) + 1].y), points[i]) << i;
		EXPECT_EQ(input[size_t(i) + 1].modifiers, 0u);
		EXPECT_FALSE(input[size_t(i) + 1].mouseLeave);
	}
	EXPECT_TRUE(input[4].click && input[4].mouseUp);
	// Clicks carry no position; only the moves tell the document where the stroke runs.
	EXPECT_EQ(input[4].x, 0);
	EXPECT_EQ(Pos(document).x, 100.0f);

	SetLiveScene(2);
	Press(500, 400);
	Move(502, 404);
	Release(502, 404);
	input = TakeMouseInput();
	// The move and the release send nothing in this live scene.
	ASSERT_EQ(input.size(), 1u);
	EXPECT_TRUE(input[0].click && !input[0].mouseUp);
}

// The pointer reaches the document's pixel under it however the item is placed: centred in
// a box of the canvas (as a new document is fitted), cropped, turned.
TEST_F(PreviewSelectionTest, TheDocumentTakesThePixelUnderThePointerWhereverItLies)
{
	Window()->documentId = mouseRecorderId;
	// Larger than the 1920 x 1080 canvas.
	obs_sceneitem_t *document = AddBoard("Document", 0, 0, 2400, 1350);
	obs_sceneitem_set_locked(document, true);
	SelectOnly(document);
	struct Case {
		const char *what;
		// Runs on the item as the case before left it, so the cases build on each other and their
		// order matters.
		std::function<void(obs_sceneitem_t *)> place;
		QPointF canvas;
		QPoint pixel;
	};
	// In the first case 2400 x 1350 is fitted at 0.8, so canvas point (900, 600) is pixel (900 /
	// 0.8, 600 / 0.8) = (1125, 750).
	const Case cases[] = {
	    {"fitted into the canvas, centred",
	     [](obs_sceneitem_t *item) { StretchToScreen(item, OBS_BOUNDS_SCALE_INNER); },
	     {900, 600},
	     {1125, 750}},
	    {"a third of its size, aligned by its centre at (640, 360)",
	     [](obs_sceneitem_t *item) {
		     obs_transform_info info;
		     obs_sceneitem_get_info(item, &info);
		     // The bounding box of the first case would override the scale set below.
		     info.bounds_type = OBS_BOUNDS_NONE;
		     info.alignment = OBS_ALIGN_CENTER;
		     vec2_set(&info.pos, 640, 360);
		     vec2_set(&info.scale, 1.0f / 3, 1.0f / 3);
		     obs_sceneitem_set_info(item, &info);
	     },
	     {640, 360},
	     {1200, 675}},
	    // What is left, 2100 x 1050, is drawn a third of its size about the same centre.
	    {"cropped by 300 at the left and top",
	     [](obs_sceneitem_t *item) {
		     obs_sceneitem_crop crop = {300, 300, 0, 0};
		     obs_sceneitem_set_crop(item, &crop);
	     },
	     {640, 360},
	     {300 + 1050, 300 + 525}},
	    // Turned clockwise: the page's right runs down the canvas, its bottom leftwards.
	    {"turned a quarter",
	     [](obs_sceneitem_t *item) {
		     obs_sceneitem_crop none = {};
		     obs_sceneitem_set_crop(item, &none);
		     // At a third of the size, 20 down the canvas is 60 to the right on the page, and 30
		     // to the left is 90 towards its bottom.
		     obs_sceneitem_set_rot(item, 90.0f);
	     },
	     {640 - 30, 360 + 20},
	     {1200 + 60, 675 + 90}},
	};
	for (const Case &test : cases) {
		test.place(document);
		// Gives libobs time to take up the new placement before the press is mapped through it.
		ASSERT_TRUE(WaitForVideoTicks(2));
		// Discards earlier input, so that the count below covers this press and release alone.
		TakeMouseInput();
		Press(float(test.canvas.x()), float(test.canvas.y()));
		Release(float(test.canvas.x()), float(test.canvas.y()));
		const std::vector<MouseInput> input = TakeMouseInput();
		// A press, a move to the press point, a move to the release point and the release; the
		// second entry holds the pixel.
		ASSERT_EQ(input.size(), 4u) << test.what;
		EXPECT_EQ(QPoint(input[1].x, input[1].y), test.pixel) << test.what;
	}
}

TEST_F(PreviewSelectionTest, InteractionModeSendsTruncatedPressesAndRoundedMovesToTheScene)
{
	obs_sceneitem_t *item = AddSolid("Item", 0, 0, 200, 200);
	OBSSourceAutoRelease scene = obs_source_create_private(mouseRecorderId, "Scene", nullptr);
	// The window keeps its own reference and hands out the recorder as the current scene's source,
	// which gets the input in interaction mode.
	Window()->sceneSourceOverride = scene.Get();
	QEvent leave(QEvent::Leave);
	// Ends any hover left from before, so that the last check speaks for interaction mode alone.
	QCoreApplication::sendEvent(Preview(), &leave);
	Preview()->SetInteractive(true);

	Move(10.6f, 10.6f, Qt::NoButton);
	EXPECT_TRUE(TakeMouseInput().empty());
	Press(10.6f, 10.6f);
	Move(10.6f, 10.6f);
	Release(10.6f, 10.6f);
	Press(10.6f, 10.6f, Qt::RightButton);
	Release(10.6f, 10.6f, Qt::RightButton);

	const std::vector<MouseInput> input = TakeMouseInput();
	// Only the left press, the move with the button held and the left release arrive; the right
	// button and the free move add nothing.
	ASSERT_EQ(input.size(), 3u);
	EXPECT_TRUE(input[0].click && !input[0].mouseUp);
	EXPECT_EQ(input[0].x, 10);
	EXPECT_EQ(input[0].y, 10);
	EXPECT_EQ(input[0].clickCount, 0u);
	EXPECT_FALSE(input[1].click);
	// 10.6 is rounded to 11 for a move but cut to 10 for a press or release.
	EXPECT_EQ(input[1].x, 11);
	EXPECT_EQ(input[1].y, 11);
	EXPECT_TRUE(input[2].click && input[2].mouseUp);
	EXPECT_EQ(input[2].x, 10);
	// The item covers the pointer's spot, yet interaction mode neither selects nor hovers it.
	EXPECT_FALSE(obs_sceneitem_selected(item));
	EXPECT_EQ(Preview()->GetHoverItem(), nullptr);
}

} // namespace
