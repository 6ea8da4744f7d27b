// "glowskin_filter" on an async source of noisy face frames, rendered by libobs under
// X11 EGL and read back from the canvas: the effect shows in every frame format the
// filter takes, follows its settings, and frames pass through when the library fails.
#include "GlowskinFilter.h"
#include "ObsTestRuntime.h"
#include "TestPicture.h"

#include "NamaProbe.h"
#include "glowskin.h"

#include <libyuv/convert_argb.h>
#include <obs.h>
#include <util/platform.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int frameWidth = 320, frameHeight = 240;

// A camera stand-in for the test: the same noisy face on every tick, in one format.
struct FaceSource {
	obs_source_t *source = nullptr;
	video_format format = VIDEO_FORMAT_I420;
	std::vector<uint8_t> planes[3];
	uint32_t strides[3] = {};
};

void FillFace(FaceSource &face)
{
	const TestPicture picture = TestPicture::NoisyFace(frameWidth, frameHeight);
	const int chromaWidth = frameWidth / 2, chromaHeight = frameHeight / 2;
	auto plane = [&face](int i, uint32_t stride, int rows) {
		face.strides[i] = stride;
		face.planes[i].assign(size_t(stride) * rows, 0);
	};
	switch (face.format) {
	case VIDEO_FORMAT_I420:
		plane(0, frameWidth, frameHeight);
		plane(1, chromaWidth, chromaHeight);
		plane(2, chromaWidth, chromaHeight);
		break;
	case VIDEO_FORMAT_NV12:
		plane(0, frameWidth, frameHeight);
		plane(1, frameWidth, chromaHeight);
		break;
	case VIDEO_FORMAT_I444:
		for (int i = 0; i < 3; ++i)
			plane(i, frameWidth, frameHeight);
		break;
	default: // packed: two bytes a pixel for YUV, four for RGB
		plane(0, frameWidth * (face.format >= VIDEO_FORMAT_RGBA ? 4 : 2), frameHeight);
		break;
	}
	uint8_t *targets[3] = {face.planes[0].data(), face.planes[1].data(), face.planes[2].data()};
	const int strides[3] = {int(face.strides[0]), int(face.strides[1]), int(face.strides[2])};
	const uint8_t *const *source = picture.Planes();
	const int *sourceStrides = picture.Strides();
	if (face.format == VIDEO_FORMAT_I420) {
		for (int i = 0; i < 3; ++i)
			for (int y = 0; y < picture.PlaneHeight(i); ++y)
				std::memcpy(targets[i] + y * strides[i],
					    source[i] + y * sourceStrides[i],
					    size_t(picture.PlaneWidth(i)));
	} else if (face.format == VIDEO_FORMAT_RGBA || face.format == VIDEO_FORMAT_BGRA) {
		auto convert =
		    face.format == VIDEO_FORMAT_BGRA ? libyuv::I420ToARGB : libyuv::I420ToABGR;
		convert(source[0], sourceStrides[0], source[1], sourceStrides[1], source[2],
			sourceStrides[2], targets[0], strides[0], frameWidth, frameHeight);
	} else {
		ASSERT_EQ(0, SkinwellFromI420(source, sourceStrides, targets, strides,
					      int(face.format), frameWidth, frameHeight));
	}
}

const char *FaceName(void *)
{
	return "Test face";
}

void *FaceCreate(obs_data_t *settings, obs_source_t *source)
{
	auto *face = new FaceSource;
	face->source = source;
	face->format = video_format(obs_data_get_int(settings, "format"));
	FillFace(*face);
	return face;
}

void FaceDestroy(void *data)
{
	delete static_cast<FaceSource *>(data);
}

// The graphics thread: a new frame each tick, as a camera delivers them.
void FaceTick(void *data, float)
{
	auto *face = static_cast<FaceSource *>(data);
	obs_source_frame2 frame = {};
	for (int i = 0; i < 3; ++i) {
		frame.data[i] = face->planes[i].empty() ? nullptr : face->planes[i].data();
		frame.linesize[i] = face->strides[i];
	}
	frame.width = frameWidth;
	frame.height = frameHeight;
	frame.format = face->format;
	frame.range = VIDEO_RANGE_PARTIAL;
	frame.timestamp = os_gettime_ns();
	video_format_get_parameters_for_format(VIDEO_CS_601, VIDEO_RANGE_PARTIAL, face->format,
					       frame.color_matrix, frame.color_range_min,
					       frame.color_range_max);
	obs_source_output_video2(face->source, &frame);
}

void RegisterFace()
{
	obs_source_info info = {};
	info.id = "test_face";
	info.type = OBS_SOURCE_TYPE_INPUT;
	info.output_flags = OBS_SOURCE_ASYNC_VIDEO;
	info.get_name = FaceName;
	info.create = FaceCreate;
	info.destroy = FaceDestroy;
	info.video_tick = FaceTick;
	obs_register_source(&info);
}

