#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include "LargePicture.h"
#include "LogCapture.h"
#include "ObsTestRuntime.h"
#include "SourceTestSupport.h"

#include <obs.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace
{

std::unique_ptr<QGuiApplication> app;
std::unique_ptr<ObsTestRuntime> runtime;

class ImageTextSourceTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		static int argc = 1;
		static char name[] = "linux_sources_image_text_test";
		static char *argv[] = {name, nullptr};
		app = std::make_unique<QGuiApplication>(argc, argv);
		runtime = std::make_unique<ObsTestRuntime>();
	}
	static void TearDownTestSuite()
	{
		runtime.reset();
		app.reset();
	}
	void SetUp() override { ASSERT_TRUE(runtime->Started()) << runtime->Error(); }
};

long long RenderCount(obs_source_t *text)
{
	return ProcInt(text, "get_render_count", "count");
}

obs_data_t *TextSettings(const char *text, uint32_t abgr, int size, bool vertical = false, bool outline = false)
{
	obs_data_t *settings = obs_data_create();
	obs_data_set_string(settings, "text", text);
	obs_data_set_int(settings, "color", abgr);
	obs_data_set_bool(settings, "vertical", vertical);
	obs_data_set_bool(settings, "outline", outline);
	obs_data_t *font = obs_data_create();
	obs_data_set_string(font, "face", "DejaVu Sans");
	obs_data_set_string(font, "style", "Bold");
	obs_data_set_int(font, "size", size);
	obs_data_set_int(font, "flags", 1);
	obs_data_set_obj(settings, "font", font);
	obs_data_release(font);
	return settings;
}

TEST_F(ImageTextSourceTest, AnImageShowsItsPixelsAtItsSize)
{
	QTemporaryDir dir;
	QImage picture(80, 40, QImage::Format_RGB32);
	picture.fill(QColor(0xE0, 0x40, 0x20));
	for (int y = 0; y < 40; ++y)
		for (int x = 40; x < 80; ++x)
			picture.setPixelColor(x, y, QColor(0x20, 0x40, 0xE0));
	QString path = dir.filePath("picture.png");
	ASSERT_TRUE(picture.save(path));

	TestScene scene;
	obs_data_t *settings = obs_data_create();
	obs_data_set_string(settings, "file", path.toUtf8().constData());
	obs_source_t *image = scene.Add("image_source", settings, 100, 50);
	obs_data_release(settings);
	EXPECT_EQ(obs_source_get_width(image), 80u);
	EXPECT_EQ(obs_source_get_height(image), 40u);
	CanvasFrame frame = CaptureCanvas();
	ASSERT_FALSE(frame.Empty());
	EXPECT_TRUE(Near(AverageColour(frame, 104, 54, 32, 32), 0xE04020));
	EXPECT_TRUE(Near(AverageColour(frame, 144, 54, 32, 32), 0x2040E0));
	EXPECT_TRUE(Near(AverageColour(frame, 100, 95, 80, 20), 0x000000, 4));
}

// A picture that cannot be shown leaves the source empty with one line saying why: one
// missing, one that is no picture, and one larger than the largest texture, which is
// judged by its header's size and never decoded.
TEST_F(ImageTextSourceTest, AnImageThatCannotBeShownShowsNothingAndLogsOneLineWhy)
{
	QTemporaryDir dir;
	QString broken = dir.filePath("broken.png");
	QFile file(broken);
	ASSERT_TRUE(file.open(QIODevice::WriteOnly));
	file.write("not a picture");
	file.close();
	const QString huge = dir.filePath("huge.png");
	ASSERT_TRUE(WriteLargePicture(huge, 16000, 12000));
	const struct {
		QString path;
		const char *why;
	} cases[] = {
	    {dir.filePath("missing.png"), "it cannot be read"},
	    {broken, "it cannot be read"},
	    {huge, "it is 16000x12000 pixels, larger than the largest picture (8192 pixels a side)"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.path.toStdString());
		LogCapture log;
		TestScene scene;
		const long long peakBefore = PeakResidentBytes();
		obs_data_t *settings = obs_data_create();
		obs_data_set_string(settings, "file", c.path.toUtf8().constData());
		obs_source_t *image = scene.Add("image_source", settings);
		obs_data_release(settings);
		EXPECT_EQ(obs_source_get_width(image), 0u);
		EXPECT_FALSE(CaptureCanvas().Empty());
		EXPECT_LT(PeakResidentBytes() - peakBefore, 256ll << 20);
		int lines = 0;
		for (const std::string &line : log.Lines())
			lines += line.find("is not shown: " + std::string(c.why)) != std::string::npos;
		EXPECT_EQ(lines, 1);
	}
}

