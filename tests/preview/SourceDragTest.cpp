#include "ScenePanelFixture.h"
#include "SourceListWidget.h"
#include "SourceRows.h"

#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

// A user's mouse on the X display: the XTEST extension moves the pointer and presses the
// left button, so Qt runs a real drag with its own event loop. Runs on a thread of its
// own with its own X connection while the GUI thread keeps handling events.
void DragOnTheDisplay(QPoint from, QPoint to, std::atomic<bool> &done)
{
	using namespace std::chrono_literals;
	Display *display = XOpenDisplay(nullptr);
	if (!display) {
		done = true;
		return;
	}
	auto moveTo = [display](QPoint point) {
		XTestFakeMotionEvent(display, -1, point.x(), point.y(), 0);
		XFlush(display);
		std::this_thread::sleep_for(30ms);
	};
	moveTo(from);
	XTestFakeButtonEvent(display, 1, True, 0);
	XFlush(display);
	std::this_thread::sleep_for(60ms);
	const int steps = 12;
	for (int i = 1; i <= steps; ++i)
		moveTo(from + (to - from) * i / steps);
	std::this_thread::sleep_for(100ms);
	XTestFakeButtonEvent(display, 1, False, 0);
	XFlush(display);
	std::this_thread::sleep_for(100ms);
	XCloseDisplay(display);
	done = true;
}

class SourceDragTest : public ScenePanelFixture
{
};

TEST_F(SourceDragTest, ARowDraggedWithTheMouseReordersTheScene)
{
	StartEngine();
	OBSScene scene = CurrentScene();
	for (const char *name : {"A", "B", "C"})
		AddSolid(scene, name);
	Drain();
	ASSERT_EQ(RowNames(), (std::vector<std::string>{"C", "B", "A"}));

	// The bottom row, held by its title, over the top edge of the first row.
	QListWidget *list = SourceList();
	const QRect bottom = list->visualItemRect(list->item(2));
	const QRect top = list->visualItemRect(list->item(0));
	const QPoint from = list->viewport()->mapToGlobal(QPoint(120, bottom.center().y()));
	const QPoint to = list->viewport()->mapToGlobal(QPoint(120, top.top() + 3));
	std::atomic<bool> done{false};
	std::thread mouse(DragOnTheDisplay, from, to, std::ref(done));
	const bool finished = QTest::qWaitFor([&] { return done.load(); }, 10000);
	mouse.join();
	ASSERT_TRUE(finished);
	Drain();

	EXPECT_EQ(RowNames(), (std::vector<std::string>{"A", "C", "B"}));
	EXPECT_EQ(TopFirstNames(scene), (std::vector<std::string>{"A", "C", "B"}));
	// Nothing was removed after the drop, and the dragged row is the current one.
	EXPECT_EQ(list->count(), 3);
	EXPECT_EQ(list->currentRow(), 0);
	for (int r = 0; r < list->count(); ++r)
		EXPECT_TRUE(list->itemWidget(list->item(r))) << r;
}

} // namespace
