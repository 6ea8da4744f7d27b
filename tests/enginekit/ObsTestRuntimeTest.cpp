/*
 * Follows one colour through the whole video path: a small test source is registered with libobs,
 * placed in a scene on channel 0, and the canvas is read back and checked inside and outside the
 * square. Registration needs a started libobs, so the runtime comes first and outlives the scene
 * and source.
 */
#include <obs-module.h>
#include <graphics/graphics.h>

#include <gtest/gtest.h>

#include "ObsTestRuntime.h"

namespace
{

// A solid 0xRRGGBB square of 64x64: enough to see a colour travel from a source through
// the canvas into a raw frame.
struct SolidSource {
	uint32_t rgb = 0;
};

const char *SolidName(void *)
{
	return "Solid";
}

// The returned object is what libobs passes to the other callbacks as data, until SolidDestroy
// deletes it.
void *SolidCreate(obs_data_t *settings, obs_source_t *)
{
	auto *solid = new SolidSource;
	solid->rgb = uint32_t(obs_data_get_int(settings, "rgb"));
	return solid;
}

void SolidDestroy(void *data)
{
	delete static_cast<SolidSource *>(data);
}

uint32_t SolidSize(void *)
{
	return 64;
}

void SolidRender(void *data, gs_effect_t *)
{
	auto *solid = static_cast<SolidSource *>(data);
	gs_effect_t *effect = obs_get_base_effect(OBS_EFFECT_SOLID);
	vec4 colour;
	// vec4_from_rgba takes red from the lowest byte, so red and blue swap places: 0xFF2010 becomes
	// 0xFF1020FF, opaque.
	vec4_from_rgba(&colour, 0xFF000000 | ((solid->rgb & 0xFF) << 16) | (solid->rgb & 0xFF00) |
					((solid->rgb >> 16) & 0xFF));
	gs_effect_set_vec4(gs_effect_get_param_by_name(effect, "color"), &colour);
	while (gs_effect_loop(effect, "Solid"))
		gs_draw_sprite(nullptr, 0, 64, 64);
}

void RegisterSolid()
{
	obs_source_info info = {};
	info.id = "test_solid";
	info.type = OBS_SOURCE_TYPE_INPUT;
	// Custom draw, because SolidRender runs its own effect.
	info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW;
	info.get_name = SolidName;
	info.create = SolidCreate;
	info.destroy = SolidDestroy;
	info.get_width = SolidSize;
	info.get_height = SolidSize;
	info.video_render = SolidRender;
	obs_register_source(&info);
}

TEST(ObsTestRuntimeTest, SourceColourReachesTheCanvasReadBack)
{
	ObsTestRuntime::Options options;
	options.loadModules = false;
	ObsTestRuntime runtime(options);
	ASSERT_TRUE(runtime.Started()) << runtime.Error();
	RegisterSolid();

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
	// A margin of 6 per channel allows for rounding on the way.
	EXPECT_NEAR(inside[0], 0xFF, 6);
	EXPECT_NEAR(inside[1], 0x20, 6);
	EXPECT_NEAR(inside[2], 0x10, 6);
	// Well beyond the 64 x 64 square, so nearly black is expected.
	const uint8_t *outside = frame.Pixel(200, 200);
	EXPECT_LE(outside[0] + outside[1] + outside[2], 12);

	// The channel holds its own reference to the scene, so it is cleared before the test gives up
	// its references.
	obs_set_output_source(0, nullptr);
	obs_source_release(solid);
	obs_scene_release(scene);
}

} // namespace
