// The shader filters under libobs: chroma key, opacity ("color_filter") and scroll, on
// pictures and on the Test Camera, with the properties the panels read.
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "ObsTestRuntime.h"
#include "SourceTestSupport.h"

#include <obs.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace
{

// Shared by the whole suite, so libobs starts once; valid between SetUpTestSuite and
// TearDownTestSuite.
std::unique_ptr<ObsTestRuntime> runtime;
std::unique_ptr<QTemporaryDir> folder;

// A 640 x 360 picture of one colour, with a rectangle of another when given.
std::string Picture(const char *name, uint32_t rgb, QRect inner = QRect(), uint32_t innerRgb = 0)
{
	QImage picture(640, 360, QImage::Format_RGB32);
	picture.fill(QColor::fromRgb(rgb));
	// A default QRect is null and leaves the picture plain. The painter ends with this block,
	// before the picture is saved.
	if (!inner.isNull()) {
		QPainter painter(&picture);
		painter.fillRect(inner, QColor::fromRgb(innerRgb));
	}
	const QString path = folder->filePath(name);
	picture.save(path);
	return path.toStdString();
}

// The tests do not release the returned source; it belongs to the scene.
obs_source_t *AddPicture(TestScene &scene, const std::string &path)
{
	obs_data_t *settings = obs_data_create();
	obs_data_set_string(settings, "file", path.c_str());
	obs_source_t *source = scene.Add("image_source", settings);
	obs_data_release(settings);
	return source;
}

// The filter on the source, with settings (may be null); the source keeps it.
obs_source_t *AddFilter(obs_source_t *source, const char *kind, obs_data_t *settings = nullptr)
{
	// The kind serves as the filter's name too. Adding takes a reference of its own, so the one
	// from creation can go, and the returned pointer is good only while the source has the filter.
	obs_source_t *filter = obs_source_create(kind, kind, settings, nullptr);
	obs_source_filter_add(source, filter);
	obs_source_release(filter);
	return filter;
}

void SetString(obs_source_t *filter, const char *key, const char *value)
{
	// An update merges into the filter's settings, so keys not named here keep their values.
	obs_data_t *settings = obs_data_create();
	obs_data_set_string(settings, key, value);
	obs_source_update(filter, settings);
	obs_data_release(settings);
}

// Where red turns into blue along the middle row, searching to the right from x.
int RedToBlue(const CanvasFrame &frame, int from)
{
	// The search wraps past the right edge and tries each column once, so an edge between columns
	// 639 and 0 is found as 0. It returns the first blue column, or -1 without such an edge; blue
	// turning into red does not match.
	for (int i = 0; i < int(frame.width); ++i) {
		const int x = (from + i) % int(frame.width), next = (x + 1) % int(frame.width);
		const uint8_t *a = frame.Pixel(uint32_t(x), frame.height / 2);
		const uint8_t *b = frame.Pixel(uint32_t(next), frame.height / 2);
		if (a[0] > a[2] && b[2] > b[0])
			return next;
	}
	return -1;
}

class VideoFiltersTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		runtime = std::make_unique<ObsTestRuntime>();
		folder = std::make_unique<QTemporaryDir>();
	}
	static void TearDownTestSuite()
	{
		// libobs goes down first, while the pictures its sources read are still on disk.
		runtime.reset();
		folder.reset();
	}
	// A fatal failure here keeps the test body from running without libobs.
	void SetUp() override { ASSERT_TRUE(runtime->Started()) << runtime->Error(); }
};

