#include "SourceKinds.h"
#include "StrokeLayer.h"

#include "linux-sources/SceneDrawing.h"

#include <obs-module.h>

#include <atomic>

namespace
{

// "scene_draw_filter": the drawing over a whole scene. It takes the scene's mouse input
// (forwarded by SendSceneMouseClick/Move): button 0 draws at canvas coordinates, buttons
// 1 to 4 are the commands, and draws its strokes over the scene.
struct SceneDrawFilter {
	obs_source_t *context = nullptr;
	StrokeLayer strokes;
	std::atomic<int> tool{int(StrokeShape::Pen)};
	std::atomic<uint32_t> colour{0x0000FF}; // red, as 0xBBGGRR
};

const char *SceneDrawName(void *)
{
	return obs_module_text("SceneDrawFilter");
}

void *SceneDrawCreate(obs_data_t *, obs_source_t *context)
{
	auto *filter = new SceneDrawFilter;
	filter->context = context;
	return filter;
}

void SceneDrawDestroy(void *data)
{
	delete static_cast<SceneDrawFilter *>(data);
}

// The point of a mouse event in canvas units, relative to the scene's size.
bool Relative(SceneDrawFilter *filter, const obs_mouse_event *event, vec2 &point)
{
	obs_source_t *scene = obs_filter_get_parent(filter->context);
	const uint32_t width = obs_source_get_width(scene), height = obs_source_get_height(scene);
	if (!width || !height)
		return false;
	vec2_set(&point, float(event->x) / float(width), float(event->y) / float(height));
	return true;
}

// The program's thread (the GUI thread).
void SceneDrawClick(void *data, const obs_mouse_event *event, int32_t button, bool mouseUp,
		    uint32_t count)
{
	auto *filter = static_cast<SceneDrawFilter *>(data);
	switch (button) {
	case SceneDrawInput: {
		vec2 point;
		const bool known = Relative(filter, event, point);
		if (mouseUp)
			filter->strokes.Release(known ? &point : nullptr);
		else if (known)
			filter->strokes.Press(StrokeShape(filter->tool.load()), filter->colour,
					      &point);
		break;
	}
	case SceneDrawTool:
		if (count <= uint32_t(StrokeShape::Rectangle))
			filter->tool = int(count);
		break;
	case SceneDrawColour:
		filter->colour = count & 0xFFFFFF;
		break;
	case SceneDrawClear:
		filter->strokes.ClearPage();
		break;
	default: // a canvas reset: strokes are kept relative to the scene, so they follow it
		break;
	}
}

void SceneDrawMove(void *data, const obs_mouse_event *event, bool mouseLeave)
{
	auto *filter = static_cast<SceneDrawFilter *>(data);
	vec2 point;
	if (!mouseLeave && Relative(filter, event, point))
		filter->strokes.Move(point);
}

// Graphics thread: the scene as it is, then the strokes over it in the scene's units.
void SceneDrawRender(void *data, gs_effect_t *)
{
	auto *filter = static_cast<SceneDrawFilter *>(data);
	obs_source_skip_video_filter(filter->context);
	obs_source_t *scene = obs_filter_get_parent(filter->context);
	filter->strokes.Draw(float(obs_source_get_width(scene)),
			     float(obs_source_get_height(scene)));
}

} // namespace

void RegisterSceneDrawFilter()
{
	obs_source_info info = {};
	info.id = kSceneDrawFilterId;
	info.type = OBS_SOURCE_TYPE_FILTER;
	info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_INTERACTION;
	info.get_name = SceneDrawName;
	info.create = SceneDrawCreate;
	info.destroy = SceneDrawDestroy;
	info.video_render = SceneDrawRender;
	info.mouse_click = SceneDrawClick;
	info.mouse_move = SceneDrawMove;
	obs_register_source(&info);
}
