/*
 * Fills a window with property panels over real sources, operates some of their controls and saves
 * screenshots of the result. The document test writes its page pictures first, then adds the
 * sources, draws a stroke through the source's mouse input and waits for the canvas to show it
 * before taking the shot. Besides the general checks on a screenshot, tests look at model data,
 * canvas colours and single pixels. Rendering happens on the video thread, so conditions are
 * polled while events are processed.
 */
#include "BaicWindowCaptrue.h"
#include "DrawProperties.h"
#include "ImageProperties.h"
#include "MediaProperties.h"
#include "MediaTestFiles.h"
#include "MonitorProperties.h"
#include "SceneDrawWidget.h"
#include "EventLoopWait.h"
#include "ObsTestRuntime.h"
#include "PropertyPanelFixture.h"
#include "ScreenshotFolder.h"
#include "ScreenshotScenes.h"
#include "TextProperties.h"
#include "PageListModel.h"

#include <QCheckBox>
#include <QDir>
#include <QTemporaryDir>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "enginekit/ItemGeometry.h"
#include "enginekit/LiveCoreEngine.h"

namespace
{

// Names both the document's folder and the start of each page file in it, and is passed to the
// source as its file_id.
const char *const kFileId = "Photosynthesis-01";
const char *const kTitles[] = {"Photosynthesis", "Light reactions", "The Calvin cycle"};

class PropertyPanelsScreenshotTest : public PropertyPanelFixture
{
protected:
	// A converted document's pages as the page download leaves them: full-size pictures
	// and thumbnails, each with its title and its number.
	void WritePages()
	{
		const QString folder =
		    roots->dataRoot() + "/korvolive-studio/image/" + QString(kFileId);
		QDir().mkpath(folder);
		for (int i = 0; i < 3; ++i) {
			QImage slide = SlidePicture(1280, 720, kTitles[i]);
			QPainter painter(&slide);
			QFont number = painter.font();
			number.setBold(true);
			painter.setPen(QColor("#2f7cf6"));
			// Large enough to survive the thumbnail: 260 of 720 pixels become 65 of 180.
			number.setPixelSize(260);
			painter.setFont(number);
			painter.drawText(QRect(0, 160, 1280, 480), Qt::AlignCenter,
					 QString::number(i + 1));
			// Painting has to be finished before the image is saved.
			painter.end();
			// The index is padded to four digits from zero, so the first page is
			// Photosynthesis-01_0000.jpeg and its thumbnail Photosynthesis-01_0000_s.jpeg.
			const QString name =
			    QString("%1/%2_%3").arg(folder, kFileId).arg(i, 4, 10, QChar('0'));
			ASSERT_TRUE(slide.save(name + ".jpeg", "JPEG", 90));
			ASSERT_TRUE(
			    slide.scaled(320, 180, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
				.save(name + "_s.jpeg", "JPEG", 90));
		}
	}

	// Saves the window's screenshot, uncovered by other tests' windows, and checks that it
	// shows a window in the dark theme. Returns the shot.
	static QImage ExpectShot(QWidget *shown, const char *name)
	{
		ScreenshotFolder shots;
		bool uncovered = false;
		const QImage shot = TakeUncovered(shots, shown, name, uncovered);
		EXPECT_FALSE(shot.isNull());
		// An empty picture has no pixels to check; callers get it back and must test for it
		// themselves.
		if (shot.isNull())
			return shot;
		EXPECT_TRUE(uncovered) << "another window stayed over the shot";
		EXPECT_TRUE(ScreenshotFolder::LooksLikeAWindow(shot));
		// Samples a point 8 pixels in from the bottom right corner.
		EXPECT_TRUE(
		    ScreenshotFolder::IsDark(shot, QPoint(shot.width() - 8, shot.height() - 8)));
		return shot;
	}

	// Looks at every second pixel of every second row, so the result is about a quarter of the
	// matching area. Each channel may be off by up to 39, which lets smoothed edges count: for a
	// red of 47, 80 matches and 87 does not.
	static int CountNear(const CanvasFrame &frame, QColor colour)
	{
		int count = 0;
		for (uint32_t y = 0; y < frame.height; y += 2)
			for (uint32_t x = 0; x < frame.width; x += 2) {
				const uint8_t *p = frame.Pixel(x, y);
				if (std::abs(p[0] - colour.red()) < 40 &&
				    std::abs(p[1] - colour.green()) < 40 &&
				    std::abs(p[2] - colour.blue()) < 40)
					++count;
			}
		return count;
	}
};

TEST_F(PropertyPanelsScreenshotTest, RedOutlinedTextAPenStrokeAndThreeNumberedThumbnails)
{
	// The pages are on disk before the source that refers to them is created.
	WritePages();
	OBSDataAutoRelease document = obs_data_create();
	obs_data_set_int(document, "doc_type", 1);
	obs_data_set_string(document, "file_id", kFileId);
	obs_data_set_string(document, "local_file", "/home/teacher/Biology/Photosynthesis.pptx");
	obs_data_set_int(document, "doc_count", 3);
	obs_data_set_int(document, "doc_index", 0);
	OBSSceneItem board = AddItem("document_source", "Lesson", document);
	StretchToScreen(board, OBS_BOUNDS_STRETCH);
	obs_sceneitem_set_locked(board, true);

	// The colour's bytes run alpha, blue, green, red: F4, 43 and 36 are the red 244, 67, 54 looked
	// for on the canvas below.
	OBSDataAutoRelease caption = CaptionSettings("Welcome to today's class", 0xFF3643F4, 56);
	OBSSceneItem text = AddItem("text_gdiplus", "Caption", caption);
	// As the main window adds a text: with its scroll and opacity filters.
	AddFilter(obs_sceneitem_get_source(text), "scroll_filter");
	AddFilter(obs_sceneitem_get_source(text), "color_filter");
	vec2 at;
	vec2_set(&at, 250.0f, 590.0f);
	obs_sceneitem_set_pos(text, &at);

	auto *preview = new QLabel();
	preview->setObjectName("previewStandIn");
	preview->setAlignment(Qt::AlignCenter);
	preview->setFixedSize(768, 432);
	preview->setStyleSheet("background-color: #0e0f12;");
	auto *textPanel = new TextProperties(window.get(), obs_sceneitem_get_source(text));
	auto *drawPanel = new DrawProperties(window.get(), board);
	auto *layout = static_cast<QVBoxLayout *>(window->layout());
	layout->addWidget(preview, 0, Qt::AlignHCenter);
	layout->addWidget(textPanel);
	window->resize(1000, 720);
	ShowPanel(drawPanel);

	// A pen stroke in blue, drawn with the mouse the preview hands to the locked document.
	QTest::mouseClick(drawPanel->findChild<QPushButton *>("penButton"), Qt::LeftButton);
	QTest::mouseClick(drawPanel->findChild<QPushButton *>("blueColorBtn"), Qt::LeftButton);
	obs_source_t *pages = obs_sceneitem_get_source(board);
	// The page picture is 1280 wide, so this width shows that the source has loaded it.
	ASSERT_TRUE(ProcessEventsUntil([&]() { return obs_source_get_width(pages) == 1280; }));
	// The source takes the written colour on the video thread's next frame.
	const uint32_t frameNow = obs_get_total_frames();
	// Two frames on from the count just read, at least one whole frame has begun after the click
	// on the colour.
	ASSERT_TRUE(ProcessEventsUntil([&]() { return obs_get_total_frames() >= frameNow + 2; }));
	obs_mouse_event event = {};
	// The press carries no position; the moves between it and the release draw the line.
	obs_source_send_mouse_click(pages, &event, 0, false, 1);
	for (int step = 0; step <= 40; ++step) {
		// In page pixels: 41 points from x 820 to 1140, waving up to 90 above and below y 260.
		event.x = 820 + step * 8;
		event.y = 260 + int(90 * std::sin(step / 6.0));
		obs_source_send_mouse_move(pages, &event, false);
	}
	obs_source_send_mouse_click(pages, &event, 0, true, 1);

	CanvasFrame frame;
	// Each try takes a fresh canvas picture and also puts it into the preview label, so the
	// screenshot shows the very frame that passed.
	ASSERT_TRUE(ProcessEventsUntil(
	    [&]() {
		    preview->setPixmap(CanvasPicture(preview->size(), frame));
		    // The slide's blue and the pen's pure blue differ by 124 in green, far beyond the
		    // tolerance, so neither is counted as the other.
		    return !frame.Empty() && CountNear(frame, QColor(47, 124, 246)) > 1000 &&
			   CountNear(frame, QColor(0, 0, 255)) > 20 &&
			   CountNear(frame, QColor(244, 67, 54)) > 200;
	    },
	    15000))
	    << "the slide, the stroke or the red caption is not on the canvas";

	auto *list = drawPanel->findChild<QListView *>("previewDocList");
	// Stops the test here, since the loops below index three rows.
	ASSERT_EQ(list->model()->rowCount(), 3);
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(list->model()->index(i, 0).data(PageListModel::PageNumberRole).toInt(),
			  i + 1);
	// The doc_index of 0 is shown as page 1.
	EXPECT_EQ(drawPanel->findChild<QLabel *>("pageInfoLabel")->text(), "1/3");

	const QImage shot = ExpectShot(window.get(), "property-panels");
	// Each thumbnail shows its slide: the blue title bar above the light page.
	for (int i = 0; !shot.isNull() && i < 3; ++i) {
		// The two probes sit 8 pixels below the cell's top, in the title bar, and 12 pixels in
		// from its left at half height, beside the large centred number.
		const QRect cell = list->visualRect(list->model()->index(i, 0));
		// Cell positions are relative to the list's viewport and the shot covers the window, so
		// they are mapped across.
		const QPoint header =
		    list->viewport()->mapTo(window.get(), QPoint(cell.center().x(), cell.top() + 8));
		const QPoint page =
		    list->viewport()->mapTo(window.get(), QPoint(cell.left() + 12, cell.center().y()));
		const QColor top = shot.pixelColor(header), middle = shot.pixelColor(page);
		EXPECT_LT(top.red(), 90) << "thumbnail " << i + 1;
		EXPECT_GT(top.blue(), 200) << "thumbnail " << i + 1;
		EXPECT_GT(middle.lightness(), 200) << "thumbnail " << i + 1;
	}
}

TEST_F(PropertyPanelsScreenshotTest, MediaImageAndMonitorPanelsAndTheSceneDrawingBar)
{
	// Deletes the clip with the folder when the test ends.
	QTemporaryDir folder;
	const std::string clip = folder.filePath("Morning assembly.mp4").toStdString();
	std::string error;
	// Three seconds of test pattern at 25 frames a second with a 440 Hz tone, so the media source
	// has a real file to open.
	ASSERT_TRUE(
	    MakeClip(clip, "testsrc=size=320x180:rate=25:duration=3", "sine=f=440:duration=3",
		     {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"}, error))
	    << error;
	OBSDataAutoRelease media = obs_data_create();
	obs_data_set_string(media, "local_file", clip.c_str());
	obs_data_set_bool(media, "isPlay", false);
	OBSSceneItem mediaItem = AddItem("ffmpeg_source", "Media", media);
	OBSSceneItem image = AddItem("image_source", "Class photo");
	AddFilter(obs_sceneitem_get_source(image), "color_filter");
	OBSSceneItem screen = AddItem("monitor_capture", "Screen");

	auto *layout = static_cast<QVBoxLayout *>(window->layout());
	auto *bar = new SceneDrawWidget(window.get());
	bar->setFixedHeight(34);
	layout->addWidget(bar);
	layout->addWidget(new MediaProperties(window.get(), mediaItem));
	layout->addWidget(new ImageProperties(window.get(), image));
	window->resize(1000, 420);
	// Shown last, so the window appears with the other panels already in its layout.
	ShowPanel(new MonitorProperties(window.get(), screen));
	QTest::mouseClick(bar->findChild<QCheckBox *>("openDrawBtn"), Qt::LeftButton);
	// The second scene is added with the bar already in the window; draining lets queued updates
	// reach the widgets before the shot.
	engine->AddScene("Scene 2");
	Drain();

	ExpectShot(window.get(), "media-image-monitor-panels");
}

TEST_F(PropertyPanelsScreenshotTest, TheWindowPicker)
{
	// Two real top-level windows give the picker something to list; both are on screen before it
	// is created.
	QWidget editor;
	editor.setWindowTitle("Lesson notes - Text Editor");
	editor.setGeometry(1200, 600, 300, 200);
	editor.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
	QWidget slides;
	slides.setWindowTitle("Biology - Slides");
	slides.setGeometry(1200, 300, 300, 200);
	slides.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&slides));
	BaicWindowCaptrue picker(window.get());
	// Keeps the picker's corner well away from the two windows, which start at x 1200.
	picker.move(100, 100);
	ExpectShot(&picker, "window-picker");
	// A lower bound, because the display may hold further windows.
	EXPECT_GE(picker.WindowList()->count(), 2);
}

} // namespace