TEST_F(VideoFiltersTest, ChromaKeyMakesTheGreenOfAPictureTransparent)
{
	TestScene scene;
	AddPicture(scene, Picture("blue.png", 0x2040C0));
	// The red square covers x 220 to 419 and y 80 to 279. The areas sampled below lie 40 px inside
	// it or wholly in the green, so soft edges do not sway the averages.
	obs_source_t *front =
	    AddPicture(scene, Picture("green.png", 0x00FF00, QRect(220, 80, 200, 200), 0xE02020));
	// Without a filter the front picture hides the blue one, so blue seen later comes through the
	// key.
	EXPECT_TRUE(Near(AverageColour(CaptureFreshCanvas(), 20, 20, 100, 40), 0x00FF00));

	obs_source_t *key = AddFilter(front, "chroma_key_filter");
	CanvasFrame frame = CaptureFreshCanvas();
	EXPECT_TRUE(Near(AverageColour(frame, 20, 20, 100, 40), 0x2040C0))
	    << "the green was not keyed";
	EXPECT_TRUE(Near(AverageColour(frame, 260, 120, 120, 120), 0xE02020))
	    << "the red was keyed too";

	// Nothing in the front picture is blue, so the green has to come back opaque.
	SetString(key, "key_color_type", "blue");
	EXPECT_TRUE(Near(AverageColour(CaptureFreshCanvas(), 20, 20, 100, 40), 0x00FF00));
	SetString(key, "key_color_type", "custom");
	// Low byte first: E0 red, 20 green, 20 blue, the square's 0xE02020. Now the square opens onto
	// the blue picture and the green stays.
	UpdateInt(key, "key_color", 0xFF2020E0); // 0xAABBGGRR: the red of the square
	frame = CaptureFreshCanvas();
	EXPECT_TRUE(Near(AverageColour(frame, 260, 120, 120, 120), 0x2040C0));
	EXPECT_TRUE(Near(AverageColour(frame, 20, 20, 100, 40), 0x00FF00));
}

TEST_F(VideoFiltersTest, ChromaKeyPropertiesGiveThePanelItsListAndRanges)
{
	obs_properties_t *props = obs_get_source_properties("chroma_key_filter");
	// The property pointers belong to props, so it is destroyed only after the last look at them.
	std::vector<ListEntry> colours = ListEntries(obs_properties_get(props, "key_color_type"));
	ASSERT_EQ(colours.size(), 4u);
	EXPECT_EQ(colours.front(), (ListEntry{"Green", "green"}));
	EXPECT_EQ(colours.back().value, "custom") << "the panel never offers the last entry";
	for (const char *name : {"similarity", "smoothness"}) {
		obs_property_t *slider = obs_properties_get(props, name);
		ASSERT_EQ(obs_property_get_type(slider), OBS_PROPERTY_INT) << name;
		EXPECT_EQ(obs_property_int_min(slider), 1);
		EXPECT_EQ(obs_property_int_max(slider), 1000);
		EXPECT_EQ(obs_property_int_step(slider), 1);
	}
	obs_properties_destroy(props);
	// The defaults come with a reference that the caller releases.
	obs_data_t *defaults = obs_get_source_defaults("chroma_key_filter");
	EXPECT_STREQ(obs_data_get_string(defaults, "key_color_type"), "green");
	obs_data_release(defaults);
}

TEST_F(VideoFiltersTest, OpacityBlendsThePictureOverWhatLiesBelow)
{
	TestScene scene;
	obs_source_t *white = AddPicture(scene, Picture("white.png", 0xFFFFFF));
	obs_source_t *opacity = AddFilter(white, "color_filter");
	EXPECT_TRUE(Near(AverageColour(CaptureFreshCanvas(), 0, 0, 640, 360), 0xFFFFFF, 3));
	UpdateInt(opacity, "opacity", 50);
	// The bounds are wide on purpose of the blend: half of white is about 128 when the stored
	// values are mixed and about 188 when linear light is, and both pass.
	const Rgb half = AverageColour(CaptureFreshCanvas(), 0, 0, 640, 360);
	EXPECT_GT(half.r, 100);
	EXPECT_LT(half.r, 200);
	UpdateInt(opacity, "opacity", 0);
	// Nothing lies below the picture in this scene, so full transparency shows black.
	EXPECT_TRUE(Near(AverageColour(CaptureFreshCanvas(), 0, 0, 640, 360), 0x000000, 3));

	obs_properties_t *props = obs_source_properties(opacity);
	obs_property_t *slider = obs_properties_get(props, "opacity");
	ASSERT_EQ(obs_property_get_type(slider), OBS_PROPERTY_INT);
	EXPECT_EQ(obs_property_int_min(slider), 0);
	EXPECT_EQ(obs_property_int_max(slider), 100);
	obs_properties_destroy(props);
}

