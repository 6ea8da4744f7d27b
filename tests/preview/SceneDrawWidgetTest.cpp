/*
 * Runs the drawing toolbar against a live scene and judges it by button states and by the pixels
 * of the rendered canvas. Clicks on the bar choose a tool and colour, a scene added through the
 * engine brings the scene change, and DrawOnScene then sends mouse input straight to the scene's
 * source. Shows searches a captured frame for the stroke, so a test must drain the event queue
 * before it draws and capture again after a change.
 */
#include "EventLoopWait.h"
#include "ObsTestRuntime.h"
#include "PropertyPanelFixture.h"
#include "SceneDrawWidget.h"

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QTest>

#include "enginekit/LiveCoreEngine.h"
#include "linux-sources/SceneDrawing.h"

namespace
{

// The preview in interaction mode draws with the left button: a press, moves, a release,
// in canvas units.
void DrawOnScene(obs_source_t *scene, int x0, int y0, int x1, int y1)
{
	// One event struct serves the whole stroke; the release repeats the end point, so the stroke
	// ends where the last move left it.
	obs_mouse_event event = {};
	event.x = x0;
	event.y = y0;
	SendSceneMouseClick(scene, &event, SceneDrawInput, false, 0);
	event.x = (x0 + x1) / 2;
	event.y = (y0 + y1) / 2;
	SendSceneMouseMove(scene, &event, false);
	event.x = x1;
	event.y = y1;
	SendSceneMouseMove(scene, &event, false);
	SendSceneMouseClick(scene, &event, SceneDrawInput, true, 0);
}

// Some pixel of the 7 x 7 square round (x, y) has the colour (0xRRGGBB): a stroke a few
// pixels wide passes there.
bool Shows(const CanvasFrame &frame, int x, int y, uint32_t rgb)
{
	const int want[3] = {int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)};
	for (int dy = -3; dy <= 3; ++dy)
		for (int dx = -3; dx <= 3; ++dx) {
			// The point must lie at least 3 pixels inside the frame, since a negative coordinate
			// would wrap in the cast.
			const uint8_t *pixel = frame.Pixel(uint32_t(x + dx), uint32_t(y + dy));
			bool near = true;
			// For 0x0000FF a pixel passes with red and green below 60 and blue above 195, which
			// leaves room for blending at a stroke's edge.
			for (int c = 0; c < 3; ++c)
				near = near && std::abs(int(pixel[c]) - want[c]) < 60;
			if (near)
				return true;
		}
	return false;
}

class SceneDrawWidgetTest : public PropertyPanelFixture
{
protected:
	void SetUp() override
	{
		PropertyPanelFixture::SetUp();
		bar = new SceneDrawWidget(window.get());
		bar->setFixedHeight(34);
		ShowPanel(bar);
	}

	template <typename T> T *Child(const char *name)
	{
		// The qualified name is needed because this template hides the base one.
		return PropertyPanelFixture::Child<T>(bar, name);
	}

	// The canvas in its own pixels; a scene has the canvas's size.
	CanvasFrame Canvas() { return CaptureCanvas(4); }

	SceneDrawWidget *bar = nullptr;
};

TEST_F(SceneDrawWidgetTest, TheFirstSceneChangeChoosesPenAndRed)
{
	EXPECT_EQ(Child<QPushButton>("penButton")->isChecked(), false);
	EXPECT_EQ(Child<QPushButton>("redColorBtn")->isChecked(), false);
	engine->AddScene("Scene 2");
	ASSERT_TRUE(
	    ProcessEventsUntil([&] { return Child<QPushButton>("penButton")->isChecked(); }));
	EXPECT_TRUE(Child<QPushButton>("redColorBtn")->isChecked());
	EXPECT_FALSE(Child<QCheckBox>("openDrawBtn")->isChecked());
	EXPECT_FALSE(Child<QFrame>("drawFrame")->isVisible());
}

TEST_F(SceneDrawWidgetTest, ASceneSwitchSendsTheChosenRectangleAndBlueToTheNewScene)
{
	obs_video_info ovi = {};
	obs_get_video_info(&ovi);
	const int w = int(ovi.base_width), h = int(ovi.base_height);

	QTest::mouseClick(Child<QCheckBox>("openDrawBtn"), Qt::LeftButton);
	EXPECT_TRUE(window->interactive);
	ASSERT_TRUE(Child<QFrame>("drawFrame")->isVisible());
	QTest::mouseClick(Child<QPushButton>("rectButton"), Qt::LeftButton);
	QTest::mouseClick(Child<QPushButton>("blueColorBtn"), Qt::LeftButton);

	engine->AddScene("Scene 2");
	OBSSource second = window->GetCurrentSceneSource();
	ASSERT_STREQ(obs_source_get_name(second), "Scene 2");
	Drain();
	// The draw box follows the preview's mode at each change.
	EXPECT_TRUE(Child<QCheckBox>("openDrawBtn")->isChecked());
	EXPECT_TRUE(Child<QPushButton>("rectButton")->isChecked());

	// With a 1920 x 1080 canvas the corners are (480, 270) and (1440, 810), so the top edge
	// crosses the middle column at a quarter of the height, while a pen stroke would run through
	// the centre.
	DrawOnScene(second, w / 4, h / 4, w * 3 / 4, h * 3 / 4);
	CanvasFrame frame = Canvas();
	ASSERT_FALSE(frame.Empty());
	const int fx = int(frame.width), fy = int(frame.height);
	EXPECT_TRUE(Shows(frame, fx / 2, fy / 4, 0x0000FF)) << "the rectangle's top edge is blue";
	EXPECT_TRUE(Shows(frame, fx * 3 / 4, fy / 2, 0x0000FF)) << "and its right edge";
	EXPECT_FALSE(Shows(frame, fx / 2, fy / 2, 0x0000FF)) << "a rectangle, not a pen stroke";

	QTest::mouseClick(Child<QPushButton>("clearButton"), Qt::LeftButton);
	EXPECT_FALSE(Shows(Canvas(), fx / 2, fy / 4, 0x0000FF)) << "clear left the drawing";

	QTest::mouseClick(Child<QCheckBox>("openDrawBtn"), Qt::LeftButton);
	EXPECT_FALSE(window->interactive);
	EXPECT_FALSE(Child<QFrame>("drawFrame")->isVisible());
}

} // namespace
