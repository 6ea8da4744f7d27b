// "glowskin_filter" of the loaded module on the Test Camera in each of its formats, and on
// a noisy face played by "ffmpeg_source" in the other formats the filter takes, read back
// from the canvas: the effect shows, follows its settings, and frames pass through when
// the beauty library fails.
#include <QTemporaryDir>

#include "MediaTestFiles.h"
#include "ObsTestRuntime.h"
#include "SourceTestSupport.h"
#include "TestPicture.h"

#include "NamaProbe.h"

#include <obs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int kFaceWidth = 320, kFaceHeight = 240;
const PictureRegion kCheek = {88, 106, 145, 153};
// The camera's bars above its clock.
const PictureRegion kBars = {0, 0, 640, 280};

std::unique_ptr<ObsTestRuntime> runtime;
std::unique_ptr<QTemporaryDir> folder;
std::string setupError;

const char *const kFaceFormats[] = {"yuv420p", "nv12", "yuyv422", "uyvy422",
				    "yvyu422", "rgba", "bgra",    "yuv444p"};

std::string FaceClip(const std::string &format)
{
	return folder->filePath(QString::fromStdString("face-" + format + ".nut")).toStdString();
}

// The noisy face of the glowskin tests, as a 1 s clip of raw frames in each format.
bool MakeFaceClips(std::string &error)
{
	const std::string raw = folder->filePath("face.yuv").toStdString();
	const std::vector<uint8_t> packed =
	    TestPicture::NoisyFace(kFaceWidth, kFaceHeight).Packed();
	std::ofstream(raw, std::ios::binary)
	    .write(reinterpret_cast<const char *>(packed.data()), std::streamsize(packed.size()));
	for (const char *format : kFaceFormats) {
		if (!RunFfmpeg({"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", "320x240", "-r",
				"10", "-stream_loop", "9", "-i", raw, "-pix_fmt", format, "-c:v",
				"rawvideo", "-f", "nut", FaceClip(format)},
			       error))
			return false;
	}
	return true;
}

// The canvas's luma (BT.601 weights on its RGB) as the Y plane of a test picture.
TestPicture CanvasLuma()
{
	CanvasFrame frame = CaptureFreshCanvas();
	EXPECT_FALSE(frame.Empty());
	TestPicture picture(int(runtime->Width()), int(runtime->Height()));
	for (uint32_t y = 0; y < frame.height; ++y) {
		for (uint32_t x = 0; x < frame.width; ++x) {
			const uint8_t *p = frame.Pixel(x, y);
			picture.Set(
			    0, int(x), int(y),
			    uint8_t(std::lround(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2])));
		}
	}
	return picture;
}

// Mean of max(R, G, B) - min(R, G, B) over the camera's bars: how colourful the canvas is.
double BarsSaturation()
{
	CanvasFrame frame = CaptureFreshCanvas();
	EXPECT_FALSE(frame.Empty());
	double sum = 0;
	size_t count = 0;
	for (uint32_t y = uint32_t(kBars.top); y < uint32_t(kBars.bottom) && y < frame.height;
	     y += 2) {
		for (uint32_t x = uint32_t(kBars.left);
		     x < uint32_t(kBars.right) && x < frame.width; x += 2) {
			const uint8_t *p = frame.Pixel(x, y);
			sum += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
			++count;
		}
	}
	return count ? sum / double(count) : 0.0;
}

