/*
 * Tests the screen and window capture sources against a private X server on which windows of known
 * colours are drawn. A test places its windows, adds a source to a TestScene on the output, waits
 * for the source to take its size, then compares average colours of canvas rectangles with what
 * was drawn. The X server, window helper, Qt application and OBS runtime are started once for the
 * suite and shared through env. Since the screen is shared too, tests that create windows destroy
 * them at the end, or a later test would see them.
 */
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>

#include "LogCapture.h"
#include "ObsTestRuntime.h"
#include "PrivateServers.h"
#include "SourceTestSupport.h"
#include "TestWindows.h"

#include <obs.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

// The screen of the test's own X server.
const int kScreenWidth = 1280, kScreenHeight = 360;

// Declared in the order of construction, so that destruction runs the other way and the X server
// goes after everything that connects to it.
struct Environment {
	std::unique_ptr<PrivateXServer> x;
	std::unique_ptr<TestWindows> windows;
	std::unique_ptr<QGuiApplication> app;
	std::unique_ptr<ObsTestRuntime> obs;
};
Environment *env = nullptr;

class ScreenCaptureTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		env = new Environment;
		// Comes first because its constructor sets $DISPLAY, which Qt reads when it connects
		// below.
		env->x = std::make_unique<PrivateXServer>(kScreenWidth, kScreenHeight);
		// Returning here leaves the other members null. SetUp checks the X server before it
		// touches obs, so the tests fail with a message and their bodies do not run.
		if (!env->x->Started())
			return;
		env->windows = std::make_unique<TestWindows>();
		// Static because QGuiApplication keeps a reference to argc and the argv pointer for as
		// long as it lives, which is longer than this function runs.
		static int argc = 1;
		static char name[] = "linux_sources_screen_test";
		static char *argv[] = {name, nullptr};
		qputenv("QT_QPA_PLATFORM", "xcb"); // Qt's screens are those of this X server
		env->app = std::make_unique<QGuiApplication>(argc, argv);
		ObsTestRuntime::Options options;
		// The canvas is as wide as the X screen but twice as high, so an unscaled monitor capture
		// fills only the upper half.
		options.width = 1280;
		options.height = 720;
		env->obs = std::make_unique<ObsTestRuntime>(options);
	}
	static void TearDownTestSuite()
	{
		// OBS ends before Qt, and Qt before the windows; the delete then takes the X server, the
		// last member left.
		env->obs.reset();
		env->app.reset();
		env->windows.reset();
		delete env;
	}
	void SetUp() override
	{
		ASSERT_TRUE(env->x->Started()) << "Xvfb did not start: " << env->x->Error();
		ASSERT_TRUE(env->obs->Started()) << env->obs->Error();
	}
};

// The caller owns the returned settings and releases them once the source has been created or
// updated.
obs_data_t *MonitorSettings(long long monitor)
{
	obs_data_t *settings = obs_data_create();
	obs_data_set_int(settings, "monitor", monitor);
	return settings;
}

TEST_F(ScreenCaptureTest, MonitorListFollowsQtsScreenOrder)
{
	obs_properties_t *props = obs_get_source_properties("monitor_capture");
	obs_property_t *list = obs_properties_get(props, "monitor");
	ASSERT_EQ(obs_property_list_format(list), OBS_COMBO_FORMAT_INT);
	std::vector<ListEntry> entries = ListEntries(list);
	QList<QScreen *> screens = QGuiApplication::screens();
	ASSERT_EQ(entries.size(), size_t(screens.size()));
	for (size_t i = 0; i < entries.size(); ++i) {
		SCOPED_TRACE(entries[i].name);
		// ListEntries turns integer values into text, so the index is compared as a string: the
		// first screen has the value "0".
		EXPECT_EQ(entries[i].value, std::to_string(i));
		QRect g = screens[int(i)]->geometry();
		std::string where = std::to_string(g.width()) + "x" + std::to_string(g.height()) + " @ " +
				    std::to_string(g.x()) + "," + std::to_string(g.y());
		// For the one screen of this server the text looked for is of the form "1280x360 @ 0,0";
		// the rest of the name is left open.
		EXPECT_NE(entries[i].name.find(where), std::string::npos) << "Qt has " << where;
	}
	// The list belongs to props, so this comes after its last use.
	obs_properties_destroy(props);
}

