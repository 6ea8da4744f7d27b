#pragma once

#include <graphics/graphics.h>
#include <graphics/matrix4.h>
#include <graphics/vec2.h>
#include <obs.h>

#include <cstddef>

// The editing overlay of the scene preview: for every selected or hovered item with video
// that is not locked, its outline (blue when only hovered), its cropped edges in green and,
// when selected, eight red handle squares. Lines are 2 display pixels thick, laid inside
// the item's box; handles are 8 x 8 display pixels whatever the item's scale or rotation.
//
// The shapes are worked out on the CPU in display pixels and gathered by colour into a few
// vertex buffers made once, then drawn with a handful of draw calls: a frame with many
// selected items allocates nothing and costs the GPU little. Handles go last, over every
// outline. Graphics thread, except the destructor (GUI thread, once nothing draws with it).
class PreviewOverlay
{
public:
	PreviewOverlay() = default;
	~PreviewOverlay();
	PreviewOverlay(const PreviewOverlay &) = delete;
	PreviewOverlay &operator=(const PreviewOverlay &) = delete;

	// Inside a display's draw callback whose projection is in display device pixels with
	// the canvas's top-left corner as origin. canvasScale: display device pixels per
	// canvas unit. hoverItem is only compared by address.
	void Draw(obs_scene_t *scene, float canvasScale, const obs_sceneitem_t *hoverItem);

private:
	enum Batch { RedLines, GreenLines, BlueLines, Handles, BatchCount };

	struct Buffer {
		gs_vertbuffer_t *vertices = nullptr;
		vec3 *points = nullptr;
		size_t count = 0;
	};

	struct ItemShapes;

	bool Ready();
	void AddQuad(Batch batch, const vec2 &a, const vec2 &b, const vec2 &c, const vec2 &d);
	void Flush(Batch batch);
	static bool DrawItem(obs_scene_t *scene, obs_sceneitem_t *item, void *param);

	Buffer buffers[BatchCount];
	gs_eparam_t *colour = nullptr;
	// Per frame.
	matrix4 canvasToDisplay;
	const obs_sceneitem_t *hover = nullptr;
	const matrix4 *group = nullptr;
};
