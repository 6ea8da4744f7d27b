/*
 * Registers a video filter that passes its parent through a chroma key shader. Update turns the
 * settings into the key's chroma and two shader values, and render hands these to the effect
 * between Begin and End of the shared EffectFilter. One table of key colours feeds both the
 * property list and the lookup in KeyRgb, so a value offered to the user is one that the lookup
 * knows. Create runs an update before returning, so the first frame already uses the saved
 * settings.
 */
#include "EffectFilter.h"
#include "SourceKinds.h"

#include <graphics/vec2.h>
#include <obs-module.h>

#include <cstring>

namespace
{

const char *const kKind = "chroma_key_filter";

// The key colours the list offers, as 0xRRGGBB; "custom" takes "key_color" (0xAABBGGRR as
// libobs colour properties store it). The camera's chroma panel offers every entry but
// the last.
struct KeyColour {
	const char *value;
	const char *text;
	uint32_t rgb;
};
// The strings in the first column are what the settings store, so renaming one would make KeyRgb
// fall back to green for saved filters.
const KeyColour kKeyColours[] = {
    {"green", "ChromaKey.Green", 0x00FF00},
    {"blue", "ChromaKey.Blue", 0x0000FF},
    {"magenta", "ChromaKey.Magenta", 0xFF00FF},
    {"custom", "ChromaKey.Custom", 0},
};

struct ChromaKeyFilter {
	explicit ChromaKeyFilter(obs_source_t *context)
	    : shader(context, kKind, "chroma_key.effect")
	{
	}
	EffectFilter shader;
	// Written by update and read by render, both on the graphics thread once created.
	vec2 keyChroma = {};
	float similarity = 0.4f;
	float smoothness = 0.08f;
};

// The BT.709 Cb/Cr of a colour, as the effect measures it.
vec2 ChromaOf(uint32_t rgb)
{
	const float r = float((rgb >> 16) & 0xFF) / 255.0f;
	const float g = float((rgb >> 8) & 0xFF) / 255.0f;
	const float b = float(rgb & 0xFF) / 255.0f;
	vec2 chroma;
	// Each row's factors add up to zero, so black, white and greys give (0, 0). Pure green gives
	// (-0.3854, -0.4542).
	vec2_set(&chroma, -0.1146f * r - 0.3854f * g + 0.5f * b,
		 0.5f * r - 0.4542f * g - 0.0458f * b);
	return chroma;
}

uint32_t KeyRgb(obs_data_t *settings)
{
	const char *type = obs_data_get_string(settings, "key_color_type");
	for (const KeyColour &colour : kKeyColours) {
		if (std::strcmp(type, colour.value) != 0)
			continue;
		if (std::strcmp(colour.value, "custom") != 0)
			return colour.rgb;
		const uint32_t abgr = uint32_t(obs_data_get_int(settings, "key_color"));
		// Swaps red and blue and drops alpha: 0xFF123456 becomes 0x563412.
		return ((abgr & 0xFF) << 16) | (abgr & 0xFF00) | ((abgr >> 16) & 0xFF);
	}
	// A type that is not in the table, an empty one included, means green.
	return kKeyColours[0].rgb;
}

const char *ChromaKeyName(void *)
{
	return obs_module_text("ChromaKeyFilter");
}

void ChromaKeyUpdate(void *data, obs_data_t *settings)
{
	auto *filter = static_cast<ChromaKeyFilter *>(data);
	filter->keyChroma = ChromaOf(KeyRgb(settings));
	// The settings hold whole thousandths: 400 becomes 0.4.
	filter->similarity = float(obs_data_get_int(settings, "similarity")) / 1000.0f;
	filter->smoothness = float(obs_data_get_int(settings, "smoothness")) / 1000.0f;
}

void *ChromaKeyCreate(obs_data_t *settings, obs_source_t *context)
{
	auto *filter = new ChromaKeyFilter(context);
	ChromaKeyUpdate(filter, settings);
	return filter;
}

void ChromaKeyDestroy(void *data)
{
	delete static_cast<ChromaKeyFilter *>(data);
}

// Graphics thread.
void ChromaKeyRender(void *data, gs_effect_t *)
{
	auto *filter = static_cast<ChromaKeyFilter *>(data);
	// On false there is nothing left to draw here, and End must not be called.
	if (!filter->shader.Begin())
		return;
	// The values are set before End because End does the draw that uses them.
	gs_effect_set_vec2(filter->shader.Param("key_chroma"), &filter->keyChroma);
	gs_effect_set_float(filter->shader.Param("similarity"), filter->similarity);
	gs_effect_set_float(filter->shader.Param("smoothness"), filter->smoothness);
	filter->shader.End();
}

obs_properties_t *ChromaKeyProperties(void *)
{
	obs_properties_t *props = obs_properties_create();
	obs_property_t *list =
	    obs_properties_add_list(props, "key_color_type", obs_module_text("ChromaKey.Color"),
				    OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
	for (const KeyColour &colour : kKeyColours)
		obs_property_list_add_string(list, obs_module_text(colour.text), colour.value);
	obs_properties_add_color(props, "key_color", obs_module_text("ChromaKey.CustomColor"));
	obs_properties_add_int_slider(props, "similarity", obs_module_text("ChromaKey.Similarity"),
				      1, 1000, 1);
	obs_properties_add_int_slider(props, "smoothness", obs_module_text("ChromaKey.Smoothness"),
				      1, 1000, 1);
	return props;
}

void ChromaKeyDefaults(obs_data_t *settings)
{
	obs_data_set_default_string(settings, "key_color_type", "green");
	// Opaque green in 0xAABBGGRR order, the same key as the default list entry, so switching to
	// custom changes nothing at first.
	obs_data_set_default_int(settings, "key_color", 0xFF00FF00);
	obs_data_set_default_int(settings, "similarity", 400);
	obs_data_set_default_int(settings, "smoothness", 80);
}

} // namespace

void RegisterChromaKeyFilter()
{
	obs_source_info info = {};
	info.id = kKind;
	info.type = OBS_SOURCE_TYPE_FILTER;
	info.output_flags = OBS_SOURCE_VIDEO;
	info.get_name = ChromaKeyName;
	info.create = ChromaKeyCreate;
	info.destroy = ChromaKeyDestroy;
	info.update = ChromaKeyUpdate;
	info.video_render = ChromaKeyRender;
	info.get_properties = ChromaKeyProperties;
	info.get_defaults = ChromaKeyDefaults;
	obs_register_source(&info);
}