// A picture as large as the largest texture on a side, either way, shows whole at its size;
// one pixel more is refused.
TEST_F(ImageTextSourceTest, APictureAsLargeAsTheLargestTextureShows)
{
	QTemporaryDir dir;
	for (const TextureEdgeSize &c : textureEdgeSizes) {
		const QString path =
		    dir.filePath(QString("grey-%1x%2.png").arg(c.width).arg(c.height));
		SCOPED_TRACE(path.toStdString());
		ASSERT_TRUE(WriteLargePicture(path, c.width, c.height, 0xA0));
		LogCapture log;
		TestScene scene;
		obs_data_t *settings = obs_data_create();
		obs_data_set_string(settings, "file", path.toUtf8().constData());
		obs_source_t *image = scene.Add("image_source", settings);
		obs_data_release(settings);
		EXPECT_EQ(obs_source_get_width(image), c.fits ? uint32_t(c.width) : 0u);
		EXPECT_EQ(obs_source_get_height(image), c.fits ? uint32_t(c.height) : 0u);
		CanvasFrame frame = CaptureCanvas();
		ASSERT_FALSE(frame.Empty());
		// The picture's corner at the canvas's corner, and the canvas's far side along it.
		const uint32_t farX = c.width > c.height ? frame.width - 24 : 8;
		const uint32_t farY = c.width > c.height ? 8 : frame.height - 24;
		const uint32_t shade = c.fits ? 0xA0A0A0 : 0x000000;
		EXPECT_TRUE(Near(AverageColour(frame, 8, 8, 16, 16), shade, 6));
		EXPECT_TRUE(Near(AverageColour(frame, farX, farY, 16, 16), shade, 6));
		EXPECT_EQ(log.Contains("is not shown: it is " + std::to_string(c.width) + "x" +
				       std::to_string(c.height) + " pixels"),
			  !c.fits);
	}
}

TEST_F(ImageTextSourceTest, TextIsDrawnInItsColourAndOnlyAgainWhenASettingChanges)
{
	TestScene scene;
	obs_data_t *settings = TextSettings("Korvo", 0xFF2020E0 /* red E0 */, 48);
	obs_source_t *text = scene.Add("text_gdiplus", settings);
	obs_data_release(settings);
	ASSERT_TRUE(WaitUntil([&] { return obs_source_get_width(text) > 0; }));
	uint32_t width = obs_source_get_width(text), height = obs_source_get_height(text);
	EXPECT_GT(width, 100u);
	EXPECT_GT(height, 48u);
	EXPECT_LT(height, 90u);

	CanvasFrame frame = CaptureCanvas();
	ASSERT_FALSE(frame.Empty());
	size_t red = 0, other = 0;
	for (uint32_t y = 0; y < height; ++y) {
		for (uint32_t x = 0; x < width; ++x) {
			const uint8_t *p = frame.Pixel(x, y);
			if (p[0] > 200 && p[1] < 60 && p[2] < 60)
				++red;
			else if (p[1] > 60 || p[2] > 60)
				++other;
		}
	}
	EXPECT_GT(red, size_t(width * height / 20));
	EXPECT_LT(other, size_t(width * height / 200)); // only chroma bleeding at the glyphs' edges
	EXPECT_TRUE(Near(AverageColour(frame, width + 10, 0, 100, 100), 0x000000, 2));

	long long renders = RenderCount(text);
	obs_data_t *same = TextSettings("Korvo", 0xFF2020E0, 48);
	obs_source_update(text, same);
	obs_data_release(same);
	CaptureCanvas(5);
	EXPECT_EQ(RenderCount(text), renders) << "unchanged settings drew the text again";

	obs_data_t *vertical = TextSettings("Korvo", 0xFF2020E0, 48, true, true);
	obs_source_update(text, vertical);
	obs_data_release(vertical);
	ASSERT_TRUE(WaitUntil([&] { return obs_source_get_height(text) > obs_source_get_width(text); }));
	EXPECT_EQ(RenderCount(text), renders + 1);
}