TEST_F(ScreenCaptureTest, MonitorCaptureReadsBackTheScreensPicture)
{
	// A red window with a green square on the left half, a blue one on the right.
	xcb_window_t left = env->windows->Create(0, 0, 640, 360, 0xC02020);
	env->windows->AddChild(left, 100, 100, 120, 80, 0x20C020);
	xcb_window_t right = env->windows->Create(640, 0, 640, 360, 0x2020C0);

	TestScene scene;
	obs_data_t *settings = MonitorSettings(0);
	obs_source_t *capture = scene.Add("monitor_capture", settings);
	obs_data_release(settings);
	// The size may not be known right after Add, and a picture read before then could lack the
	// capture.
	ASSERT_TRUE(WaitUntil([&] { return obs_source_get_width(capture) == kScreenWidth; }));
	EXPECT_EQ(obs_source_get_height(capture), uint32_t(kScreenHeight));
	CanvasFrame frame = CaptureCanvas();
	ASSERT_FALSE(frame.Empty());
	EXPECT_TRUE(Near(AverageColour(frame, 10, 10, 60, 60), 0xC02020));
	// The square covers x 100 to 220 and y 100 to 180; sampling from 110 to 210 and 110 to 170
	// keeps ten pixels clear of its edges.
	EXPECT_TRUE(Near(AverageColour(frame, 110, 110, 100, 60), 0x20C020));
	EXPECT_TRUE(Near(AverageColour(frame, 650, 10, 600, 300), 0x2020C0));
	// Below the capture the canvas stays empty.
	EXPECT_TRUE(Near(AverageColour(frame, 0, 400, 1280, 300), 0x000000, 4));
	env->windows->Destroy(left);
	env->windows->Destroy(right);
}

// Only what changed on the screen is grabbed again: every change reaches the picture, and
// the rest of the picture stays as it was.
TEST_F(ScreenCaptureTest, MonitorCaptureFollowsEachChangeOfTheScreen)
{
	xcb_window_t desk = env->windows->Create(0, 0, 1280, 360, 0x303030);
	xcb_window_t square = env->windows->AddChild(desk, 100, 100, 120, 80, 0x20C020);
	xcb_window_t bar = env->windows->AddChild(desk, 700, 20, 500, 40, 0x2020C0);

	TestScene scene;
	obs_data_t *settings = MonitorSettings(0);
	obs_source_t *capture = scene.Add("monitor_capture", settings);
	obs_data_release(settings);
	ASSERT_TRUE(WaitUntil([&] { return obs_source_get_width(capture) == kScreenWidth; }));
	// The first picture has to be there before the steps begin, otherwise a step could pass on the
	// initial grab and prove nothing about changes.
	ASSERT_TRUE(WaitUntil([] { return Near(AverageColour(CaptureFreshCanvas(), 110, 110, 100, 60), 0x20C020); }));

	// The steps run in order and build on each other: the third changes nothing and checks that
	// the place the square left in the second shows the desk again.
	struct Step {
		const char *what;
		std::function<void()> change;
		uint32_t x, y, width, height, rgb;
	} steps[] = {
	    {"the square repainted", [&] { env->windows->Repaint(square, 0xC02020); }, 110, 110, 100, 60, 0xC02020},
	    {"the square moved", [&] { env->windows->Move(square, 400, 200); }, 410, 210, 100, 60, 0xC02020},
	    {"where it was", [] {}, 110, 110, 100, 60, 0x303030},
	    {"the bar repainted twice", [&] {
		     // Two changes of one area in quick succession: the picture must end on the second
		     // colour, not stay on the first.
		     env->windows->Repaint(bar, 0xE0E020);
		     env->windows->Repaint(bar, 0x20E0E0);
	     }, 710, 25, 480, 30, 0x20E0E0},
	};
	for (const Step &step : steps) {
		SCOPED_TRACE(step.what);
		// The change is made once, outside the wait, so that polling does not trigger further
		// updates.
		step.change();
		EXPECT_TRUE(WaitUntil([&] {
			return Near(AverageColour(CaptureFreshCanvas(), step.x, step.y, step.width, step.height), step.rgb);
		}));
	}
	// Untouched all along.
	CanvasFrame frame = CaptureFreshCanvas();
	// Neither sample meets a changed area: the square ends at x 400 to 520, and the bar lies at y
	// 20 to 60, above both.
	EXPECT_TRUE(Near(AverageColour(frame, 10, 200, 300, 150), 0x303030));
	EXPECT_TRUE(Near(AverageColour(frame, 900, 200, 300, 150), 0x303030));
	env->windows->Destroy(desk);
}

