/*
 * Checks the camera page and the camera bar against real scene items: flipping, the beauty button,
 * the panels, the device list, the background choice and the drawing. The fixture supplies the
 * scene and its sources, and the tests build the widgets on an item, operate them as a user would
 * and read the result back from the item, the source settings or rendered pixels. Global state
 * such as the beauty switch, the live scene or the device list is set before the widget that
 * depends on it is built.
 */
#include "CameraTestFixture.h"
#include "CameraDevicesWidget.h"
#include "CameraFacebeautyDialog.h"
#include "CameraProperties.h"
#include "CameraPropertiesDialog.h"
#include "OBSApp.h"
#include "ChromakeyProperties.h"

#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "enginekit/ItemGeometry.h"

#include <memory>

namespace
{

using CameraBarTest = CameraTestFixture;

// The button is looked up by its Qt object name, so the text must match the widget's spelling
// exactly.
struct FlipCase {
	const char *button;
	bool horizontal;
};

class CameraFlipTest : public CameraTestFixture, public ::testing::WithParamInterface<FlipCase>
{
};

// The camera page and the camera bar share the flip; both are checked.
TEST_P(CameraFlipTest, OneFlipMirrorsInPlaceAndTwoBringBackScaleAndPosition)
{
	obs_sceneitem_t *item = AddTestCamera();
	ASSERT_TRUE(WaitForSize(obs_sceneitem_get_source(item)));
	vec2 position, scale;
	vec2_set(&position, 120.0f, 40.0f);
	vec2_set(&scale, 0.25f, 0.4f);
	obs_sceneitem_set_pos(item, &position);
	obs_sceneitem_set_scale(item, &scale);
	obs_sceneitem_force_update_transform(item);
	// The corner of the drawn box is the reference, not the item's position: a negative scale
	// mirrors the item about its origin, so the position has to move for the box to stay in place.
	const vec2 topLeft = GetItemTL(item);

	// Both rounds use the same item, so the second one depends on the first having brought the
	// scale back to 0.25 x 0.4.
	for (int kind = 0; kind < 2; ++kind) {
		SCOPED_TRACE(kind == 0 ? "camera page" : "camera bar");
		std::unique_ptr<QWidget> widget;
		if (kind == 0)
			widget = std::make_unique<CameraDevicesWidget>(nullptr, OBSSceneItem(item));
		else
			widget = std::make_unique<CameraProperties>(nullptr, OBSSceneItem(item));
		auto *button = widget->findChild<QPushButton *>(GetParam().button);
		// findChild gives null for an unknown name, and the click below would then dereference it.
		ASSERT_TRUE(button);

		button->click();
		vec2 flipped;
		obs_sceneitem_get_scale(item, &flipped);
		EXPECT_FLOAT_EQ(flipped.x, GetParam().horizontal ? -0.25f : 0.25f);
		EXPECT_FLOAT_EQ(flipped.y, GetParam().horizontal ? 0.4f : -0.4f);
		const vec2 mirroredTopLeft = GetItemTL(item);
		EXPECT_NEAR(mirroredTopLeft.x, topLeft.x, 0.01);
		EXPECT_NEAR(mirroredTopLeft.y, topLeft.y, 0.01);

		button->click();
		vec2 back, backPosition;
		obs_sceneitem_get_scale(item, &back);
		obs_sceneitem_get_pos(item, &backPosition);
		EXPECT_FLOAT_EQ(back.x, 0.25f);
		EXPECT_FLOAT_EQ(back.y, 0.4f);
		// After two flips the position itself must be back at 120, 40, so that repeated flipping
		// does not make the camera wander.
		EXPECT_NEAR(backPosition.x, 120.0f, 0.01);
		EXPECT_NEAR(backPosition.y, 40.0f, 0.01);
	}
}

INSTANTIATE_TEST_SUITE_P(Buttons, CameraFlipTest,
			 ::testing::Values(FlipCase{"hfilpButton", true},
					   FlipCase{"vfilpButton", false}));

TEST_F(CameraBarTest, TheFaceBeautyButtonsShowOnlyWhereTheLoginDataEnablesBeauty)
{
	obs_sceneitem_t *item = AddTestCamera();
	for (bool enabled : {false, true}) {
		// Set before the widgets are made, and fresh ones are made in each round, so they start
		// out with the value under test.
		SetBeautyEnabled(enabled);
		CameraDevicesWidget page(nullptr, item);
		CameraProperties bar(nullptr, item);
		// A child widget counts as visible only while its window is shown, so without these calls
		// the enabled round would fail.
		page.show();
		bar.show();
		EXPECT_EQ(page.findChild<QPushButton *>("facebeautyButton")->isVisible(), enabled);
		EXPECT_EQ(bar.findChild<QPushButton *>("facebeautyButton")->isVisible(), enabled);
	}
}

TEST_F(CameraBarTest, TheBarsButtonsOpenTheirPanelsAndClosingOnlyHidesThem)
{
	obs_sceneitem_t *item = AddTestCamera();
	CameraProperties bar(nullptr, item);
	bar.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
	QTest::mouseClick(bar.findChild<QPushButton *>("advanceBtn"), Qt::LeftButton);
	ASSERT_TRUE(bar.PropertiesDialog());
	EXPECT_TRUE(bar.PropertiesDialog()->isVisible());
	// Named in the desktop's window lists, though its strip carries no text.
	EXPECT_EQ(bar.PropertiesDialog()->windowTitle(), QTStr("CameraParamSetting"));
	bar.PropertiesDialog()->close();
	EXPECT_FALSE(bar.PropertiesDialog()->isVisible());
	// The pointer is checked after close() because the bar keeps its dialog, and the settings in
	// it, for the next opening.
	EXPECT_TRUE(bar.PropertiesDialog()) << "closed, not deleted";
	QTest::mouseClick(bar.findChild<QPushButton *>("facebeautyButton"), Qt::LeftButton);
	EXPECT_TRUE(bar.FacebeautyDialog()->isVisible());
}

TEST_F(CameraBarTest, AWheelTurnOverTheDeviceListLeavesTheCameraAlone)
{
	// Two devices are needed: with the first one selected, a wheel turn downwards has somewhere to
	// go and the test can fail.
	CameraListsSource::SetDevices({{"First", "lists-0"}, {"Second", "lists-1"}});
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_string(settings, "video_device_id", "lists-0");
	obs_sceneitem_t *item = AddSource(CameraListsSource::id, "Lists", settings);
	CameraDevicesWidget page(nullptr, item);
	page.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
	auto *list = page.findChild<QComboBox *>("camCombo");
	ASSERT_EQ(list->count(), 2);
	ASSERT_EQ(list->currentIndex(), 0);
	const QPoint centre = list->rect().center();
	// An angle of -120 is one notch down, which would move an ordinary combo box from index 0 to
	// 1.
	QWheelEvent wheel(centre, list->mapToGlobal(centre), QPoint(), QPoint(0, -120),
			  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
	// sendEvent delivers the event before it returns, so the index can be checked right away
	// without waiting.
	QCoreApplication::sendEvent(list, &wheel);
	EXPECT_EQ(list->currentIndex(), 0);
	// The source's own settings are read as well, since the camera could have been switched
	// without the list showing it.
	OBSDataAutoRelease after = obs_source_get_settings(obs_sceneitem_get_source(item));
	EXPECT_STREQ(obs_data_get_string(after, "video_device_id"), "lists-0");
}

TEST_F(CameraBarTest, ABackgroundItemIsOfferedOnlyInTheDocumentModeAndOnlyWhenThereIsOne)
{
	QTemporaryDir folder;
	QImage picture(64, 36, QImage::Format_RGB32);
	picture.fill(Qt::darkCyan);
	picture.save(folder.filePath("bg.png"));
	obs_sceneitem_t *camera = AddTestCamera();
	obs_sceneitem_t *image = AddImage("camera_image", folder.filePath("bg.png"));

	// Only scene 2 together with an item offers the background. Scenes 0 and 1 have an item and
	// still do not, and scene 2 without one does not either.
	struct Case {
		int liveScene;
		bool withItem;
		bool offered;
	} cases[] = {{0, true, false}, {1, true, false}, {2, false, false}, {2, true, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.liveScene);
		SetLiveScene(c.liveScene);
		CameraDevicesWidget page(nullptr, camera);
		page.SetBackgroundItem(c.withItem ? OBSSceneItem(image) : OBSSceneItem());
		auto *panel = page.PropertiesDialog()->ChromaPanel();
		// The button's existence is compared, not its visibility, so the panel does not have to be
		// shown.
		EXPECT_EQ(panel->findChild<QPushButton *>("ChromaKeyBackground") != nullptr,
			  c.offered);
	}
}

TEST_F(CameraBarTest, ThePageDrawsTheCameraFittedIntoItsDisplayAndNothingBeforeTheFirstFrame)
{
	obs_sceneitem_t *camera = AddTestCamera();
	// A source that never has a picture, as a camera before its first frame.
	obs_sceneitem_t *silent = AddSource(CameraListsSource::id, "No Frames", nullptr);
	ASSERT_TRUE(WaitForSize(obs_sceneitem_get_source(camera)));
	// Makes sure the silent source really has no size, or the empty picture below would prove
	// nothing.
	ASSERT_EQ(obs_source_get_width(obs_sceneitem_get_source(silent)), 0u);

	CameraDevicesWidget page(nullptr, camera);
	CameraDevicesWidget silentPage(nullptr, silent);
	// A 1280 x 720 picture in a 298 x 300 display: 298 x 167 in the middle, bars above and
	// below.
	const QImage drawn = RenderTarget(298, 300, [&](uint32_t cx, uint32_t cy) {
		CameraDevicesWidget::DrawCallback(&page, cx, cy);
	});
	const QImage empty = RenderTarget(298, 300, [&](uint32_t cx, uint32_t cy) {
		CameraDevicesWidget::DrawCallback(&silentPage, cx, cy);
	});
	ASSERT_FALSE(drawn.isNull());
	// The colour a pixel keeps when the callback has not drawn on it.
	const QRgb magenta = qRgba(255, 0, 255, 255);
	EXPECT_EQ(drawn.pixel(149, 20), magenta);
	EXPECT_EQ(drawn.pixel(149, 280), magenta);
	EXPECT_NE(drawn.pixel(149, 150), magenta);
	// The picture starts at about row 66, as (300 - 167) / 2, so this point lies just inside its
	// top edge and close to the left one. It shows that the full width is used, with bars above
	// and below only.
	EXPECT_NE(drawn.pixel(2, 70), magenta);
	for (QPoint point : {QPoint(0, 0), QPoint(149, 150), QPoint(297, 299)})
		EXPECT_EQ(empty.pixel(point), magenta);
}

} // namespace
