#include <obs.h>

#include <gtest/gtest.h>

#include "ObsTestRuntime.h"
#include "ObsTestSources.h"

namespace
{

TEST(ObsTestRuntimeTest, SourceColourReachesTheCanvasReadBack)
{
	ObsTestRuntime::Options options;
	options.loadModules = false;
	ObsTestRuntime runtime(options);
	ASSERT_TRUE(runtime.Started()) << runtime.Error();
	RegisterTestSources();

	obs_scene_t *scene = obs_scene_create("Scene");
	obs_data_t *settings = obs_data_create();
	obs_data_set_int(settings, "rgb", 0xFF2010);
	obs_source_t *solid = obs_source_create("test_solid", "Solid", settings, nullptr);
	obs_data_release(settings);
	obs_scene_add(scene, solid);
	obs_set_output_source(0, obs_scene_get_source(scene));

	CanvasFrame frame = CaptureCanvas();
	ASSERT_FALSE(frame.Empty());
	EXPECT_EQ(frame.width, runtime.Width());
	EXPECT_EQ(frame.height, runtime.Height());
	const uint8_t *inside = frame.Pixel(20, 20);
	EXPECT_NEAR(inside[0], 0xFF, 6);
	EXPECT_NEAR(inside[1], 0x20, 6);
	EXPECT_NEAR(inside[2], 0x10, 6);
	const uint8_t *outside = frame.Pixel(200, 200);
	EXPECT_LE(outside[0] + outside[1] + outside[2], 12);

	obs_set_output_source(0, nullptr);
	obs_source_release(solid);
	obs_scene_release(scene);
}

} // namespace
