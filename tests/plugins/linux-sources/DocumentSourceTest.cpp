// "document_source" under libobs: page pictures from the program-data folder, strokes
// drawn with the mouse as the preview passes it, kept per page, "set_operate" and when
// "update_properties" is raised; ids and pages that lead nowhere show the white board.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "LogCapture.h"
#include "ObsTestRuntime.h"
#include "ScopedXdgRoots.h"
#include "SourceTestSupport.h"

#include <obs.h>
#include <safefile/DocumentFolder.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace
{

// The suite shares these three: SetUpTestSuite builds them in this order and TearDownTestSuite
// resets them in reverse, so the runtime stops while the data folders and the Qt application still
// exist. PictureFolder reads roots, and drawing a title's font needs app.
std::unique_ptr<QGuiApplication> app;
std::unique_ptr<ScopedXdgRoots> roots;
std::unique_ptr<ObsTestRuntime> runtime;

// Page backgrounds as 0xRRGGBB, indexed by page for "lesson1". Both are pale, so the strokes stand
// out from them and neither passes for the board's white at a tolerance of 3.
const uint32_t kPageColours[2] = {0xE8F0FF, 0xFFE8C8};

// Named as the page download names them.
QString PictureFolder(const QString &fileId)
{
	return roots->dataRoot() + "/korvolive-studio/image/" +
	       QString::fromStdString(DocumentFolderName(fileId.toStdString()));
}

// A slide: a plain background with a title at the top.
void WritePage(const QString &fileId, int index, uint32_t rgb, const QString &title)
{
	QImage page(1280, 720, QImage::Format_RGB32);
	page.fill(QColor::fromRgb(rgb));
	QPainter painter(&page);
	painter.setPen(QColor(0x30, 0x30, 0x50));
	painter.setFont(QFont("DejaVu Sans", 56, QFont::Bold));
	// The title's rectangle ends at y 140, above the points the tests sample, so those hold plain
	// background or a stroke.
	painter.drawText(QRect(0, 20, 1280, 120), Qt::AlignCenter, title);
	painter.end();
	QDir().mkpath(PictureFolder(fileId));
	// JPEG is lossy even at quality 95, so a page's colour is compared with a tolerance and not
	// exactly.
	page.save(PictureFolder(fileId) + "/" +
		      QString::fromStdString(
			  DocumentPageFileName(fileId.toStdString(), index, false)),
		  "JPEG", 95);
}

// The caller owns the returned settings and releases them once the scene has taken the source. As
// the tests use them, shape 1 is the freehand pen, 2 a line, 3 a rectangle and 0 no tool. The
// colour is 0xBBGGRR while the checks read 0xRRGGBB: 0x0000FF draws what StrokeAt calls 0xFF0000.
obs_data_t *DocumentSettings(const char *fileId, int count, int index, int shape = 1,
			     uint32_t colour = 0x00FF00)
{
	obs_data_t *settings = obs_data_create();
	obs_data_set_int(settings, "doc_type", 1);
	obs_data_set_string(settings, "file_id", fileId);
	obs_data_set_string(settings, "local_file", "/home/teacher/Lesson.pptx");
	obs_data_set_int(settings, "doc_count", count);
	obs_data_set_int(settings, "doc_index", index);
	obs_data_set_int(settings, "shape", shape);
	obs_data_set_int(settings, "color", colour);
	return settings;
}

// Returns once the update has reached the source on the video thread.
void SetInt(obs_source_t *source, const char *key, long long value)
{
	UpdateInt(source, key, value);
	CaptureFreshCanvas();
}

// A stroke as the preview sends it to a locked document item: a press at (0, 0), moves in
// the source's pixels, a release at (0, 0).
void Stroke(obs_source_t *source, const std::vector<std::pair<int, int>> &points)
{
	obs_mouse_event event = {};
	// The fourth argument says whether the button goes up: false presses here, true releases after
	// the moves. Neither click carries a place on the stroke, so the drawn points have to come
	// from the moves alone.
	obs_source_send_mouse_click(source, &event, 0, false, 0);
	for (const auto &point : points) {
		event.x = point.first;
		event.y = point.second;
		obs_source_send_mouse_move(source, &event, false);
	}
	event.x = event.y = 0;
	obs_source_send_mouse_click(source, &event, 0, true, 0);
}

// Compares the mean of an 8 x 8 block in one fresh frame. An empty frame counts as a mismatch, so
// a caller inside WaitUntil simply tries again.
bool ShowsColour(uint32_t x, uint32_t y, uint32_t rgb, double tolerance = 14.0)
{
	CanvasFrame frame = CaptureFreshCanvas();
	return !frame.Empty() && Near(AverageColour(frame, x, y, 8, 8), rgb, tolerance);
}

// Polls because the picture may take several frames to show. The index picks a colour, not a page
// number: a test that paints page 0 with kPageColours[1] asks for ShowsPage(1). It has to be 0 or
// 1.
bool ShowsPage(int index)
{
	return WaitUntil([&] { return ShowsColour(640, 500, kPageColours[index]); },
			 std::chrono::seconds(5));
}

// The block is 4 wide and 1 high so that a thin horizontal stroke can fill it; a taller block
// would mix in the background. The wide tolerance allows for blended edges.
bool StrokeAt(uint32_t x, uint32_t y, uint32_t rgb)
{
	CanvasFrame frame = CaptureFreshCanvas();
	return !frame.Empty() && Near(AverageColour(frame, x, y, 4, 1), rgb, 40.0);
}

// Counts "update_properties" for as long as it lives. Declare it after the scene, so that it
// disconnects before the scene lets go of the source. Disconnecting needs the same callback and
// data pointer as connecting.
class UpdateCount
{
public:
	explicit UpdateCount(obs_source_t *source) : handler(obs_source_get_signal_handler(source))
	{
		signal_handler_connect(handler, "update_properties", OnUpdate, this);
	}
	~UpdateCount() { signal_handler_disconnect(handler, "update_properties", OnUpdate, this); }
	int Count() const { return count; }

private:
	static void OnUpdate(void *data, calldata_t *)
	{
		++static_cast<UpdateCount *>(data)->count;
	}
	signal_handler_t *handler;
	// Atomic because the signal can come on libobs's video thread while the test thread reads the
	// count.
	std::atomic<int> count{0};
};

class DocumentSourceTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		// QGuiApplication keeps a reference to argc and the argv pointer, so both are static and
		// outlive it.
		static int argc = 1;
		static char name[] = "linux_sources_document_test";
		static char *argv[] = {name, nullptr};
		app = std::make_unique<QGuiApplication>(argc, argv);
		roots = std::make_unique<ScopedXdgRoots>();
		ObsTestRuntime::Options options;
		// The canvas has the size of a page picture, so a stroke's point in source pixels is
		// sampled at the same place on the canvas.
		options.width = 1280;
		options.height = 720;
		runtime = std::make_unique<ObsTestRuntime>(options);
		WritePage("lesson1", 0, kPageColours[0], "Fractions");
		WritePage("lesson1", 1, kPageColours[1], "Adding fractions");
	}
	static void TearDownTestSuite()
	{
		runtime.reset();
		roots.reset();
		app.reset();
	}
	// A fatal failure here keeps the test body from running, so no test works on a runtime that
	// did not start.
	void SetUp() override { ASSERT_TRUE(runtime->Started()) << runtime->Error(); }
};

