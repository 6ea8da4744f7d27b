#pragma once

// Drawing on a whole scene. The program sends the scene drawing commands (tool, colour,
// clear, canvas reset) and the mouse of the preview's interaction mode as mouse input of
// the current scene's source. A stock libobs scene takes no mouse input, so these helpers
// make the same call on the scene and then on the scene's drawing filter, which the engine
// puts on every scene. Only libobs is needed: the program includes this header and links
// nothing of the module.

#include <obs.h>

#include <cstring>

// The filter of linux-sources that draws on a scene.
inline constexpr const char *kSceneDrawFilterId = "scene_draw_filter";

// Mouse "buttons" of the scene: 0 draws; the others are commands sent at (0, 0), not a
// release: 1 chooses the tool (click count 1 pen, 2 line, 3 rectangle), 2 the colour
// (click count 0xBBGGRR), 3 clears (count 0), 4 tells of a canvas reset (count 0).
enum SceneDrawButton {
	SceneDrawInput = 0,
	SceneDrawTool = 1,
	SceneDrawColour = 2,
	SceneDrawClear = 3,
	SceneDrawCanvasReset = 4
};

namespace scene_drawing_detail
{

template <typename Send> void ForEachDrawFilter(obs_source_t *scene, Send send)
{
	auto visit = [](obs_source_t *, obs_source_t *filter, void *param) {
		if (std::strcmp(obs_source_get_id(filter), kSceneDrawFilterId) == 0)
			(*static_cast<Send *>(param))(filter);
	};
	obs_source_enum_filters(scene, visit, &send);
}

} // namespace scene_drawing_detail

inline void SendSceneMouseClick(obs_source_t *scene, const obs_mouse_event *event, int32_t button,
				bool mouseUp, uint32_t clickCount)
{
	if (!scene || !event)
		return;
	obs_source_send_mouse_click(scene, event, button, mouseUp, clickCount);
	scene_drawing_detail::ForEachDrawFilter(scene, [&](obs_source_t *filter) {
		obs_source_send_mouse_click(filter, event, button, mouseUp, clickCount);
	});
}

inline void SendSceneMouseMove(obs_source_t *scene, const obs_mouse_event *event, bool mouseLeave)
{
	if (!scene || !event)
		return;
	obs_source_send_mouse_move(scene, event, mouseLeave);
	scene_drawing_detail::ForEachDrawFilter(scene, [&](obs_source_t *filter) {
		obs_source_send_mouse_move(filter, event, mouseLeave);
	});
}
