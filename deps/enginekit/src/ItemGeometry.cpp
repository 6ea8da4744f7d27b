/*
 * Measures and places scene items by the upright rectangle they cover on the canvas, whatever
 * their alignment, rotation or bounds. GetItemBox is the base: the other functions measure with
 * it, change the item, and shift its position by the difference between where the box is and where
 * it should be. A box must be measured outside a deferred update, since libobs holds back the new
 * transform until the deferral ends. A null item is ignored or gives zeros.
 */
#include "enginekit/ItemGeometry.h"

#include <graphics/matrix4.h>
#include <graphics/vec3.h>

#include <algorithm>
#include <cmath>

namespace
{

// libobs computes an item's transform when one of its values changes; an item that has
// just been added keeps a unit box until then.
void RefreshTransform(obs_sceneitem_t *item)
{
	// The pair changes no value; it is the end of the deferral that has libobs bring the transform
	// up to date.
	obs_sceneitem_defer_update_begin(item);
	obs_sceneitem_defer_update_end(item);
}

vec2 CanvasSize()
{
	obs_video_info ovi = {};
	vec2 size;
	vec2_set(&size, 0.0f, 0.0f);
	if (obs_get_video_info(&ovi))
		vec2_set(&size, float(ovi.base_width), float(ovi.base_height));
	return size;
}

void MoveBy(obs_sceneitem_t *item, float dx, float dy)
{
	// The position marks the item's alignment point, not its top left, so it is shifted by a
	// difference rather than set to a corner.
	vec2 pos;
	obs_sceneitem_get_pos(item, &pos);
	pos.x += dx;
	pos.y += dy;
	obs_sceneitem_set_pos(item, &pos);
}

// An angle within a few hundredths of a degree of 90 or 270.
bool IsSideways(float degrees)
{
	// Folds the angle into half a turn: 270 and -90 both become 90 and count as sideways, while
	// 180 becomes 0 and does not.
	float turned = std::fmod(std::fabs(degrees), 180.0f);
	return std::fabs(turned - 90.0f) < 0.01f;
}

} // namespace

vec2 GetItemSize(obs_sceneitem_t *item)
{
	vec2 size;
	vec2_set(&size, 0.0f, 0.0f);
	if (!item)
		return size;
	// With bounds, the size is that of the bounding box, not of the picture fitted into it.
	if (obs_sceneitem_get_bounds_type(item) != OBS_BOUNDS_NONE) {
		obs_sceneitem_get_bounds(item, &size);
		return size;
	}
	obs_source_t *source = obs_sceneitem_get_source(item);
	obs_sceneitem_crop crop;
	obs_sceneitem_get_crop(item, &crop);
	float width = float(obs_source_get_width(source)) - float(crop.left + crop.right);
	float height = float(obs_source_get_height(source)) - float(crop.top + crop.bottom);
	vec2 scale;
	obs_sceneitem_get_scale(item, &scale);
	// A 1920x1080 source cropped by 120 on the left at scale 0.5 gives 900x540. A crop larger than
	// the source counts as size 0; a negative scale (a flip) gives a negative size.
	vec2_set(&size, std::max(width, 0.0f) * scale.x, std::max(height, 0.0f) * scale.y);
	return size;
}

void GetItemBox(obs_sceneitem_t *item, vec2 &topLeft, vec2 &bottomRight)
{
	vec2_set(&topLeft, 0.0f, 0.0f);
	vec2_set(&bottomRight, 0.0f, 0.0f);
	if (!item)
		return;
	RefreshTransform(item);
	matrix4 box;
	obs_sceneitem_get_box_transform(item, &box);
	const float unitCorners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
	for (int i = 0; i < 4; ++i) {
		vec3 corner;
		vec3_set(&corner, unitCorners[i][0], unitCorners[i][1], 0.0f);
		vec3_transform(&corner, &corner, &box);
		// The first corner seeds both results; starting from the zeros above would stretch the box
		// to the canvas origin.
		if (i == 0) {
			vec2_set(&topLeft, corner.x, corner.y);
			bottomRight = topLeft;
			continue;
		}
		topLeft.x = std::min(topLeft.x, corner.x);
		topLeft.y = std::min(topLeft.y, corner.y);
		bottomRight.x = std::max(bottomRight.x, corner.x);
		bottomRight.y = std::max(bottomRight.y, corner.y);
	}
}

vec2 GetItemTL(obs_sceneitem_t *item)
{
	vec2 topLeft, bottomRight;
	GetItemBox(item, topLeft, bottomRight);
	return topLeft;
}

void SetItemTL(obs_sceneitem_t *item, vec2 topLeft)
{
	if (!item)
		return;
	vec2 current = GetItemTL(item);
	MoveBy(item, topLeft.x - current.x, topLeft.y - current.y);
}