TEST_F(VideoFiltersTest, ScrollMovesThePictureThroughItsFrame)
{
	TestScene scene;
	// Red fills columns 0 to 319 and blue 320 to 639, so the edge starts at 320.
	obs_source_t *text =
	    AddPicture(scene, Picture("halves.png", 0xE02020, QRect(320, 0, 320, 360), 0x2020E0));
	obs_source_t *scroll = AddFilter(text, "scroll_filter");
	CanvasFrame still = CaptureCanvas();
	// With its default settings the filter must leave the picture where it is.
	EXPECT_NEAR(RedToBlue(still, 0), 320, 2);
	UpdateInt(scroll, "speed_x", 200); // the text panel writes whole numbers
	CaptureCanvas(1);
	CanvasFrame first = CaptureCanvas(0);
	ASSERT_FALSE(first.Empty());
	// Half a second later on the video's own clock, however late the test looks.
	CanvasFrame second;
	// Each poll overwrites second, so afterwards it holds the very frame that met the condition.
	// Timestamps are in nanoseconds.
	ASSERT_TRUE(WaitUntil([&] {
		second = CaptureCanvas(0);
		return !second.Empty() && second.timestamp >= first.timestamp + 500000000;
	}));
	const double seconds = double(second.timestamp - first.timestamp) / 1e9;
	// The picture moves left, so the edge's column falls. Adding 640 covers a wrap: from 20 to 560
	// gives (20 - 560 + 640) % 640 = 100 px, what 200 px/s makes in half a second. The limits
	// there are 60 and 140 px. The result is a true distance only below 640 px, or 3.2 s at this
	// speed.
	const int moved = (RedToBlue(first, 0) - RedToBlue(second, 0) + 640) % 640;
	EXPECT_GT(moved, 200.0 * seconds * 0.6)
	    << "moved " << moved << " px in " << seconds << " s";
	EXPECT_LT(moved, 200.0 * seconds * 1.4)
	    << "moved " << moved << " px in " << seconds << " s";

	obs_properties_t *props = obs_source_properties(scroll);
	// The comparison covers the order of the names as well as the names.
	EXPECT_EQ(PropertyNames(props), (std::vector<std::string>{"speed_x", "speed_y"}));
	obs_properties_destroy(props);
}

// A screenshot to look at: the Test Camera keyed over a picture, its green bar gone.
TEST_F(VideoFiltersTest, KeyedTestCamera)
{
	TestScene scene;
	AddPicture(scene, Picture("backdrop.png", 0x404858, QRect(0, 180, 640, 180), 0x705848));
	obs_data_t *settings = obs_data_create();
	obs_data_set_string(settings, "video_device_id", "test_camera");
	obs_data_set_int(settings, "res_type", 1);
	obs_data_set_string(settings, "resolution", "640x360");
	obs_source_t *camera = scene.Add("dshow_input", settings);
	obs_data_release(settings);
	// The key is added and the canvas captured only once the camera reports the size asked for.
	ASSERT_TRUE(WaitUntil([&] { return obs_source_get_width(camera) == 640; }));
	AddFilter(camera, "chroma_key_filter");
	CanvasFrame frame = CaptureFreshCanvas();
	ASSERT_FALSE(frame.Empty());
	// Saved before the count, so the picture is there to look at when the check fails.
	SaveArtefact(frame, "keyed-test-camera");
	size_t green = 0;
	for (uint32_t x = 0; x < frame.width; ++x) {
		// Row 100 lies in the backdrop's upper half, whose green is 0x48 = 72, far below 200, so
		// the backdrop cannot count as bar. Up to three stray pixels are let through.
		const uint8_t *p = frame.Pixel(x, 100);
		green += p[1] > 200 && p[0] < 80 && p[2] < 80;
	}
	EXPECT_LT(green, 4u) << "the green bar still shows";
}

} // namespace