class GlowskinFilterTest : public testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		runtime = std::make_unique<ObsTestRuntime>();
		folder = std::make_unique<QTemporaryDir>();
		MakeFaceClips(setupError);
	}
	static void TearDownTestSuite()
	{
		runtime.reset();
		folder.reset();
	}

	void SetUp() override
	{
		ASSERT_TRUE(runtime->Started()) << runtime->Error();
		ASSERT_TRUE(setupError.empty()) << setupError;
		NamaProbeClear();
		scene = std::make_unique<TestScene>();
	}
	void TearDown() override
	{
		if (filter)
			obs_source_filter_remove(source, filter);
		obs_source_release(filter);
		scene.reset();
	}

	// The Test Camera at 640 x 360 in a format (a V4L2 fourcc; 0 is its own default).
	void ShowCamera(long long fourcc = 0)
	{
		obs_data_t *settings = obs_data_create();
		obs_data_set_string(settings, "video_device_id", "test_camera");
		obs_data_set_int(settings, "res_type", 1);
		obs_data_set_string(settings, "resolution", "640x360");
		obs_data_set_int(settings, "video_format", fourcc);
		source = scene->Add("dshow_input", settings);
		obs_data_release(settings);
		ASSERT_TRUE(WaitUntil([&] { return obs_source_get_width(source) == 640; }));
	}

	void ShowFace(const std::string &format)
	{
		obs_data_t *settings = obs_data_create();
		obs_data_set_string(settings, "local_file", FaceClip(format).c_str());
		obs_data_set_bool(settings, "loop", true);
		source = scene->Add("ffmpeg_source", settings);
		obs_data_release(settings);
		ASSERT_TRUE(WaitUntil([&] { return obs_source_get_width(source) == kFaceWidth; }));
	}

	// The filter with every level at zero but the given ones.
	void AddFilter(const std::vector<std::pair<const char *, int>> &levels,
		       const char *look = "origin")
	{
		obs_data_t *settings = obs_data_create();
		obs_data_set_string(settings, "filter_name", look);
		for (const char *key :
		     {"blur_level", "color_level", "red_level", "sharpen", "filter_level"})
			obs_data_set_int(settings, key, 0);
		for (const auto &level : levels)
			obs_data_set_int(settings, level.first, level.second);
		filter = obs_source_create("glowskin_filter", "Face Beauty", settings, nullptr);
		obs_data_release(settings);
		obs_source_filter_add(source, filter);
	}

	std::unique_ptr<TestScene> scene;
	obs_source_t *source = nullptr;
	obs_source_t *filter = nullptr;
};

class GlowskinCameraFormatTest : public GlowskinFilterTest,
				 public testing::WithParamInterface<long long>
{
};