// A notice of about 520 characters, as a host types into a scrolling text during a live.
std::string Notice()
{
	std::string notice;
	for (int week = 1; week <= 7; ++week)
		notice += "Class starts at 19:30; bring the worksheet of week " +
			  std::to_string(week) + " and your questions. ";
	return notice;
}

// The source's updates as libobs's video thread makes them: its "update" signal comes on that
// thread right after the source's update has returned, and holds how many pictures the source
// had drawn by then.
class UpdateWatch
{
public:
	explicit UpdateWatch(obs_source_t *source) : source(source)
	{
		signal_handler_connect(obs_source_get_signal_handler(source), "update", Updated,
				       this);
	}
	~UpdateWatch()
	{
		signal_handler_disconnect(obs_source_get_signal_handler(source), "update", Updated,
					  this);
	}
	long long DrawnAtLastUpdate() const { return drawnAtUpdate; }
	bool OnTestThread() const { return onTestThread; }

	// Changes the source and waits until its update has returned on the video thread.
	bool Change(obs_data_t *settings)
	{
		const int before = updates;
		obs_source_update(source, settings);
		obs_data_release(settings);
		return WaitUntil([&] { return updates > before; });
	}

private:
	// libobs's video thread.
	static void Updated(void *data, calldata_t *)
	{
		auto *watch = static_cast<UpdateWatch *>(data);
		watch->drawnAtUpdate = RenderCount(watch->source);
		watch->onTestThread = std::this_thread::get_id() == watch->testThread;
		++watch->updates;
	}

	obs_source_t *source;
	const std::thread::id testThread = std::this_thread::get_id();
	std::atomic<int> updates{0};
	std::atomic<long long> drawnAtUpdate{-1};
	std::atomic<bool> onTestThread{false};
};

// Threads of this process whose name is `name`.
int ThreadsNamed(const std::string &name)
{
	int count = 0;
	QDir tasks("/proc/self/task");
	for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
		QFile comm(tasks.filePath(task + "/comm"));
		if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name.c_str())
			++count;
	}
	return count;
}

// A change of text is drawn off the video thread: the update returns there before the new
// picture is drawn, the picture before stays shown, and the new one then comes in at its
// size (an outlined notice this long is cut at 8192 pixels).
TEST_F(ImageTextSourceTest, AChangeOfTextReturnsToTheVideoThreadBeforeItsPictureIsDrawn)
{
	TestScene scene;
	obs_data_t *settings = TextSettings("Korvo", 0xFF2020E0, 48);
	obs_source_t *text = scene.Add("text_gdiplus", settings);
	obs_data_release(settings);
	ASSERT_TRUE(WaitUntil([&] { return obs_source_get_width(text) > 0; }));
	const uint32_t shortWidth = obs_source_get_width(text);
	const long long drawn = RenderCount(text);

	UpdateWatch watch(text);
	ASSERT_TRUE(watch.Change(TextSettings(Notice().c_str(), 0xFF2020E0, 48, false, true)));
	EXPECT_FALSE(watch.OnTestThread());
	EXPECT_EQ(watch.DrawnAtLastUpdate(), drawn)
	    << "the video thread drew the picture in the update";
	EXPECT_EQ(obs_source_get_width(text), shortWidth);

	ASSERT_TRUE(WaitUntil([&] { return obs_source_get_width(text) != shortWidth; }));
	EXPECT_EQ(RenderCount(text), drawn + 1);
	EXPECT_EQ(obs_source_get_width(text), 8192u);
	EXPECT_GT(obs_source_get_height(text), 48u);
}