// The canvas's luma (BT.601 weights on its RGB) as the Y plane of a test picture.
TestPicture CanvasLuma(const CanvasFrame &frame)
{
	TestPicture picture(int(frame.width), int(frame.height));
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

const PictureRegion cheek = {88, 106, 145, 153};

class GlowskinFilterTest : public testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		ObsTestRuntime::Options options;
		options.width = frameWidth;
		options.height = frameHeight;
		options.loadModules = false;
		runtime = std::make_unique<ObsTestRuntime>(options);
		if (runtime->Started()) {
			GlowskinFilter::Register();
			RegisterFace();
		}
	}
	static void TearDownTestSuite() { runtime.reset(); }

	void SetUp() override
	{
		ASSERT_TRUE(runtime->Started()) << runtime->Error();
		NamaProbeClear();
	}

	void TearDown() override
	{
		obs_set_output_source(0, nullptr);
		if (filter) {
			obs_source_filter_remove(camera, filter);
			obs_source_release(filter);
		}
		obs_source_release(camera);
		obs_scene_release(scene);
	}

	void ShowCamera(video_format format)
	{
		scene = obs_scene_create("Scene");
		obs_data_t *settings = obs_data_create();
		obs_data_set_int(settings, "format", format);
		camera = obs_source_create("test_face", "Camera", settings, nullptr);
		obs_data_release(settings);
		obs_scene_add(scene, camera);
		obs_set_output_source(0, obs_scene_get_source(scene));
	}

	// The filter with every level at zero but the given ones.
	void AddFilter(const std::vector<std::pair<const char *, int>> &levels)
	{
		obs_data_t *settings = obs_data_create();
		for (const char *key :
		     {"blur_level", "color_level", "red_level", "sharpen", "filter_level"})
			obs_data_set_int(settings, key, 0);
		for (const auto &level : levels)
			obs_data_set_int(settings, level.first, level.second);
		filter = obs_source_create("glowskin_filter", "Face Beauty", settings, nullptr);
		obs_data_release(settings);
		obs_source_filter_add(camera, filter);
	}

	void SetLevel(const char *key, int value)
	{
		obs_data_t *settings = obs_data_create();
		obs_data_set_int(settings, key, value);
		obs_source_update(filter, settings);
		obs_data_release(settings);
	}

	static TestPicture Canvas()
	{
		CanvasFrame frame = CaptureCanvas(6);
		EXPECT_FALSE(frame.Empty());
		if (frame.Empty())
			return TestPicture(frameWidth, frameHeight);
		return CanvasLuma(frame);
	}

	static std::unique_ptr<ObsTestRuntime> runtime;
	obs_scene_t *scene = nullptr;
	obs_source_t *camera = nullptr;
	obs_source_t *filter = nullptr;
};

std::unique_ptr<ObsTestRuntime> GlowskinFilterTest::runtime;

class GlowskinFilterFormatTest : public GlowskinFilterTest,
				 public testing::WithParamInterface<video_format>
{
};

TEST_P(GlowskinFilterFormatTest, CameraFramesComeOutSmoother)
{
	ShowCamera(GetParam());
	const double before = LocalLumaVariance(Canvas(), cheek);
	AddFilter({{"blur_level", 100}});
	EXPECT_LT(LocalLumaVariance(Canvas(), cheek), 0.5 * before);
	EXPECT_GT(NamaProbeRenderCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, GlowskinFilterFormatTest,
			 testing::Values(VIDEO_FORMAT_I420, VIDEO_FORMAT_NV12, VIDEO_FORMAT_YVYU,
					 VIDEO_FORMAT_YUY2, VIDEO_FORMAT_UYVY, VIDEO_FORMAT_RGBA,
					 VIDEO_FORMAT_BGRA, VIDEO_FORMAT_I444),
			 [](const testing::TestParamInfo<video_format> &info) {
				 return std::string(get_video_format_name(info.param));
			 });

TEST_F(GlowskinFilterTest, SettingsReachTheFrames)
{
	ShowCamera(VIDEO_FORMAT_I420);
	AddFilter({});
	const double plain = PlaneMean(Canvas(), 0, cheek);
	SetLevel("color_level", 100);
	EXPECT_GT(PlaneMean(Canvas(), 0, cheek), plain + 10);
	SetLevel("color_level", 0);
	EXPECT_NEAR(plain, PlaneMean(Canvas(), 0, cheek), 1.0);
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
	ShowCamera(VIDEO_FORMAT_I420);
	const TestPicture before = Canvas();
	NamaProbeFailCall("fuSetup", true);
	AddFilter({{"blur_level", 100}, {"color_level", 100}});
	NamaProbeFailCall("fuSetup", false);
	const TestPicture after = Canvas();
	EXPECT_NEAR(PlaneMean(before, 0, cheek), PlaneMean(after, 0, cheek), 0.5);
	EXPECT_NEAR(LocalLumaVariance(before, cheek), LocalLumaVariance(after, cheek),
		    0.05 * LocalLumaVariance(before, cheek));
	EXPECT_EQ(0, NamaProbeRenderCount());
}

} // namespace
