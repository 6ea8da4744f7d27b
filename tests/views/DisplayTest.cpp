#include "EventLoopWait.h"
#include "OBSQTDisplay.h"
#include "ObsTestRuntime.h"
#include "ViewTestSources.h"
#include "WidgetHelpers.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QStringList>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <obs.h>
#include <util/base.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace
{

QSize DisplaySize(obs_display_t *display)
{
	uint32_t width = 0;
	uint32_t height = 0;
	obs_display_size(display, &width, &height);
	return QSize(int(width), int(height));
}

bool WaitForDisplaySize(OBSQTDisplay *widget, const QSize &size)
{
	return QTest::qWaitFor(
	    [&] { return widget->GetDisplay() && DisplaySize(widget->GetDisplay()) == size; },
	    3000);
}

// The X server's copy of the native window shows the Test Camera's bars.
bool ShowsTheCamera(OBSQTDisplay *widget)
{
	const QImage shot = QGuiApplication::primaryScreen()->grabWindow(widget->winId()).toImage();
	return !shot.isNull() && ShowsColourBars(shot, shot.rect());
}

class DisplayTest : public ::testing::Test
{
protected:
	void SetUp() override { ASSERT_TRUE(obs_initialized()) << "needs an X display"; }

	// A top-level window holding one display widget, as the dialogs and windows place it.
	struct Window {
		QWidget window;
		OBSQTDisplay *display = new OBSQTDisplay(&window);
		QSignalSpy created{display, &OBSQTDisplay::DisplayCreated};

		explicit Window(const QSize &size)
		{
			window.resize(size + QSize(40, 40));
			display->setGeometry(20, 20, size.width(), size.height());
		}
		// The owner's part: the camera drawn into the display once it exists.
		void DrawSource(obs_source_t *source)
		{
			QObject::connect(display, &OBSQTDisplay::DisplayCreated,
					 [source](OBSQTDisplay *created) {
						 if (created->GetDisplay())
							 obs_display_add_draw_callback(
							     created->GetDisplay(), DrawFitted,
							     source);
					 });
		}
		bool ShowAndWait()
		{
			window.show();
			return QTest::qWaitForWindowExposed(&window) &&
			       QTest::qWaitFor([&] { return display->GetDisplay() != nullptr; },
					       3000);
		}
	};
};

TEST_F(DisplayTest, WidgetNeverShownCreatesNoDisplay)
{
	Window w(QSize(320, 180));
	w.display->resize(300, 170);
	w.display->update();
	// Whatever the resize and the update set going on this thread has run by now.
	ASSERT_TRUE(HandlePostedEvents());
	EXPECT_EQ(w.created.count(), 0);
	EXPECT_EQ(w.display->GetDisplay(), nullptr);
}

TEST_F(DisplayTest, FirstExposureCreatesOneDisplayAndLaterPaintsOnlyResize)
{
	Window w(QSize(320, 180));
	ASSERT_TRUE(w.ShowAndWait());
	ASSERT_EQ(w.created.count(), 1);
	EXPECT_EQ(w.created.at(0).at(0).value<OBSQTDisplay *>(), w.display);
	obs_display_t *first = w.display->GetDisplay();
	EXPECT_TRUE(WaitForDisplaySize(w.display, QSize(320, 180)));

	w.display->repaint();
	w.display->resize(400, 200);
	w.window.hide();
	w.window.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
	EXPECT_TRUE(WaitForDisplaySize(w.display, QSize(400, 200)));
	EXPECT_EQ(w.created.count(), 1);
	EXPECT_EQ(w.display->GetDisplay(), first);
}

TEST_F(DisplayTest, ResizeWhileHiddenReachesLibobsOnlyWhenShownAgain)
{
	Window w(QSize(320, 180));
	ASSERT_TRUE(w.ShowAndWait());
	ASSERT_TRUE(WaitForDisplaySize(w.display, QSize(320, 180)));

	QSignalSpy resized(w.display, &OBSQTDisplay::DisplayResized);
	w.display->hide();
	w.display->resize(200, 100);
	// A resize handed to libobs would have been handled here and applied by the video
	// thread's next turn.
	ASSERT_TRUE(HandlePostedEvents());
	ASSERT_TRUE(WaitForVideoTicks(2));
	EXPECT_EQ(DisplaySize(w.display->GetDisplay()), QSize(320, 180));

	w.display->show();
	EXPECT_TRUE(WaitForDisplaySize(w.display, QSize(200, 100)));
	EXPECT_GE(resized.count(), 1);
	EXPECT_EQ(w.created.count(), 1);
}

// Run twice by CTest: at ratio 1, and with QT_SCALE_FACTOR=1.5 where 101 x 51 logical
// pixels make a display of 152 x 77 (151.5 and 76.5 rounded up).
TEST_F(DisplayTest, DisplayHasTheWidgetsSizeInDevicePixels)
{
	const char *expected = getenv("KORVO_EXPECT_PIXEL_RATIO");
	Window w(QSize(101, 51));
	ASSERT_TRUE(w.ShowAndWait());
	const double ratio = w.display->devicePixelRatioF();
	if (expected) {
		ASSERT_DOUBLE_EQ(ratio, atof(expected));
	}
	const QSize pixels(int(std::floor(101 * ratio + 0.5)), int(std::floor(51 * ratio + 0.5)));
	if (ratio == 1.5) {
		EXPECT_EQ(pixels, QSize(152, 77));
	}
	EXPECT_EQ(GetWidgetPixelSize(w.display), pixels);
	EXPECT_TRUE(WaitForDisplaySize(w.display, pixels));
}

TEST_F(DisplayTest, OwnersDrawCallbackShowsTheCamera)
{
	OBSSourceAutoRelease camera = CreateTestCamera();
	Window w(QSize(320, 180));
	w.DrawSource(camera);
	ASSERT_TRUE(w.ShowAndWait());
	EXPECT_TRUE(QTest::qWaitFor([&] { return ShowsTheCamera(w.display); }, 5000));
	obs_display_remove_draw_callback(w.display->GetDisplay(), DrawFitted, camera.Get());
}

// Qt replaces the native window of a widget moved into another window: the display goes
// with the old native window, and the new one gets a display of its own at its first
// exposure.
TEST_F(DisplayTest, MovedWidgetGetsANewDisplayForItsNewNativeWindow)
{
	OBSSourceAutoRelease camera = CreateTestCamera();
	Window w(QSize(320, 180));
	w.DrawSource(camera);
	ASSERT_TRUE(w.ShowAndWait());

	QWidget second;
	second.resize(360, 220);
	w.display->setParent(&second);
	EXPECT_EQ(w.display->GetDisplay(), nullptr);
	w.display->move(20, 20);
	w.display->show();
	second.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
	ASSERT_TRUE(QTest::qWaitFor([&] { return w.display->GetDisplay() != nullptr; }, 3000));
	EXPECT_EQ(w.created.count(), 2);
	EXPECT_TRUE(QTest::qWaitFor([&] { return ShowsTheCamera(w.display); }, 5000));
	obs_display_remove_draw_callback(w.display->GetDisplay(), DrawFitted, camera.Get());
	w.display->setParent(&w.window);
}

// What Qt's X connection and libobs complain of while it lives.
class ProblemLog
{
public:
	ProblemLog()
	{
		current = this;
		previousQt = qInstallMessageHandler(&ProblemLog::Qt);
		base_get_log_handler(&previousObs, &previousObsParam);
		base_set_log_handler(&ProblemLog::Obs, nullptr);
	}
	~ProblemLog()
	{
		base_set_log_handler(previousObs, previousObsParam);
		qInstallMessageHandler(previousQt);
		current = nullptr;
	}
	QStringList Lines() const
	{
		std::lock_guard<std::mutex> lock(mutex);
		return lines;
	}

private:
	static void Qt(QtMsgType type, const QMessageLogContext &context, const QString &text)
	{
		if (text.contains("XCB error"))
			current->Add(text);
		current->previousQt(type, context, text);
	}
	static void Obs(int level, const char *format, va_list args, void *)
	{
		if (level <= LOG_ERROR) {
			char text[1024];
			va_list copy;
			va_copy(copy, args);
			vsnprintf(text, sizeof(text), format, copy);
			va_end(copy);
			current->Add(QString::fromUtf8(text));
		}
		current->previousObs(level, format, args, current->previousObsParam);
	}
	void Add(const QString &line)
	{
		std::lock_guard<std::mutex> lock(mutex);
		lines << line;
	}

	static ProblemLog *current;
	QtMessageHandler previousQt = nullptr;
	log_handler_t previousObs = nullptr;
	void *previousObsParam = nullptr;
	mutable std::mutex mutex;
	QStringList lines;
};

ProblemLog *ProblemLog::current = nullptr;

// Changing a window's flags (always on top, and back) makes Qt put new native windows under
// the widgets: the display follows its widget's window and keeps drawing, and nothing draws
// into a window that is gone.
TEST_F(DisplayTest, PinnedAndUnpinnedWindowKeepsDrawing)
{
	ProblemLog problems;
	OBSSourceAutoRelease camera = CreateTestCamera();
	Window w(QSize(320, 180));
	w.DrawSource(camera);
	ASSERT_TRUE(w.ShowAndWait());
	ASSERT_TRUE(QTest::qWaitFor([&] { return ShowsTheCamera(w.display); }, 5000));

	for (bool onTop : {true, false}) {
		SetAlwaysOnTop(&w.window, onTop);
		ASSERT_EQ(IsAlwaysOnTop(&w.window), onTop);
		ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
		EXPECT_TRUE(QTest::qWaitFor([&] { return ShowsTheCamera(w.display); }, 5000))
		    << (onTop ? "pinned" : "unpinned");
	}
	// A few more frames, in which a display left on a gone window would complain.
	ASSERT_TRUE(WaitForVideoTicks(10));
	EXPECT_TRUE(problems.Lines().isEmpty()) << problems.Lines().join('\n').toStdString();
	if (w.display->GetDisplay())
		obs_display_remove_draw_callback(w.display->GetDisplay(), DrawFitted, camera.Get());
}

} // namespace
