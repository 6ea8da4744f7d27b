/*
 * Takes pictures of the camera windows in use and checks that they painted. The first test places
 * the Test Camera over a background, builds a studio window by hand, and mirrors and keys the
 * camera through the widgets before the shots; the second walks through the beauty panel's two
 * pages and the capture dialog. Order matters: a filter added by a click is waited for with events
 * running, so that a picture shows the finished state.
 */
#include "CameraTestFixture.h"
#include "CameraCaptureDialog.h"
#include "CameraDevicesWidget.h"
#include "CameraFacebeautyDialog.h"
#include "CameraProperties.h"
#include "CameraPropertiesDialog.h"
#include "ObsTestRuntime.h"
#include "ScreenshotScenes.h"
#include "ScreenshotFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "enginekit/ItemGeometry.h"

namespace
{

class CameraScreenshotTest : public CameraTestFixture
{
protected:
	static bool WaitFor(const std::function<bool()> &condition)
	{
		QElapsedTimer clock;
		clock.start();
		// Events must run while waiting, since reports queued for this thread arrive only through
		// them. Gives up after 10000 ms; a condition already true returns without processing any.
		while (!condition() && clock.elapsed() < 10000)
			QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
		return condition();
	}
};

// The studio's camera bar under the canvas, the device test page with its own display, and
// the page's properties dialog with the chroma key on over the default background: the
// Test Camera mirrored on the canvas, its green bar keyed out.
TEST_F(CameraScreenshotTest, TheMirroredTestCameraWithThePropertiesAndChromaPanelsOpen)
{
	ASSERT_TRUE(HasFilterType("chroma_key_filter"));
	SetLiveScene(2);
	obs_video_info ovi = {};
	obs_get_video_info(&ovi);
	obs_sceneitem_t *background =
	    AddImage("camera_image",
		     QCoreApplication::applicationDirPath() + "/default_chromakey_background.jpg");
	StretchToScreen(background, OBS_BOUNDS_STRETCH);
	obs_sceneitem_t *camera = AddTestCamera();
	// An asynchronous source has no size before its first frame, so the layout below waits for
	// one.
	ASSERT_TRUE(WaitForSize(obs_sceneitem_get_source(camera)));
	vec2 scale, corner;
	const float fraction = 0.62f;
	// Makes a picture 1280 wide cover 62% of the canvas width. On a 1920 wide canvas the factor is
	// 1920 * 0.62 / 1280 = 0.93; both axes get it, so the shape is kept.
	vec2_set(&scale, float(ovi.base_width) * fraction / 1280.0f,
		 float(ovi.base_width) * fraction / 1280.0f);
	obs_sceneitem_set_scale(camera, &scale);
	vec2_set(&corner, float(ovi.base_width) * 0.33f, float(ovi.base_height) * 0.30f);
	SetItemTL(camera, corner);

	QWidget window;
	window.setObjectName("cameraStudio");
	window.setStyleSheet("QWidget#cameraStudio { background-color: #1f2127; }");
	auto *canvas = new QLabel(&window);
	canvas->setFixedSize(640, 360);
	canvas->setAlignment(Qt::AlignCenter);
	canvas->setStyleSheet("background-color: #0e0f12;");
	auto *bar = new CameraProperties(&window, camera);
	auto *page = new CameraDevicesWidget(&window, camera);
	page->SetBackgroundItem(background);
	auto *studio = new QVBoxLayout();
	studio->setSpacing(12);
	studio->addWidget(canvas);
	studio->addWidget(bar);
	studio->addStretch();
	auto *layout = new QHBoxLayout(&window);
	layout->setContentsMargins(20, 20, 20, 20);
	layout->setSpacing(28);
	layout->addLayout(studio);
	layout->addWidget(page, 0, Qt::AlignTop);
	window.move(20, 20);
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(&window));

