#pragma once

#include <graphics/graphics.h>
#include <obs.h>

// The editing overlay of the scene preview: for every selected or hovered item with video
// that is not locked, its outline (blue when only hovered), its cropped edges in green and,
// when selected, eight red handle squares. Lines are 2 display pixels thick, laid inside
// the item's box; handles are 8 x 8 display pixels whatever the item's scale or rotation.
// Everything is drawn with one unit-square vertex buffer, so a frame allocates nothing.

// Graphics thread: a triangle strip over (0,0), (0,1), (1,1), (1,0), (0,0).
gs_vertbuffer_t *CreateUnitSquare();

// Graphics thread, inside a display's draw callback whose projection is in display device
// pixels with the canvas's top-left corner as origin. canvasScale: display device pixels
// per canvas unit. hoverItem is only compared by address.
void DrawSceneOverlay(obs_scene_t *scene, float canvasScale, const obs_sceneitem_t *hoverItem,
		      gs_vertbuffer_t *unitSquare);