// Changes that reach the source while a picture is drawn are not queued: once that picture
// is done, only the latest change is drawn.
TEST_F(ImageTextSourceTest, ChangesMadeWhileAPictureIsDrawnDrawOnlyTheLatest)
{
	TestScene scene;
	obs_data_t *settings = TextSettings("Korvo", 0xFF2020E0, 48);
	obs_source_t *reference = scene.Add("text_gdiplus", settings);
	obs_source_t *text = scene.Add("text_gdiplus", settings, 0, 200);
	obs_data_release(settings);
	ASSERT_TRUE(WaitUntil(
	    [&] { return obs_source_get_width(reference) > 0 && obs_source_get_width(text) > 0; }));
	const uint32_t korvoWidth = obs_source_get_width(reference);
	const long long drawn = RenderCount(text);

	UpdateWatch watch(text);
	ASSERT_TRUE(watch.Change(TextSettings(Notice().c_str(), 0xFF2020E0, 48, false, true)));
	for (const char *typed : {"K", "Ko", "Korv", "Korvo"})
		ASSERT_TRUE(watch.Change(TextSettings(typed, 0xFF2020E0, 48)));
	// The notice was still being drawn when the last change reached the source.
	ASSERT_EQ(watch.DrawnAtLastUpdate(), drawn);

	ASSERT_TRUE(WaitUntil([&] { return RenderCount(text) == drawn + 2; }));
	ASSERT_TRUE(WaitUntil([&] { return obs_source_get_width(text) == korvoWidth; }));
	CaptureCanvas(5);
	EXPECT_EQ(RenderCount(text), drawn + 2);
	EXPECT_EQ(obs_source_get_width(text), korvoWidth);
	EXPECT_EQ(obs_source_get_height(text), obs_source_get_height(reference));
}

// A source released while its picture is drawn goes without waiting for anything else and
// ends its drawing thread; the next source draws as before.
TEST_F(ImageTextSourceTest, ASourceReleasedWhileItsPictureIsDrawnEndsItsDrawingThread)
{
	// libobs destroys released sources on a thread of its own, so an earlier test's may still
	// be going.
	ASSERT_TRUE(WaitUntil([] { return ThreadsNamed("text drawer") == 0; }));
	{
		TestScene scene;
		obs_data_t *settings = TextSettings("Korvo", 0xFF2020E0, 48);
		obs_source_t *text = scene.Add("text_gdiplus", settings);
		obs_data_release(settings);
		UpdateWatch watch(text);
		ASSERT_TRUE(
		    watch.Change(TextSettings(Notice().c_str(), 0xFF2020E0, 48, false, true)));
		EXPECT_EQ(ThreadsNamed("text drawer"), 1);
	}
	EXPECT_TRUE(WaitUntil([] { return ThreadsNamed("text drawer") == 0; }));

	TestScene scene;
	obs_data_t *settings = TextSettings("Korvo", 0xFF2020E0, 48);
	obs_source_t *text = scene.Add("text_gdiplus", settings);
	obs_data_release(settings);
	EXPECT_TRUE(WaitUntil([&] { return obs_source_get_width(text) > 100; }));
}

TEST_F(ImageTextSourceTest, TextPropertiesExistWithoutASource)
{
	obs_properties_t *props = obs_get_source_properties("text_gdiplus");
	ASSERT_NE(props, nullptr);
	EXPECT_EQ(PropertyNames(props),
		  (std::vector<std::string>{"text", "font", "color", "outline", "vertical"}));
	obs_properties_destroy(props);
	props = obs_get_source_properties("image_source");
	EXPECT_EQ(PropertyNames(props), (std::vector<std::string>{"file"}));
	obs_properties_destroy(props);
}

} // namespace