	// Mirrors the camera; the negative scale checked at the end comes from this click.
	bar->findChild<QPushButton *>("hfilpButton")->click();
	page->findChild<QPushButton *>("advanceBtn")->click();
	CameraPropertiesDialog *dialog = page->PropertiesDialog();
	ASSERT_TRUE(dialog && dialog->isVisible());
	// Beside the studio window, 16 pixels past its frame, so neither covers the other in its shot.
	dialog->move(window.frameGeometry().right() + 16, 20);
	auto *chroma = dialog->findChild<QPushButton *>("chromaKeyFilter");
	chroma->click();
	ASSERT_TRUE(WaitFor([&] { return chroma->isEnabled(); }));
	ASSERT_TRUE(chroma->isChecked());

	CanvasFrame frame;
	// Taken after the mirror and the key are in place, because the label shows a still picture and
	// not a live view.
	const QPixmap picture = CanvasPicture(canvas->size(), frame);
	ASSERT_FALSE(picture.isNull());
	canvas->setPixmap(picture);
	// Other tests on the display may cover the windows for a while: each shot is taken again
	// until it shows what the window paints. The page's display is a native window that
	// the studio window's own painting lacks, so there only the canvas and the bar count.
	ScreenshotFolder shots;
	bool uncovered = false;
	// The smallest rectangle round canvas and bar; the comparison with the window's own painting
	// is limited to it.
	const QRect painted = canvas->geometry().united(bar->geometry());
	const QImage shot = TakeUncovered(shots, &window, "camera-dialogs", uncovered, painted);
	ASSERT_FALSE(shot.isNull());
	EXPECT_TRUE(uncovered) << "another window stayed over the studio";
	EXPECT_TRUE(ScreenshotFolder::LooksLikeAWindow(shot));
	const QImage settings = TakeUncovered(shots, dialog, "camera-properties", uncovered);
	ASSERT_FALSE(settings.isNull());
	EXPECT_TRUE(uncovered) << "another window stayed over the properties dialog";
	EXPECT_TRUE(ScreenshotFolder::IsDark(settings,
					     QPoint(settings.width() - 6, settings.height() - 6)));
	vec2 flipped;
	obs_sceneitem_get_scale(camera, &flipped);
	EXPECT_LT(flipped.x, 0.0f);
	dialog->hide();
}

TEST_F(CameraScreenshotTest, TheFaceBeautyPanelWithItsLooksAndTheCaptureDialog)
{
	ASSERT_TRUE(HasFilterType("glowskin_filter"));
	obs_sceneitem_t *camera = AddTestCamera();
	CameraFacebeautyDialog beauty(nullptr, camera);
	beauty.move(40, 40);
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(&beauty));
	beauty.findChild<QPushButton *>("openButton")->click();
	// The looks exist only once the filter is bound, so the shots wait for it.
	ASSERT_TRUE(WaitFor([&] { return beauty.Filter() != nullptr; }));
	ScreenshotFolder shots;
	bool uncovered = false;
	const QImage beautyPage = TakeUncovered(shots, &beauty, "camera-beauty", uncovered);
	ASSERT_FALSE(beautyPage.isNull());
	EXPECT_TRUE(uncovered);
	EXPECT_TRUE(ScreenshotFolder::LooksLikeAWindow(beautyPage));
	beauty.findChild<QPushButton *>("filterButton")->click();
	const QImage looksPage = TakeUncovered(shots, &beauty, "camera-beauty-looks", uncovered);
	ASSERT_FALSE(looksPage.isNull());
	EXPECT_TRUE(uncovered);
	EXPECT_TRUE(ScreenshotFolder::LooksLikeAWindow(looksPage));
	// The capture dialog opens at the same spot, 40, 40, so the panel has to be out of the way.
	beauty.hide();

	CameraCaptureDialog capture(nullptr, scene, true);
	capture.move(40, 40);
	QImage captureShot;
	// exec() blocks, so the shot is taken from inside its loop; reject() then ends the loop
	// without adding a camera.
	QTimer::singleShot(0, &capture, [&] {
		captureShot = TakeUncovered(shots, &capture, "camera-capture", uncovered);
		capture.reject();
	});
	capture.exec();
	ASSERT_FALSE(captureShot.isNull());
	EXPECT_TRUE(uncovered);
	EXPECT_TRUE(ScreenshotFolder::IsDark(captureShot, QPoint(8, captureShot.height() - 8)));
}

} // namespace
