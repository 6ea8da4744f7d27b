/*
 * Registers minimal libobs sources and filters under fixed ids, so that tests can create them and
 * see which play calls arrive. Creating a source allocates a StandIn that its callbacks receive as
 * data until destroy deletes it. The record of play calls is shared by all media sources and lasts
 * until it is cleared.
 */
#include "SourceStandIns.h"

#include <obs-module.h>
#include <obs.hpp>
#include <graphics/vec4.h>

#include <cstring>
#include <mutex>

namespace
{

std::mutex callsMutex;
std::vector<std::string> playCalls;

// The source pointer is not a counted reference; holding one here would keep the source from ever
// being destroyed.
struct StandIn {
	obs_source_t *source;
	// Media orange, documents green.
	uint32_t rgba;
};

// The lock ends before the source is updated, so no libobs code runs under it. The update merges
// into the source's settings, leaving keys other than "isPlay" as they were.
void Play(void *data, calldata_t *call)
{
	auto *standIn = static_cast<StandIn *>(data);
	const bool status = calldata_bool(call, "status");
	{
		std::lock_guard<std::mutex> lock(callsMutex);
		playCalls.push_back(status ? "true" : "false");
	}
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_bool(settings, "isPlay", status);
	obs_source_update(standIn->source, settings);
}

void *CreateStandIn(obs_data_t *, obs_source_t *source)
{
	const bool media = strcmp(obs_source_get_id(source), "ffmpeg_source") == 0;
	// Red is the lowest byte: 0xff3a7bd5 gives red d5, green 7b, blue 3a and alpha ff.
	auto *standIn = new StandIn{source, media ? 0xff3a7bd5u : 0xff5aa05au};
	if (media)
		proc_handler_add(obs_source_get_proc_handler(source), "void play(bool status)",
				 Play, standIn);
	return standIn;
}

// Graphics thread.
void RenderStandIn(void *data, gs_effect_t *)
{
	gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
	vec4 color;
	vec4_from_rgba(&color, static_cast<StandIn *>(data)->rgba);
	gs_effect_set_vec4(gs_effect_get_param_by_name(solid, "color"), &color);
	while (gs_effect_loop(solid, "Solid"))
		gs_draw_sprite(nullptr, 0, 320, 180);
}

void RegisterSource(const char *id, const char *name)
{
	obs_source_info info = {};
	info.id = id;
	info.type = OBS_SOURCE_TYPE_INPUT;
	info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW;
	// The name comes back through get_name later, so it must outlive the registration, as the
	// string literals passed here do.
	info.type_data = const_cast<char *>(name);
	info.get_name = [](void *typeName) { return static_cast<const char *>(typeName); };
	info.create = CreateStandIn;
	info.destroy = [](void *data) { delete static_cast<StandIn *>(data); };
	info.get_width = [](void *) -> uint32_t { return 320; };
	info.get_height = [](void *) -> uint32_t { return 180; };
	info.video_render = RenderStandIn;
	obs_register_source(&info);
}

void RegisterFilter(const char *id, const char *name)
{
	obs_source_info info = {};
	info.id = id;
	info.type = OBS_SOURCE_TYPE_FILTER;
	info.output_flags = OBS_SOURCE_VIDEO;
	info.type_data = const_cast<char *>(name);
	info.get_name = [](void *typeName) { return static_cast<const char *>(typeName); };
	// The filter's own source serves as its data, so destroy has nothing to free.
	info.create = [](obs_data_t *, obs_source_t *source) -> void * { return source; };
	info.destroy = [](void *) {};
	info.video_render = [](void *data, gs_effect_t *) {
		obs_source_skip_video_filter(static_cast<obs_source_t *>(data));
	};
	obs_register_source(&info);
}

} // namespace

void RegisterSourceStandIns()
{
	RegisterSource("ffmpeg_source", "Media Source");
	RegisterSource("document_source", "Document");
	RegisterFilter("color_filter", "Color Correction");
	RegisterFilter("scroll_filter", "Scroll");
}

std::vector<std::string> MediaPlayCalls()
{
	std::lock_guard<std::mutex> lock(callsMutex);
	return playCalls;
}

void ClearMediaPlayCalls()
{
	std::lock_guard<std::mutex> lock(callsMutex);
	playCalls.clear();
}