TEST_F(DocumentSourceTest, PagesThroughTwoPicturesAndKeepsEachPagesStrokes)
{
	TestScene scene;
	obs_data_t *settings = DocumentSettings("lesson1", 2, 0);
	obs_source_t *document = scene.Add("document_source", settings);
	obs_data_release(settings);
	ASSERT_TRUE(ShowsPage(0));
	EXPECT_EQ(obs_source_get_width(document), 1280u);

	Stroke(document, {{200, 400}, {400, 400}, {600, 400}});
	EXPECT_TRUE(StrokeAt(300, 400, 0x00FF00));
	EXPECT_TRUE(StrokeAt(500, 400, 0x00FF00));

	SetInt(document, "doc_index", 1);
	ASSERT_TRUE(ShowsPage(1));
	EXPECT_TRUE(ShowsColour(300, 392, kPageColours[1])) << "page 1 shows page 0's stroke";
	SetInt(document, "color", 0xFF0000); // blue
	Stroke(document, {{800, 600}, {1000, 600}});
	EXPECT_TRUE(StrokeAt(900, 600, 0x0000FF));

	SetInt(document, "doc_index", 0);
	ASSERT_TRUE(ShowsPage(0));
	EXPECT_TRUE(StrokeAt(300, 400, 0x00FF00)) << "paging back lost the stroke";
	EXPECT_TRUE(ShowsColour(892, 592, kPageColours[0])) << "page 0 shows page 1's stroke";

	calldata_t cd = {};
	// Type 3 clears the page on show. The checks below expect page 0 to be plain again and page 1
	// to keep its blue stroke.
	calldata_set_int(&cd, "type", 3);
	calldata_set_int(&cd, "param", 0);
	proc_handler_call(obs_source_get_proc_handler(document), "set_operate", &cd);
	calldata_free(&cd);
	EXPECT_TRUE(ShowsColour(292, 392, kPageColours[0])) << "set_operate did not clear the page";
	SetInt(document, "doc_index", 1);
	ASSERT_TRUE(ShowsPage(1));
	EXPECT_TRUE(StrokeAt(900, 600, 0x0000FF)) << "clearing one page cleared another";
}