float GetItemRotate(obs_sceneitem_t *item)
{
	return item ? obs_sceneitem_get_rot(item) : 0.0f;
}

void SetItemRotateAliginTL(obs_sceneitem_t *item, float degrees)
{
	if (!item)
		return;
	vec2 topLeft = GetItemTL(item);
	// Turning about the alignment point moves the box, hence the corner measured before and
	// restored after. The angle keeps its sign: 450 becomes 90, -450 becomes -90.
	obs_sceneitem_set_rot(item, std::fmod(degrees, 360.0f));
	SetItemTL(item, topLeft);
}

void CenterToScreen(obs_sceneitem_t *item)
{
	if (!item)
		return;
	vec2 canvas = CanvasSize();
	vec2 topLeft, bottomRight;
	GetItemBox(item, topLeft, bottomRight);
	MoveBy(item, canvas.x * 0.5f - (topLeft.x + bottomRight.x) * 0.5f,
	       canvas.y * 0.5f - (topLeft.y + bottomRight.y) * 0.5f);
}

void StretchToScreen(obs_sceneitem_t *item, obs_bounds_type boundsType)
{
	if (!item)
		return;
	vec2 canvas = CanvasSize();
	obs_transform_info info;
	obs_sceneitem_get_info(item, &info);
	info.bounds_type = boundsType;
	info.bounds_alignment = OBS_ALIGN_CENTER;
	// Aligned by its centre, the item stays in the middle of the canvas at any rotation.
	info.alignment = OBS_ALIGN_CENTER;
	vec2_set(&info.pos, canvas.x * 0.5f, canvas.y * 0.5f);
	// A quarter turn lies across the canvas: its own width runs along the canvas height.
	if (IsSideways(info.rot))
		vec2_set(&info.bounds, canvas.y, canvas.x);
	else
		info.bounds = canvas;
	obs_sceneitem_set_info(item, &info);
}

void ResetItemSize(obs_sceneitem_t *item)
{
	if (!item)
		return;
	vec2 topLeft = GetItemTL(item);
	// The deferral applies the three changes as one transform update; it has to end before
	// SetItemTL measures the new box.
	obs_sceneitem_defer_update_begin(item);
	obs_sceneitem_set_bounds_type(item, OBS_BOUNDS_NONE);
	vec2 unit;
	vec2_set(&unit, 1.0f, 1.0f);
	obs_sceneitem_set_scale(item, &unit);
	obs_sceneitem_crop none = {};
	obs_sceneitem_set_crop(item, &none);
	obs_sceneitem_defer_update_end(item);
	SetItemTL(item, topLeft);
}

void FollowCanvasResize(obs_sceneitem_t *item, const vec2 &from, const vec2 &to)
{
	// Written as !(x > 0) so that NaN is refused along with zero and negative sizes.
	if (!item || !(from.x > 0.0f) || !(from.y > 0.0f) || !(to.x > 0.0f) || !(to.y > 0.0f))
		return;
	const float sx = to.x / from.x;
	const float sy = to.y / from.y;
	vec2 topLeft, bottomRight;
	GetItemBox(item, topLeft, bottomRight);
	const float centreX = (topLeft.x + bottomRight.x) * 0.5f * sx;
	const float centreY = (topLeft.y + bottomRight.y) * 0.5f * sy;

	obs_sceneitem_defer_update_begin(item);
	if (obs_sceneitem_get_bounds_type(item) != OBS_BOUNDS_NONE) {
		vec2 bounds;
		obs_sceneitem_get_bounds(item, &bounds);
		// A quarter turn lies across the canvas: its own width runs along the canvas
		// height.
		const bool sideways = IsSideways(obs_sceneitem_get_rot(item));
		bounds.x *= sideways ? sy : sx;
		bounds.y *= sideways ? sx : sy;
		obs_sceneitem_set_bounds(item, &bounds);
	} else {
		// One factor for both axes keeps the picture's proportions: from 1920x1080 to 1080x1920,
		// sx is 0.5625 and sy about 1.78, so the item shrinks by 0.5625.
		const float uniform = std::min(sx, sy);
		vec2 scale;
		obs_sceneitem_get_scale(item, &scale);
		scale.x *= uniform;
		scale.y *= uniform;
		obs_sceneitem_set_scale(item, &scale);
	}
	obs_sceneitem_defer_update_end(item);

	// Measured again because resizing about the alignment point moves the centre; the shift then
	// puts it at the scaled place, for example from x 960 to 640 when the canvas goes from 1920 to
	// 1280 wide.
	GetItemBox(item, topLeft, bottomRight);
	MoveBy(item, centreX - (topLeft.x + bottomRight.x) * 0.5f,
	       centreY - (topLeft.y + bottomRight.y) * 0.5f);
}

void MoveItemOrder(obs_sceneitem_t *item, obs_order_movement movement)
{
	if (item)
		obs_sceneitem_set_order(item, movement);
}