TEST_F(ScreenCaptureTest, AMonitorThatDoesNotExistIsLoggedNotFatal)
{
	// Has to exist before the source is added, or the line could be logged before anyone listens.
	LogCapture log;
	TestScene scene;
	obs_data_t *settings = MonitorSettings(7);
	obs_source_t *capture = scene.Add("monitor_capture", settings);
	obs_data_release(settings);
	EXPECT_TRUE(log.WaitForLine("monitor 7 does not exist"));
	EXPECT_FALSE(CaptureCanvas().Empty());

	// The same source is given a valid monitor, which shows that the earlier failure is not
	// permanent.
	obs_data_t *fixed = MonitorSettings(0);
	obs_source_update(capture, fixed);
	obs_data_release(fixed);
	EXPECT_TRUE(WaitUntil([&] { return obs_source_get_width(capture) == kScreenWidth; }));
}

TEST_F(ScreenCaptureTest, WindowListShowsTitledTopLevelWindows)
{
	xcb_window_t titled = env->windows->Create(20, 20, 100, 100, 0x808080, "Lesson notes", "Writer");
	xcb_window_t untitled = env->windows->Create(40, 40, 100, 100, 0x808080);
	obs_properties_t *props = obs_get_source_properties("window_capture");
	obs_property_t *list = obs_properties_get(props, "window");
	ASSERT_EQ(obs_property_list_format(list), OBS_COMBO_FORMAT_STRING);
	std::vector<ListEntry> entries = ListEntries(list);
	char id[16];
	snprintf(id, sizeof(id), "0x%x", titled);
	// The whole list is compared, so the untitled window must be absent, and so must any window
	// left by another test. The value is the window id in hexadecimal, as window_capture takes it
	// in its settings.
	EXPECT_EQ(entries, (std::vector<ListEntry>{{"[Writer] Lesson notes", id}}));
	obs_properties_destroy(props);
	env->windows->Destroy(titled);
	env->windows->Destroy(untitled);
}