TEST_F(DocumentSourceTest, ToolsDrawTheirShapesAndNoToolDrawsNothing)
{
	TestScene scene;
	obs_data_t *settings = DocumentSettings("lesson1", 2, 0, 3, 0x0000FF); // rectangle, red
	obs_source_t *document = scene.Add("document_source", settings);
	obs_data_release(settings);
	ASSERT_TRUE(ShowsPage(0));
	// The first and last points are opposite corners, giving edges at x 200 and 600 and y 300 and
	// 600. The middle point (360, 400) lies inside and must leave no mark, which the 16 x 16 block
	// around it checks.
	Stroke(document, {{200, 300}, {360, 400}, {600, 600}});
	CanvasFrame frame = CaptureFreshCanvas();
	EXPECT_TRUE(Near(AverageColour(frame, 400, 300, 8, 2), 0xFF0000, 40)); // top edge
	EXPECT_TRUE(Near(AverageColour(frame, 600, 440, 2, 8), 0xFF0000, 40)); // right edge
	EXPECT_TRUE(Near(AverageColour(frame, 352, 392, 16, 16), kPageColours[0], 14))
	    << "a rectangle is an outline";

	SetInt(document, "shape", 2); // a line from the first point to the last
	SetInt(document, "color", 1); // black is 1
	// Both ends are at y 200, so the line passes (1000, 200). A freehand stroke would dip through
	// (900, 360) and be near y 307 at x 1000. The points stay right of the rectangle, which is
	// still on the page.
	Stroke(document, {{800, 200}, {900, 360}, {1200, 200}});
	frame = CaptureFreshCanvas();
	EXPECT_TRUE(Near(AverageColour(frame, 1000, 200, 8, 2), 0x000000, 40));
	EXPECT_TRUE(Near(AverageColour(frame, 892, 352, 16, 16), kPageColours[0], 14))
	    << "a line bends";

	SetInt(document, "shape", 0);
	Stroke(document, {{200, 660}, {600, 660}});
	EXPECT_TRUE(ShowsColour(392, 652, kPageColours[0])) << "no tool drew";
}

// The drawing panel writes the page back on every refresh of its list; only a real change
// of the page or the document may answer with "update_properties".
TEST_F(DocumentSourceTest, UpdatePropertiesFollowsOnlyARealChange)
{
	TestScene scene;
	obs_data_t *settings = DocumentSettings("lesson1", 2, 0);
	obs_source_t *document = scene.Add("document_source", settings);
	obs_data_release(settings);
	UpdateCount updates(document);
	// Each expected value is the running total, so the order of the steps matters. Setting
	// wb_index to 2 while a document shows adds nothing; switching doc_type to 0 makes 2; wb_index
	// 3 then changes the page on show and makes 3. The last doc_index adds nothing, as the board
	// is showing.
	struct Step {
		const char *key;
		long long value;
		int expected;
	} steps[] = {
	    {"doc_index", 0, 0}, {"doc_index", 1, 1}, {"doc_index", 1, 1}, {"shape", 3, 1},
	    {"color", 255, 1},   {"wb_index", 2, 1},  {"doc_type", 0, 2},  {"wb_index", 3, 3},
	    {"doc_type", 0, 3},  {"doc_index", 0, 3},
	};
	for (const Step &step : steps) {
		SetInt(document, step.key, step.value);
		EXPECT_EQ(updates.Count(), step.expected) << step.key << " = " << step.value;
	}
}

// An id that would lead out of the pictures folder names a folder of its own inside it,
// which holds nothing: the white board shows, with one line that names the id.
TEST_F(DocumentSourceTest, UnsafeIdsAndMissingPagesShowTheWhiteBoard)
{
	// The index counts from 0 and the logged page from 1, so index 4 is reported as page 5. A line
	// break in an id is logged as '?', which keeps the message on one line.
	struct Case {
		const char *fileId;
		int index;
		const char *logged;
	} cases[] = {
	    {"lesson1", 4, "page 5 of 'lesson1' has no picture"},
	    {"../korvolive-studio/image/lesson1", 0, "of '../korvolive-studio/image/lesson1' has"},
	    {"lesson1/../lesson1", 0, "of 'lesson1/../lesson1' has no picture"},
	    {"..", 0, "of '..' has no picture"},
	    {"line\nbreak", 0, "of 'line?break' has no picture"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.fileId);
		// The capture starts before the source exists, so a line logged during its creation is
		// caught too.
		LogCapture log;
		TestScene scene;
		// A count of 6 keeps index 4 within the document, so the missing picture is what brings up
		// the board.
		obs_data_t *settings = DocumentSettings(c.fileId, 6, c.index);
		obs_source_t *document = scene.Add("document_source", settings);
		obs_data_release(settings);
		EXPECT_TRUE(WaitUntil([&] { return ShowsColour(640, 500, 0xFFFFFF, 3.0); }));
		// The board is 1920 wide and a page picture 1280, so the width also tells which of them is
		// showing.
		EXPECT_EQ(obs_source_get_width(document), 1920u);
		EXPECT_TRUE(log.WaitForLine(c.logged, std::chrono::seconds(3)));
		int lines = 0;
		for (const std::string &line : log.Lines())
			lines += line.find("[linux-sources] document_source") != std::string::npos;
		// Several frames may have been drawn by now, yet the missing picture is reported once and
		// not on each frame.
		EXPECT_EQ(lines, 1);
	}
}

