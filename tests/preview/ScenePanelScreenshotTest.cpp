/*
 * Builds a lesson-like scene, reorders it by a drop in the source list and takes a picture of the
 * window, checking rows, item order and picture on the way. Camera, caption and slide are added in
 * turn, the drop moves the caption over the slide, and a label beside the panel then shows the
 * rendered canvas. The order matters: the drop must reach the scene before the canvas is captured,
 * and the label needs its picture before the shot.
 */
#include "ScenePanelFixture.h"
#include "ObsTestRuntime.h"
#include "ScreenshotFolder.h"
#include "ScreenshotScenes.h"
#include "SourceControlWidget.h"
#include "SourceItemWidget.h"
#include "SourceListWidget.h"
#include "SourceRows.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "enginekit/ItemGeometry.h"
#include "enginekit/LiveCoreEngine.h"

#include <memory>

namespace
{

class ScenePanelScreenshotTest : public ScenePanelFixture
{
protected:
	// A slide as a teacher might show one: a title and three lines on a light page.
	QString DrawSlide(const QTemporaryDir &folder) const
	{
		QImage slide = SlidePicture(640, 360, "Photosynthesis");
		QPainter painter(&slide);
		QFont body = painter.font();
		painter.setPen(QColor("#2b2e36"));
		body.setPixelSize(22);
		body.setBold(false);
		painter.setFont(body);
		const char *lines[] = {"1. Light is absorbed by chlorophyll",
				       "2. Water is split, oxygen released",
				       "3. Carbon dioxide becomes sugar"};
		// Baselines fall at 120, 168 and 216 in the 360-pixel page.
		for (int i = 0; i < 3; ++i)
			painter.drawText(QPoint(32, 120 + i * 48), lines[i]);
		// The painter has to let go of the image before it is saved.
		painter.end();
		const QString path = folder.filePath("slide.png");
		slide.save(path);
		return path;
	}
};

TEST_F(ScenePanelScreenshotTest, TwoScenesThreeRowsOneStripOpenAndThePreviewInTheNewOrder)
{
	StartEngine();
	engine->AddScene("Scene 2");
	// Adding Scene 2 made it current, so the first row is picked to build in Scene 1.
	SceneList()->setCurrentRow(0);
	Drain();
	OBSScene scene = CurrentScene();
	obs_video_info ovi = {};
	obs_get_video_info(&ovi);

	OBSDataAutoRelease camera = obs_data_create();
	obs_data_set_string(camera, "video_device_id", "test_camera");
	obs_sceneitem_t *cameraItem = AddSource(scene, "dshow_input", "Camera", camera);
	StretchToScreen(cameraItem, OBS_BOUNDS_STRETCH);

	OBSDataAutoRelease caption = CaptionSettings("Welcome to today's class", 0xFF2FC4F0, 52);
	obs_sceneitem_t *captionItem = AddSource(scene, "text_gdiplus", "Caption", caption);
	vec2 captionAt;
	// Positions are shares of the canvas, so the layout holds at other sizes: on 1920 x 1080 this
	// is about (461, 605).
	vec2_set(&captionAt, float(ovi.base_width) * 0.24f, float(ovi.base_height) * 0.56f);
	obs_sceneitem_set_pos(captionItem, &captionAt);

	// Lives to the end of the test, as the slide's source reads its file from here.
	QTemporaryDir folder;
	OBSDataAutoRelease slide = obs_data_create();
	obs_data_set_string(slide, "file", DrawSlide(folder).toUtf8().constData());
	obs_sceneitem_t *slideItem = AddSource(scene, "image_source", "Slide", slide);
	vec2 slideAt, slideScale;
	vec2_set(&slideAt, float(ovi.base_width) * 0.06f, float(ovi.base_height) * 0.10f);
	vec2_set(&slideScale, 1.1f, 1.1f);
	obs_sceneitem_set_pos(slideItem, &slideAt);
	obs_sceneitem_set_scale(slideItem, &slideScale);
	Drain();
	ASSERT_EQ(RowNames(), (std::vector<std::string>{"Slide", "Caption", "Camera"}));

	// The caption dragged over the slide: row 1 dropped before row 0.
	QAbstractItemModel *model = SourceList()->model();
	// index(1, 0) is row 1, the caption; calling the model directly needs no simulated mouse drag.
	std::unique_ptr<QMimeData> drag(model->mimeData({model->index(1, 0)}));
	ASSERT_TRUE(model->dropMimeData(drag.get(), Qt::MoveAction, 0, 0, QModelIndex()));
	ASSERT_EQ(TopFirstNames(scene), (std::vector<std::string>{"Caption", "Slide", "Camera"}));

	// The slide's action strip open.
	SourceItemWidget *slideRow = RowWidget(SourceList(), 1);
	// The slide moved to row 1 with the drop.
	QTest::mouseClick(slideRow->findChild<QPushButton *>("menuButton"), Qt::LeftButton);
	Drain();

	auto *preview = new QLabel();
	preview->setObjectName("previewStandIn");
	preview->setAlignment(Qt::AlignCenter);
	preview->setFixedSize(704, 396);
	preview->setStyleSheet("background-color: #0e0f12;");
	static_cast<QHBoxLayout *>(window->layout())->insertWidget(0, preview);
	// 704 for the preview and 320 for the panel, which keeps the width it had alone.
	window->resize(704 + 320, 560);
	CanvasFrame frame;
	const QPixmap canvas = CanvasPicture(preview->size(), frame);
	ASSERT_FALSE(canvas.isNull());
	preview->setPixmap(canvas);

	ScreenshotFolder shots;
	bool uncovered = false;
	QImage shot = TakeUncovered(shots, window.get(), "scene-panel", uncovered);
	ASSERT_FALSE(shot.isNull());
	EXPECT_TRUE(uncovered) << "another window stayed over the shot";
	EXPECT_TRUE(ScreenshotFolder::LooksLikeAWindow(shot));
	// The bottom right corner belongs to the panel, as the preview was put in on the left.
	EXPECT_TRUE(ScreenshotFolder::IsDark(shot, QPoint(shot.width() - 8, shot.height() - 8)));
	EXPECT_TRUE(slideRow->findChild<QWidget *>("actionStack")->isVisible());
	EXPECT_EQ(panel->SceneCount(), 2);
	EXPECT_EQ(panel->SourceCount(), 3);
}

} // namespace
