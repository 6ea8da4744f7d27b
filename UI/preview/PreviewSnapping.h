#pragma once

#include <graphics/matrix4.h>
#include <graphics/vec2.h>
#include <obs.h>

#include <cstdint>

// Pulls the edges of what the preview moves or resizes onto the canvas edges, the canvas
// centre lines and the edges of other items when they come within the snap distance.
// Made for one snap: it reads the settings ([BasicWindow] of the global configuration)
// and the canvas size when constructed. Boxes are axis-aligned, in canvas units. GUI thread.
class PreviewSnapping
{
public:
	// canvasScale: display device pixels per canvas unit. Snapping is off while it is 0.
	explicit PreviewSnapping(float canvasScale);

	// The offset that moves the box onto the canvas edges or centre lines; (0, 0) for none.
	vec2 CanvasSnapOffset(const vec2 &tl, const vec2 &br) const;
	// The part of a drag about to be applied to the scene's selection, snapped.
	vec2 SnapMoveOffset(obs_scene_t *scene, const vec2 &offset) const;
	// A resize in the grabbed item's frame: the dragged edges of tl and br (by the handle
	// bits) snap to the canvas; the other edges stay put.
	void SnapResizeToCanvas(vec2 &tl, vec2 &br, uint32_t handle, const matrix4 &itemToCanvas,
				const matrix4 &canvasToItem) const;

private:
	vec2 SnapToItems(obs_scene_t *scene, const vec2 &tl, const vec2 &br, vec2 snap) const;

	bool enabled = false;
	bool screenSnapping = false;
	bool sourceSnapping = false;
	bool centerSnapping = false;
	// The snap distance in canvas units.
	float clampDistance = 0.0f;
	vec2 canvas;
};