TEST_F(ScreenCaptureTest, WindowCaptureFollowsTheWindowAndWaitsForItToReturn)
{
	xcb_window_t window = env->windows->Create(50, 50, 200, 100, 0xC02020, "Moving window");
	env->windows->AddChild(window, 0, 0, 50, 50, 0x20C020);
	char id[16];
	snprintf(id, sizeof(id), "0x%x", window);
	obs_data_t *settings = obs_data_create();
	// The id finds the window now; owner and title are what a later window can be matched by once
	// this one is gone.
	obs_data_set_string(settings, "window", id);
	obs_data_set_string(settings, "owner_name", "KorvoTest");
	obs_data_set_string(settings, "window_name", "Moving window");
	TestScene scene;
	obs_source_t *capture = scene.Add("window_capture", settings);
	obs_data_release(settings);
	ASSERT_TRUE(WaitUntil([&] { return obs_source_get_width(capture) == 200; }));

	// Samples are in the window's own coordinates, so the same two rectangles hold wherever the
	// window is on the screen.
	auto expectWindowPicture = [&](const char *when) {
		SCOPED_TRACE(when);
		CanvasFrame frame = CaptureCanvas(4);
		ASSERT_FALSE(frame.Empty());
		EXPECT_TRUE(Near(AverageColour(frame, 10, 10, 30, 30), 0x20C020));
		EXPECT_TRUE(Near(AverageColour(frame, 100, 30, 80, 50), 0xC02020));
	};
	expectWindowPicture("at first");

	env->windows->Move(window, 900, 200);
	expectWindowPicture("moved");
	// Only 80 columns and 60 rows remain on the 1280x360 screen. The red sample starts at column
	// 100, so it passes only if the hidden part is captured too.
	env->windows->Move(window, 1200, 300); // partly off the screen
	expectWindowPicture("partly off the screen");
	// Spans x 1150 to 1350 and y 250 to 450, which hides all that was still visible of the window.
	xcb_window_t cover = env->windows->Create(1150, 250, 200, 200, 0x2020C0);
	expectWindowPicture("covered by another window");
	env->windows->Destroy(cover);

	env->windows->Resize(window, 300, 150);
	EXPECT_TRUE(WaitUntil([&] { return obs_source_get_width(capture) == 300; }));
	EXPECT_EQ(obs_source_get_height(capture), 150u);

	env->windows->Destroy(window);
	EXPECT_TRUE(WaitUntil([&] {
		CanvasFrame frame = CaptureCanvas(1);
		return !frame.Empty() && Near(AverageColour(frame, 0, 0, 300, 150), 0x000000, 4);
	})) << "a closed window shows black";

	// A window of the same owner and title comes back: the capture follows it.
	xcb_window_t again = env->windows->Create(300, 100, 200, 100, 0xC02020, "Moving window");
	env->windows->AddChild(again, 0, 0, 50, 50, 0x20C020);
	// The closed window was last 300 wide, so a width of 200 shows that the new one has been
	// picked up.
	EXPECT_TRUE(WaitUntil([&] { return obs_source_get_width(capture) == 200; }));
	expectWindowPicture("returned");
	env->windows->Destroy(again);
}

// Position is in canvas pixels and one scale serves both axes: the 1280x360 screen at 0.5 takes up
// 640x180.
void Place(TestScene &scene, obs_source_t *source, float x, float y, float scale)
{
	obs_sceneitem_t *item = scene.ItemOf(source);
	vec2 position, size;
	vec2_set(&position, x, y);
	vec2_set(&size, scale, scale);
	obs_sceneitem_set_pos(item, &position);
	obs_sceneitem_set_scale(item, &size);
}

