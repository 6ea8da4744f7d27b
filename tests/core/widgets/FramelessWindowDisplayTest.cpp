#include "WindowHelper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace
{

// A frameless window on the X display (no window manager runs under the test Xvfb),
// dragged with mouse events that come in through the window system as a user's do.
class FramelessWindowDisplayTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		window.setWindowFlags(Qt::FramelessWindowHint);
		window.setMinimumSize(320, 240);
		window.setGeometry(200, 200, 640, 480);
		helper.ActivateOn(&window);
		window.show();
		ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
	}

	// A left-button drag between two points of the screen, in two steps or in one.
	void Drag(QPoint from, QPoint to, bool halfway = true)
	{
		QWindow *handle = window.windowHandle();
		QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier,
				  handle->mapFromGlobal(from));
		if (halfway)
			QTest::mouseMove(handle, handle->mapFromGlobal((from + to) / 2));
		QTest::mouseMove(handle, handle->mapFromGlobal(to));
		QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier,
				    handle->mapFromGlobal(to));
	}

	bool WaitForGeometry(const QRect &expected)
	{
		QElapsedTimer clock;
		clock.start();
		while (window.geometry() != expected && clock.elapsed() < 3000)
			QApplication::processEvents(QEventLoop::AllEvents, 20);
		return window.geometry() == expected;
	}

	QWidget window;
	WindowHelper helper;
};

} // namespace

TEST_F(FramelessWindowDisplayTest, MovedByADragInside)
{
	Drag(QPoint(300, 300), QPoint(400, 350));
	EXPECT_TRUE(WaitForGeometry(QRect(300, 250, 640, 480)))
	    << window.geometry().x() << "," << window.geometry().y();
}

TEST_F(FramelessWindowDisplayTest, ResizedAtItsBorders)
{
	// The bottom-right corner, 2 pixels inside: the corner follows the pointer.
	Drag(QPoint(837, 677), QPoint(937, 727));
	EXPECT_TRUE(WaitForGeometry(QRect(QPoint(200, 200), QPoint(937, 727))))
	    << window.geometry().width() << "x" << window.geometry().height();

	// The left border dragged right past the minimum width: the left edge stays.
	Drag(QPoint(202, 400), QPoint(800, 400), false);
	EXPECT_TRUE(WaitForGeometry(QRect(QPoint(200, 200), QPoint(937, 727))));

	// The top border dragged up.
	Drag(QPoint(500, 201), QPoint(500, 151));
	EXPECT_TRUE(WaitForGeometry(QRect(QPoint(200, 151), QPoint(937, 727))))
	    << window.geometry().y() << " " << window.geometry().height();
}
