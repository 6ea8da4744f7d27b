#include "EffectFilter.h"
#include "SourceKinds.h"

#include <graphics/vec2.h>
#include <obs-module.h>

#include <cmath>

namespace
{

// "scroll_filter": the picture moves through its own frame and wraps around, at "speed_x"
// and "speed_y" pixels a second. A positive horizontal speed moves it to the left (a
// ticker), a positive vertical speed upwards.
struct ScrollFilter {
	explicit ScrollFilter(obs_source_t *context)
	    : shader(context, "scroll_filter", "scroll.effect")
	{
	}
	EffectFilter shader;
	// Graphics thread once created.
	double speedX = 0.0;
	double speedY = 0.0;
	vec2 offset = {}; // in texture units, kept within [0, 1)
};

const char *ScrollName(void *)
{
	return obs_module_text("ScrollFilter");
}

void ScrollUpdate(void *data, obs_data_t *settings)
{
	auto *filter = static_cast<ScrollFilter *>(data);
	filter->speedX = obs_data_get_double(settings, "speed_x");
	filter->speedY = obs_data_get_double(settings, "speed_y");
}

void *ScrollCreate(obs_data_t *settings, obs_source_t *context)
{
	auto *filter = new ScrollFilter(context);
	ScrollUpdate(filter, settings);
	return filter;
}

void ScrollDestroy(void *data)
{
	delete static_cast<ScrollFilter *>(data);
}

float Advance(float offset, double speed, float seconds, uint32_t size)
{
	if (size == 0)
		return offset;
	const double next = offset + speed * seconds / size;
	return float(next - std::floor(next));
}

// Graphics thread.
void ScrollTick(void *data, float seconds)
{
	auto *filter = static_cast<ScrollFilter *>(data);
	obs_source_t *target = obs_filter_get_target(filter->shader.Context());
	filter->offset.x =
	    Advance(filter->offset.x, filter->speedX, seconds, obs_source_get_base_width(target));
	filter->offset.y =
	    Advance(filter->offset.y, filter->speedY, seconds, obs_source_get_base_height(target));
}

// Graphics thread. Never drawn directly: the wrap needs the whole picture as a texture.
void ScrollRender(void *data, gs_effect_t *)
{
	auto *filter = static_cast<ScrollFilter *>(data);
	if (!filter->shader.Begin(OBS_NO_DIRECT_RENDERING))
		return;
	gs_effect_set_vec2(filter->shader.Param("offset"), &filter->offset);
	filter->shader.End();
}

obs_properties_t *ScrollProperties(void *)
{
	obs_properties_t *props = obs_properties_create();
	obs_properties_add_float_slider(props, "speed_x", obs_module_text("Scroll.SpeedX"), -500.0,
					500.0, 1.0);
	obs_properties_add_float_slider(props, "speed_y", obs_module_text("Scroll.SpeedY"), -500.0,
					500.0, 1.0);
	return props;
}

void ScrollDefaults(obs_data_t *settings)
{
	obs_data_set_default_double(settings, "speed_x", 0.0);
	obs_data_set_default_double(settings, "speed_y", 0.0);
}

} // namespace

void RegisterScrollFilter()
{
	obs_source_info info = {};
	info.id = "scroll_filter";
	info.type = OBS_SOURCE_TYPE_FILTER;
	info.output_flags = OBS_SOURCE_VIDEO;
	info.get_name = ScrollName;
	info.create = ScrollCreate;
	info.destroy = ScrollDestroy;
	info.update = ScrollUpdate;
	info.video_tick = ScrollTick;
	info.video_render = ScrollRender;
	info.get_properties = ScrollProperties;
	info.get_defaults = ScrollDefaults;
	obs_register_source(&info);
}
