#pragma once

#include <graphics/vec2.h>
#include <obs.h>

// Geometry of scene items on the canvas. Every function works on the item's box as libobs
// draws it (position, rotation, scale, alignment, bounds and crop); corners and sizes are in
// canvas units. Null items are ignored (or give zero).

// Size of the item in its own, unrotated frame: the bounds when it has bounds, else the
// cropped source size times the scale (negative along a flipped axis).
vec2 GetItemSize(obs_sceneitem_t *item);

// Top-left and bottom-right corners of the axis-aligned box around the drawn item.
void GetItemBox(obs_sceneitem_t *item, vec2 &topLeft, vec2 &bottomRight);
vec2 GetItemTL(obs_sceneitem_t *item);
// Moves the item so that the top-left corner of its box lies at the given point.
void SetItemTL(obs_sceneitem_t *item, vec2 topLeft);

float GetItemRotate(obs_sceneitem_t *item);
// Turns the item to the given angle in degrees, keeping the top-left corner of its box.
void SetItemRotateAliginTL(obs_sceneitem_t *item, float degrees);

// Centres the item's box on the canvas.
void CenterToScreen(obs_sceneitem_t *item);
// Fits the item into the canvas with the bounds type (OBS_BOUNDS_STRETCH fills it,
// OBS_BOUNDS_SCALE_INNER keeps the aspect ratio), centred and keeping its rotation.
void StretchToScreen(obs_sceneitem_t *item, obs_bounds_type boundsType);
// Back to the source's own size (no bounds, scale 1, no crop), keeping the top-left corner
// and the rotation.
void ResetItemSize(obs_sceneitem_t *item);
// Keeps the item where it was on a canvas that changed size from one size to the other: the
// centre of its box keeps its place relative to the canvas; a box with bounds keeps its
// size relative to the canvas; an item without bounds keeps its own aspect and is scaled by
// the smaller of the canvas's two factors (the canvas's one factor when its aspect stays),
// so it never reaches beyond the part of the canvas it covered.
void FollowCanvasResize(obs_sceneitem_t *item, const vec2 &from, const vec2 &to);
// Moves the item up, down, to the top or to the bottom of its scene.
void MoveItemOrder(obs_sceneitem_t *item, obs_order_movement movement);
