#include "SpeechCaptionKinds.h"

#include <obs-module.h>

#include <algorithm>

namespace
{

// The caption's line is a fourteenth of the canvas high, at most nine tenths of it wide,
// and stands a twenty-fourth of the canvas above its bottom edge.
const float kLinesPerCanvas = 14.0f;
const float kMostWidth = 0.9f;
const float kBottomMargin = 1.0f / 24.0f;

// "caption_placement_filter": for a source drawn straight onto the canvas (the source of an
// output channel, drawn at the canvas's top left corner as it is), draws it centred at
// the bottom of the canvas instead, scaled to the size of a caption line.
struct CaptionPlacement {
	obs_source_t *source = nullptr;
};

const char *CaptionPlacementName(void *)
{
	return obs_module_text("CaptionPlacementFilter");
}

void *CaptionPlacementCreate(obs_data_t *, obs_source_t *source)
{
	auto *filter = new CaptionPlacement;
	filter->source = source;
	return filter;
}

void CaptionPlacementDestroy(void *data)
{
	delete static_cast<CaptionPlacement *>(data);
}

// The graphics thread.
void CaptionPlacementRender(void *data, gs_effect_t *)
{
	obs_source_t *filter = static_cast<CaptionPlacement *>(data)->source;
	obs_source_t *target = obs_filter_get_target(filter);
	const uint32_t width = target ? obs_source_get_base_width(target) : 0;
	const uint32_t height = target ? obs_source_get_base_height(target) : 0;
	obs_video_info video = {};
	if (!width || !height || !obs_get_video_info(&video)) {
		obs_source_skip_video_filter(filter);
		return;
	}
	const float canvasWidth = float(video.base_width);
	const float canvasHeight = float(video.base_height);
	float scale = canvasHeight / kLinesPerCanvas / float(height);
	scale = std::min(scale, canvasWidth * kMostWidth / float(width));
	const float x = (canvasWidth - float(width) * scale) / 2.0f;
	const float y = canvasHeight * (1.0f - kBottomMargin) - float(height) * scale;
	gs_matrix_push();
	gs_matrix_translate3f(x, y, 0.0f);
	gs_matrix_scale3f(scale, scale, 1.0f);
	obs_source_skip_video_filter(filter);
	gs_matrix_pop();
}

} // namespace

void RegisterCaptionPlacementFilter()
{
	obs_source_info info = {};
	info.id = "caption_placement_filter";
	info.type = OBS_SOURCE_TYPE_FILTER;
	info.output_flags = OBS_SOURCE_VIDEO;
	info.get_name = CaptionPlacementName;
	info.create = CaptionPlacementCreate;
	info.destroy = CaptionPlacementDestroy;
	info.video_render = CaptionPlacementRender;
	obs_register_source(&info);
}