// The camera's bars are pure colours that smoothing and whitening leave as they are; the
// grey colour look shows on them.
TEST_P(GlowskinCameraFormatTest, TheColourLookReachesTheCamerasFrames)
{
	ShowCamera(GetParam());
	const double plain = BarsSaturation();
	ASSERT_GT(plain, 100.0);
	AddFilter({{"filter_level", 100}}, "grey");
	EXPECT_TRUE(WaitUntil([&] { return BarsSaturation() < 0.3 * plain; }));
	EXPECT_GT(NamaProbeRenderCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(CameraFormats, GlowskinCameraFormatTest,
			 testing::Values(0x32315559LL /* I420 */, 0x3231564ELL /* NV12 */,
					 0x56595559LL /* YUY2 */),
			 [](const testing::TestParamInfo<long long> &info) {
				 return std::string(reinterpret_cast<const char *>(&info.param), 4);
			 });

class GlowskinMediaFormatTest : public GlowskinFilterTest,
				public testing::WithParamInterface<const char *>
{
};

TEST_P(GlowskinMediaFormatTest, FramesComeOutSmoother)
{
	ShowFace(GetParam());
	const double before = LocalLumaVariance(CanvasLuma(), kCheek);
	AddFilter({{"blur_level", 100}});
	EXPECT_TRUE(
	    WaitUntil([&] { return LocalLumaVariance(CanvasLuma(), kCheek) < 0.5 * before; }));
	EXPECT_GT(NamaProbeRenderCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(MediaFormats, GlowskinMediaFormatTest, testing::ValuesIn(kFaceFormats),
			 [](const testing::TestParamInfo<const char *> &info) {
				 return std::string(info.param);
			 });

TEST_F(GlowskinFilterTest, SettingsReachTheFrames)
{
	ShowFace("yuv420p");
	AddFilter({});
	const double plain = PlaneMean(CanvasLuma(), 0, kCheek);
	// A new setting shows from the next frame of the clip on.
	UpdateInt(filter, "color_level", 100);
	EXPECT_TRUE(WaitUntil([&] { return PlaneMean(CanvasLuma(), 0, kCheek) > plain + 10; }));
	UpdateInt(filter, "color_level", 0);
	EXPECT_TRUE(
	    WaitUntil([&] { return std::fabs(PlaneMean(CanvasLuma(), 0, kCheek) - plain) < 1.0; }));
}

TEST_F(GlowskinFilterTest, DefaultsAndPropertiesMatchThePanel)
{
	obs_data_t *defaults = obs_get_source_defaults("glowskin_filter");
	ASSERT_NE(nullptr, defaults);
	EXPECT_STREQ("origin", obs_data_get_string(defaults, "filter_name"));
	obs_data_release(defaults);

	obs_properties_t *properties = obs_get_source_properties("glowskin_filter");
	for (const char *key :
	     {"blur_level", "color_level", "red_level", "sharpen", "filter_level"}) {
		obs_property_t *property = obs_properties_get(properties, key);
		ASSERT_NE(nullptr, property) << key;
		EXPECT_EQ(0, obs_property_int_min(property));
		EXPECT_EQ(100, obs_property_int_max(property));
		EXPECT_EQ(1, obs_property_int_step(property));
	}
	obs_property_t *list = obs_properties_get(properties, "filter_name");
	ASSERT_EQ(9u, obs_property_list_item_count(list));
	EXPECT_STREQ("origin", obs_property_list_item_name(list, 0));
	EXPECT_STREQ("personality", obs_property_list_item_string(list, 8));
	obs_properties_destroy(properties);
}

TEST_F(GlowskinFilterTest, FramesPassThroughWhenTheLibraryFails)
{
	ShowCamera();
	const double before = BarsSaturation();
	NamaProbeFailCall("fuSetup", true);
	AddFilter({{"filter_level", 100}}, "grey");
	NamaProbeFailCall("fuSetup", false);
	EXPECT_NEAR(before, BarsSaturation(), 2.0);
	EXPECT_EQ(0, NamaProbeRenderCount());
}

// libobs hands the filter every frame of its camera, shown or not: a hidden camera's frames
// go unrendered, and the beauty is back with the camera.
TEST_F(GlowskinFilterTest, HiddenCameraIsNotRendered)
{
	ShowCamera();
	AddFilter({{"filter_level", 100}}, "grey");
	ASSERT_TRUE(WaitUntil([] { return NamaProbeRenderCount() > 0; }));
	obs_sceneitem_set_visible(scene->ItemOf(source), false);
	ASSERT_FALSE(obs_source_showing(source));
	// The camera keeps delivering at the canvas's rate while nothing renders its frames
	// (one may have been on its way).
	const uint64_t canvasFrames = obs_get_total_frames();
	const int renders = NamaProbeRenderCount();
	ASSERT_TRUE(WaitUntil([&] { return obs_get_total_frames() >= canvasFrames + 15; }));
	EXPECT_LE(NamaProbeRenderCount(), renders + 1);

	obs_sceneitem_set_visible(scene->ItemOf(source), true);
	EXPECT_TRUE(WaitUntil([&] { return NamaProbeRenderCount() > renders + 5; }));
	EXPECT_TRUE(WaitUntil([&] { return BarsSaturation() < 10.0; }));
}

// Screenshots to look at: the Test Camera before and with the panel's default beauty.
TEST_F(GlowskinFilterTest, TestCameraBeforeAndWithBeauty)
{
	ShowCamera();
	CanvasFrame before = CaptureFreshCanvas();
	ASSERT_FALSE(before.Empty());
	SaveArtefact(before, "test-camera-before-beauty");
	obs_data_t *defaults = obs_get_source_defaults("glowskin_filter");
	filter = obs_source_create("glowskin_filter", "Face Beauty", defaults, nullptr);
	obs_data_release(defaults);
	obs_source_filter_add(source, filter);
	CanvasFrame after = CaptureFreshCanvas();
	ASSERT_FALSE(after.Empty());
	SaveArtefact(after, "test-camera-with-beauty");
	EXPECT_GT(NamaProbeRenderCount(), 0);
}

} // namespace
