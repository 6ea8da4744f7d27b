/*
 * Registers a video filter that draws its source at a set opacity. Creation reads the settings at
 * once through the update callback; later updates replace the stored fraction, and rendering hands
 * it to the shader. The settings hold whole percents, while the shader gets a value from 0 to 1.
 */
#include "EffectFilter.h"
#include "SourceKinds.h"

#include <obs-module.h>

namespace
{

// "color_filter": the picture at an opacity of 0 to 100 percent.
struct OpacityFilter {
	explicit OpacityFilter(obs_source_t *context)
	    : shader(context, "color_filter", "opacity.effect")
	{
	}
	EffectFilter shader;
	float opacity = 1.0f; // graphics thread once created
};

const char *OpacityName(void *)
{
	return obs_module_text("ColorFilter");
}

void OpacityUpdate(void *data, obs_data_t *settings)
{
	const long long percent = obs_data_get_int(settings, "opacity");
	// The slider's limits bind only the dialog, so a stored value is clamped here: -5 gives 0.0,
	// 35 gives 0.35 and 250 gives 1.0.
	static_cast<OpacityFilter *>(data)->opacity = float(percent < 0     ? 0
							    : percent > 100 ? 100
									    : percent) /
						      100.0f;
}

void *OpacityCreate(obs_data_t *settings, obs_source_t *context)
{
	auto *filter = new OpacityFilter(context);
	OpacityUpdate(filter, settings);
	return filter;
}

void OpacityDestroy(void *data)
{
	delete static_cast<OpacityFilter *>(data);
}

// Graphics thread.
void OpacityRender(void *data, gs_effect_t *)
{
	auto *filter = static_cast<OpacityFilter *>(data);
	// When Begin returns false, End must be skipped too; the two work as a pair.
	if (!filter->shader.Begin())
		return;
	gs_effect_set_float(filter->shader.Param("opacity"), filter->opacity);
	filter->shader.End();
}

obs_properties_t *OpacityProperties(void *)
{
	obs_properties_t *props = obs_properties_create();
	obs_properties_add_int_slider(props, "opacity", obs_module_text("Opacity"), 0, 100, 1);
	return props;
}

void OpacityDefaults(obs_data_t *settings)
{
	// 100 percent becomes 1.0, the same as the field's initial value.
	obs_data_set_default_int(settings, "opacity", 100);
}

} // namespace

void RegisterColorFilter()
{
	obs_source_info info = {};
	info.id = "color_filter";
	info.type = OBS_SOURCE_TYPE_FILTER;
	info.output_flags = OBS_SOURCE_VIDEO;
	info.get_name = OpacityName;
	info.create = OpacityCreate;
	info.destroy = OpacityDestroy;
	info.update = OpacityUpdate;
	info.video_render = OpacityRender;
	info.get_properties = OpacityProperties;
	info.get_defaults = OpacityDefaults;
	obs_register_source(&info);
}
