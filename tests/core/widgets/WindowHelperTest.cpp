/*
 * These tests send synthetic mouse and hover events, given in screen coordinates, to a plain
 * frameless window and check what the WindowHelper activated on it does to the geometry, cursor,
 * flags and attributes. Frameless sets up the window and helper, while Drag and Hover supply the
 * input. The border hit test needs no window, as it calls the static function on a rectangle.
 * Expected values depend on QRect counting its last pixel as inside: a window 800 wide at x 100
 * has its right edge at 899.
 */
#include "WidgetTestHelpers.h"
#include "WindowHelper.h"

#include <QApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace
{

using Edge = WindowHelper::Edge;

// Press at from, move to to, release there (global coordinates).
void Drag(QWidget *window, QPoint from, QPoint to)
{
	// The last argument is the buttons held after the event, so the press and the move carry the
	// left button and the release carries none. A move without it would be plain pointer movement,
	// not a drag.
	SendMouse(window, QEvent::MouseButtonPress, from, Qt::LeftButton);
	SendMouse(window, QEvent::MouseMove, to, Qt::LeftButton);
	SendMouse(window, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

void Hover(QWidget *window, QPoint global)
{
	// The hover event is built from widget coordinates alone, so the screen point is mapped first.
	// Old and new position are the same because only the place matters here.
	QPoint local = window->mapFromGlobal(global);
	QHoverEvent event(QEvent::HoverMove, local, local);
	QApplication::sendEvent(window, &event);
}

// A frameless 800 x 600 window at (100, 100) with a helper on it.
struct Frameless {
	explicit Frameless(bool movable = true, bool resizable = true)
	{
		// The flags come before show(), since changing them hides a visible widget, and before
		// ActivateOn, so that the helper finds the window already frameless.
		window.setWindowFlags(Qt::FramelessWindowHint);
		// The resizing cases run into this minimum.
		window.setMinimumSize(300, 200);
		window.setGeometry(100, 100, 800, 600);
		window.show();
		helper.ActivateOn(&window);
		helper.SetMovable(movable);
		helper.SetResizable(resizable);
	}
	// Declared before the helper, so it is destroyed after it: the helper's destructor still has a
	// live window to restore.
	QWidget window;
	WindowHelper helper;
};

} // namespace

TEST(WindowHelper, BorderHitTest)
{
	// The cases fix bands six pixels wide, 100 to 105 at the left and 895 to 900 at the right. The
	// right band ends at left + width = 900, one past QRect::right(). The whole mask is compared,
	// so a stray bit fails too.
	QRect frame(100, 100, 800, 600);
	struct Case {
		QPoint point;
		int edges;
	} cases[] = {
	    {{103, 103}, Edge::OnBorder | Edge::Left | Edge::Top | Edge::TopLeft},
	    {{100, 400}, Edge::OnBorder | Edge::Left},
	    {{105, 400}, Edge::OnBorder | Edge::Left},
	    {{106, 400}, 0},
	    {{895, 400}, Edge::OnBorder | Edge::Right},
	    {{900, 400}, Edge::OnBorder | Edge::Right},
	    {{894, 400}, 0},
	    {{500, 102}, Edge::OnBorder | Edge::Top},
	    {{500, 698}, Edge::OnBorder | Edge::Bottom},
	    {{102, 698}, Edge::OnBorder | Edge::Left | Edge::Bottom | Edge::BottomLeft},
	    {{898, 102}, Edge::OnBorder | Edge::Right | Edge::Top | Edge::TopRight},
	    {{898, 698}, Edge::OnBorder | Edge::Right | Edge::Bottom | Edge::BottomRight},
	    {{500, 400}, 0},
	    // Each side looks at one coordinate only.
	    {{102, 2000}, Edge::OnBorder | Edge::Left},
	    {{99, 400}, 0},
	};
	for (const Case &c : cases)
		EXPECT_EQ(WindowHelper::HitTestBorders(c.point, frame), c.edges)
		    << c.point.x() << "," << c.point.y();
}

TEST(WindowHelper, ActivatingTwiceKeepsTheFirstState)
{
	QWidget window(nullptr, Qt::FramelessWindowHint);
	{
		// The inner scope ends the helper while the window lives on, so the checks after it see
		// what its destructor restored.
		WindowHelper helper;
		helper.ActivateOn(&window);
		// This drops the frameless flag between the two activations. If the second one saved the
		// state again, Qt::Tool would come back at the end and the two attributes would stay set.
		window.setWindowFlags(Qt::Tool);
		helper.ActivateOn(&window);
		EXPECT_TRUE(window.testAttribute(Qt::WA_MouseTracking));
		EXPECT_TRUE(window.testAttribute(Qt::WA_Hover));
	}
	// The helper gave back the flags it found at the first activation.
	EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
	EXPECT_FALSE(window.testAttribute(Qt::WA_MouseTracking));
	EXPECT_FALSE(window.testAttribute(Qt::WA_Hover));

	// A window destroyed first is simply forgotten.
	WindowHelper helper;
	auto *gone = new QWidget;
	helper.ActivateOn(gone);
	// The helper outlives the widget and is destroyed at the end of the test, when it must not
	// touch the deleted window.
	delete gone;
}

TEST(WindowHelper, ResizingByEachBorder)
{
	struct Case {
		QPoint from;
		QPoint to;
		// Built from two corners, both inside the rectangle. The dragged edge lands on the pointer
		// and is not shifted by the distance moved: a press at x 103 released at 53 gives left 53,
		// not 50. For the minimum, 898 to 300 would leave a width of 201, below 300.
		QRect expected;
	} cases[] = {
	    // 3 pixels inside the left border and 3 below the top: the top-left corner.
	    {{103, 103}, {53, 83}, QRect(QPoint(53, 83), QPoint(899, 699))},
	    {{102, 697}, {90, 750}, QRect(QPoint(90, 100), QPoint(899, 750))},
	    {{897, 102}, {950, 90}, QRect(QPoint(100, 90), QPoint(950, 699))},
	    {{897, 697}, {1000, 800}, QRect(QPoint(100, 100), QPoint(1000, 800))},
	    {{898, 400}, {700, 400}, QRect(QPoint(100, 100), QPoint(700, 699))},
	    {{500, 698}, {500, 500}, QRect(QPoint(100, 100), QPoint(899, 500))},
	    // Below the minimum width: the dragged edge stays where it was.
	    {{898, 400}, {300, 400}, QRect(100, 100, 800, 600)},
	    {{102, 400}, {750, 400}, QRect(100, 100, 800, 600)},
	    {{500, 102}, {500, 650}, QRect(100, 100, 800, 600)},
	    // Past the opposite border: nothing changes.
	    {{898, 400}, {50, 400}, QRect(100, 100, 800, 600)},
	    {{500, 102}, {500, 900}, QRect(100, 100, 800, 600)},
	};
	for (const Case &c : cases) {
		// A new window for each case, so that every drag starts from the same geometry.
		Frameless frameless;
		Drag(&frameless.window, c.from, c.to);
		EXPECT_EQ(frameless.window.geometry(), c.expected)
		    << c.from.x() << "," << c.from.y() << " -> " << c.to.x() << "," << c.to.y();
	}
}

TEST(WindowHelper, MovingAndTheOptions)
{
	Frameless both;
	// A move adds the pointer's travel, here (60, 30), to the window's position and leaves its
	// size alone.
	Drag(&both.window, {500, 400}, {560, 430});
	EXPECT_EQ(both.window.geometry(), QRect(160, 130, 800, 600));

	// A border press moves the window when resizing is off.
	Frameless moveOnly(true, false);
	Drag(&moveOnly.window, {102, 400}, {152, 400});
	EXPECT_EQ(moveOnly.window.geometry(), QRect(150, 100, 800, 600));

	Frameless resizeOnly(false, true);
	Drag(&resizeOnly.window, {500, 400}, {560, 430});
	EXPECT_EQ(resizeOnly.window.geometry(), QRect(100, 100, 800, 600));
	Drag(&resizeOnly.window, {898, 400}, {848, 400});
	// The right edge follows the pointer to 848, so the width is 848 - 100 + 1 = 749.
	EXPECT_EQ(resizeOnly.window.geometry(), QRect(100, 100, 749, 600));

	// Options change between events.
	resizeOnly.helper.SetMovable(true);
	Drag(&resizeOnly.window, {500, 400}, {510, 400});
	EXPECT_EQ(resizeOnly.window.pos(), QPoint(110, 100));
}

TEST(WindowHelper, ResizeCursors)
{
	Frameless frameless;
	QWidget &window = frameless.window;
	struct Case {
		QPoint point;
		Qt::CursorShape shape;
	} cases[] = {
	    {{103, 103}, Qt::SizeFDiagCursor}, {{897, 697}, Qt::SizeFDiagCursor},
	    {{102, 697}, Qt::SizeBDiagCursor}, {{897, 102}, Qt::SizeBDiagCursor},
	    {{102, 400}, Qt::SizeHorCursor},   {{898, 400}, Qt::SizeHorCursor},
	    {{500, 102}, Qt::SizeVerCursor},   {{500, 698}, Qt::SizeVerCursor},
	};
	// All points share one window, so each hover must also replace the shape left by the previous
	// one.
	for (const Case &c : cases) {
		Hover(&window, c.point);
		EXPECT_EQ(window.cursor().shape(), c.shape) << c.point.x() << "," << c.point.y();
	}
	// A plain move with no button held, instead of a hover event, must bring the arrow back over
	// the middle.
	SendMouse(&window, QEvent::MouseMove, {500, 400}, Qt::NoButton);
	EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);

	// Leaving with the button held keeps the cursor; without, it goes.
	Hover(&window, {102, 400});
	SendMouse(&window, QEvent::MouseButtonPress, {102, 400}, Qt::LeftButton);
	QEvent leave(QEvent::Leave);
	QApplication::sendEvent(&window, &leave);
	EXPECT_EQ(window.cursor().shape(), Qt::SizeHorCursor);
	// The release happens on the border itself, so it is the second leave event that has to clear
	// the cursor.
	SendMouse(&window, QEvent::MouseButtonRelease, {102, 400}, Qt::NoButton);
	QApplication::sendEvent(&window, &leave);
	EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);

	// A maximized window shows no resize cursor.
	window.showMaximized();
	// One pixel inside the corner would give a diagonal cursor on a window in its normal state.
	Hover(&window, window.frameGeometry().topLeft() + QPoint(1, 1));
	EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);

	Frameless fixed(true, false);
	Hover(&fixed.window, {102, 400});
	EXPECT_EQ(fixed.window.cursor().shape(), Qt::ArrowCursor);
}