// One scene with a camera, the screen, a window, an image and a text, saved as
// artefacts/linux-sources-scene.png for a person to look at.
TEST_F(ScreenCaptureTest, ASceneHoldingEachSourceShowsThemAll)
{
	xcb_window_t desk = env->windows->Create(0, 0, 1280, 360, 0x303640);
	env->windows->AddChild(desk, 40, 40, 500, 280, 0x4A90D9);
	xcb_window_t board = env->windows->Create(700, 60, 400, 240, 0xF2F2F2, "Class board", "Board");
	env->windows->AddChild(board, 20, 20, 120, 80, 0xE05030);
	env->windows->AddChild(board, 160, 20, 220, 200, 0x40A060);

	// Declared before the scene so that the folder, deleted by its destructor, outlasts the source
	// that reads the picture from it.
	QTemporaryDir dir;
	QImage picture(240, 160, QImage::Format_RGB32);
	picture.fill(QColor(0xF5, 0xC5, 0x42));
	QPainter painter(&picture);
	painter.setBrush(QColor(0x8E, 0x44, 0xAD));
	painter.drawEllipse(60, 20, 120, 120);
	painter.end();
	QString path = dir.filePath("badge.png");
	ASSERT_TRUE(picture.save(path));

	TestScene scene;
	obs_data_t *camera = obs_data_create();
	obs_data_set_string(camera, "video_device_id", "test_camera");
	obs_source_t *cameraSource = scene.Add("dshow_input", camera);
	obs_data_release(camera);
	obs_data_t *monitor = MonitorSettings(0);
	obs_source_t *monitorSource = scene.Add("monitor_capture", monitor);
	obs_data_release(monitor);
	obs_data_t *window = obs_data_create();
	char id[16];
	snprintf(id, sizeof(id), "0x%x", board);
	obs_data_set_string(window, "window", id);
	obs_data_set_string(window, "owner_name", "Board");
	obs_data_set_string(window, "window_name", "Class board");
	obs_source_t *windowSource = scene.Add("window_capture", window);
	obs_data_release(window);
	obs_data_t *image = obs_data_create();
	obs_data_set_string(image, "file", path.toUtf8().constData());
	obs_source_t *imageSource = scene.Add("image_source", image);
	obs_data_release(image);
	obs_data_t *text = obs_data_create();
	obs_data_set_string(text, "text", "Korvo Live class");
	obs_data_set_int(text, "color", 0xFFFFFFFF);
	obs_data_set_bool(text, "outline", true);
	obs_data_t *font = obs_data_create();
	obs_data_set_string(font, "face", "DejaVu Sans");
	obs_data_set_int(font, "size", 56);
	obs_data_set_int(font, "flags", 1);
	obs_data_set_obj(text, "font", font);
	obs_data_release(font);
	obs_source_t *textSource = scene.Add("text_gdiplus", text);
	obs_data_release(text);

	// The places are chosen so that no source covers a sampled spot of another: the half-size
	// screen ends at y 180 and the window starts at 200, ending at x 400, before the image at 440.
	Place(scene, monitorSource, 0, 0, 0.5f);
	Place(scene, cameraSource, 660, 0, 0.5f);
	Place(scene, windowSource, 0, 200, 1.0f);
	Place(scene, imageSource, 440, 220, 1.0f);
	Place(scene, textSource, 700, 420, 1.0f);
	ASSERT_TRUE(WaitUntil([&] {
		return obs_source_get_width(cameraSource) && obs_source_get_width(monitorSource) &&
		       obs_source_get_width(windowSource) && obs_source_get_width(textSource);
	}));
	CanvasFrame frame = CaptureCanvas(6);
	ASSERT_FALSE(frame.Empty());
	// Saved ahead of the colour checks, so the picture is there to look at when one of them fails.
	std::string saved = SaveArtefact(frame, "linux-sources-scene");
	std::printf("scene screenshot: %s\n", saved.c_str());
	// At half scale the child window at 40,40 of 500x280 lands on x 20 to 270 and y 20 to 160,
	// around this sample.
	EXPECT_TRUE(Near(AverageColour(frame, 30, 30, 40, 40), 0x4A90D9, 16)) << "screen";
	EXPECT_TRUE(Near(AverageColour(frame, 30, 230, 60, 40), 0xE05030, 16)) << "window";
	// Picture pixels 5 to 35, left of the circle, which starts at 60.
	EXPECT_TRUE(Near(AverageColour(frame, 445, 225, 30, 30), 0xF5C542, 16)) << "image";
	// Only brightness is checked, as the sum of three channel averages; an empty canvas would give
	// 0. The rectangle runs past the canvas at 1280 and is clipped there.
	Rgb cameraBars = AverageColour(frame, 660, 0, 640, 120);
	EXPECT_GT(cameraBars.r + cameraBars.g + cameraBars.b, 150.0) << "camera";
	env->windows->Destroy(board);
	env->windows->Destroy(desk);
}

} // namespace