// Ids that are not plain names, in any script and of any length, show their pages from
// the folder the page download fills.
TEST_F(DocumentSourceTest, IdsOfAnyTextShowTheirPages)
{
	// The second id is longer than the 255 bytes that common Linux file systems allow for one
	// name, so it could not serve as a folder name unchanged.
	const QString ids[] = {QString::fromUtf8("课件-第一章 分数"), QString(300, QChar('d'))};
	for (const QString &id : ids) {
		SCOPED_TRACE(id.left(20).toStdString());
		WritePage(id, 0, kPageColours[1], "Any id");
		TestScene scene;
		obs_data_t *settings = DocumentSettings(id.toUtf8().constData(), 1, 0);
		scene.Add("document_source", settings);
		obs_data_release(settings);
		EXPECT_TRUE(ShowsPage(1));
	}
}

TEST_F(DocumentSourceTest, APageShowsOnceItsPictureArrives)
{
	TestScene scene;
	obs_data_t *settings = DocumentSettings("lesson2", 1, 0);
	scene.Add("document_source", settings);
	obs_data_release(settings);
	// Seeing white first proves that the source found no picture. Nothing updates the source after
	// the picture is written, so it has to pick the file up by itself.
	EXPECT_TRUE(WaitUntil([&] { return ShowsColour(640, 500, 0xFFFFFF, 3.0); }));
	WritePage("lesson2", 0, kPageColours[1], "Downloaded late");
	EXPECT_TRUE(ShowsPage(1));
}

TEST_F(DocumentSourceTest, WhiteBoardPagesKeepTheirOwnStrokes)
{
	TestScene scene;
	// Without settings the source runs on its defaults, which the checks below expect to be the
	// white board and a red pen.
	obs_source_t *board = scene.Add("document_source", nullptr);
	EXPECT_TRUE(WaitUntil([&] { return ShowsColour(640, 500, 0xFFFFFF, 3.0); }));
	// The board is 1920 x 1080; the canvas shows its top left part.
	Stroke(board, {{200, 200}, {1000, 200}});
	EXPECT_TRUE(StrokeAt(600, 200, 0xFF0000)) << "the default tool is a red pen";
	SetInt(board, "wb_index", 1);
	EXPECT_TRUE(WaitUntil([&] { return ShowsColour(592, 192, 0xFFFFFF, 3.0); }));
	SetInt(board, "wb_index", 0);
	EXPECT_TRUE(WaitUntil([&] { return StrokeAt(600, 200, 0xFF0000); }));
}

TEST_F(DocumentSourceTest, ScreenshotOfADocumentWithStrokes)
{
	TestScene scene;
	obs_data_t *settings = DocumentSettings("lesson1", 2, 1, 1, 0x0000FF);
	obs_source_t *document = scene.Add("document_source", settings);
	obs_data_release(settings);
	ASSERT_TRUE(ShowsPage(1));
	std::vector<std::pair<int, int>> wave;
	// This gives 81 points from x 160 to 1120, with y swinging up to 60 pixels around 460, so the
	// pen's curve can be judged by eye in the screenshot.
	for (int x = 160; x <= 1120; x += 12)
		wave.emplace_back(x, 460 + int(60.0 * std::sin(x / 80.0)));
	Stroke(document, wave);
	SetInt(document, "shape", 3);
	SetInt(document, "color", 0xFF0000);
	Stroke(document, {{240, 180}, {1040, 300}});
	SetInt(document, "shape", 2);
	SetInt(document, "color", 0x00AAFF);
	Stroke(document, {{200, 640}, {1080, 640}});
	CanvasFrame frame = CaptureFreshCanvas();
	ASSERT_FALSE(frame.Empty());
	std::string path = SaveArtefact(frame, "document-with-strokes");
	RecordProperty("screenshot", path);
	// Only the straight line is checked by colour: 0x00AAFF in the settings' order is 0xFFAA00
	// here.
	EXPECT_TRUE(Near(AverageColour(frame, 600, 640, 8, 2), 0xFFAA00, 40)); // orange line
}

} // namespace
