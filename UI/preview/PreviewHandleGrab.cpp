#include "PreviewHandleGrab.h"
#include "PreviewSnapping.h"
#include "SceneItemMath.h"

#include <enginekit/ItemGeometry.h>

#include <graphics/vec3.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{

const float degreesToRadians = 0.017453292f;

struct HandleSearch {
	vec2 q;
	float radius;
	const matrix4 *parent = nullptr;
	obs_sceneitem_t *item = nullptr;
	uint32_t handle = 0;

	static bool Visit(obs_scene_t *, obs_sceneitem_t *item, void *param)
	{
		auto *self = static_cast<HandleSearch *>(param);
		if (obs_sceneitem_is_group(item) && !obs_sceneitem_selected(item)) {
			const matrix4 draw = DrawTransform(item);
			HandleSearch children{self->q, self->radius, &draw};
			obs_sceneitem_group_enum_items(item, Visit, &children);
			if (children.item) {
				self->item = children.item;
				self->handle = children.handle;
			}
			return true;
		}
		if (!obs_sceneitem_selected(item))
			return true;
		const matrix4 box =
		    self->parent ? ChildBoxOnCanvas(item, *self->parent) : BoxTransform(item);
		float best = self->radius;
		for (const HandlePoint &point : handlePoints) {
			const vec2 p = TransformPoint(point.x, point.y, box);
			const float d = vec2_dist(&p, &self->q);
			if (d < best) {
				best = d;
				self->item = item;
				self->handle = point.bits;
			}
		}
		return true;
	}
};

bool HasZeroSide(const vec2 &v)
{
	return v.x == 0.0f || v.y == 0.0f;
}

// min and max along an axis of positive scale; swapped along a flipped one.
float Lesser(float scale, float a, float b)
{
	return scale >= 0.0f ? std::min(a, b) : std::max(a, b);
}

float Greater(float scale, float a, float b)
{
	return scale >= 0.0f ? std::max(a, b) : std::min(a, b);
}

// Where the item's position lies in its frame after a crop along one axis.
float CroppedAnchor(uint32_t align, uint32_t handle, uint32_t mask, uint32_t lowBit,
		    uint32_t highBit, float dragged, float size)
{
	if ((align & mask) == (handle & mask) && (align & mask) != 0)
		return dragged;
	if (align & highBit)
		return size;
	if (!(align & lowBit))
		return size * 0.5f;
	return 0.0f;
}

int CropStep(float length, float scale)
{
	return int(std::round(length / scale));
}

// A source narrower than the two pixels that stay uncropped could be given a negative crop.
void KeepCropPositive(obs_sceneitem_crop &crop)
{
	crop.left = std::max(crop.left, 0);
	crop.top = std::max(crop.top, 0);
	crop.right = std::max(crop.right, 0);
	crop.bottom = std::max(crop.bottom, 0);
}

} // namespace

PreviewHandleGrab::~PreviewHandleGrab()
{
	Release();
}

void PreviewHandleGrab::GrabHandleAt(obs_scene_t *scene, const vec2 &q, float pixelsPerUnit,
				     bool deferGroupResize)
{
	Release();
	if (!scene || !(pixelsPerUnit > 0.0f))
		return;
	HandleSearch search{q, 6.0f / pixelsPerUnit};
	obs_scene_enum_items(scene, HandleSearch::Visit, &search);
	if (!search.item)
		return;

	grabItem = search.item;
	grabHandle = search.handle;
	grabSize = GetItemSize(grabItem);

	const float rot = obs_sceneitem_get_rot(grabItem);
	const matrix4 box = BoxTransform(grabItem);
	vec3 ul, back;
	vec3_set(&ul, box.t.x, box.t.y, 0.0f);
	vec3_neg(&back, &ul);
	matrix4_identity(&itemToCanvas);
	matrix4_rotate_aa4f(&itemToCanvas, &itemToCanvas, 0.0f, 0.0f, 1.0f, rot * degreesToRadians);
	matrix4_translate3v(&itemToCanvas, &itemToCanvas, &ul);
	matrix4_identity(&canvasToItem);
	matrix4_translate3v(&canvasToItem, &canvasToItem, &back);
	matrix4_rotate_aa4f(&canvasToItem, &canvasToItem, 0.0f, 0.0f, 1.0f,
			    -rot * degreesToRadians);

	obs_sceneitem_get_crop(grabItem, &grabCrop);
	grabGroup = obs_sceneitem_get_group(scene, grabItem);
	if (grabGroup) {
		groupInvertible = InvertMatrix(groupInverse, DrawTransform(grabGroup));
		if (deferGroupResize) {
			obs_sceneitem_defer_group_resize_begin(grabGroup);
			groupResizeDeferred = true;
		}
	}
}

void PreviewHandleGrab::Release()
{
	if (grabGroup && groupResizeDeferred)
		obs_sceneitem_defer_group_resize_end(grabGroup);
	groupResizeDeferred = false;
	groupInvertible = false;
	grabGroup = nullptr;
	grabItem = nullptr;
	grabHandle = 0;
}

vec2 PreviewHandleGrab::IntoParentFrame(const vec2 &p) const
{
	if (!grabGroup || !groupInvertible)
		return p;
	return TransformPoint(p.x, p.y, groupInverse);
}

void PreviewHandleGrab::ResizeGrabbedItem(const vec2 &p, Qt::KeyboardModifiers modifiers,
					  const PreviewSnapping &snapping)
{
	if (!grabItem || !grabHandle)
		return;
	const obs_bounds_type bounds = obs_sceneitem_get_bounds_type(grabItem);
	vec2 tl, br;
	vec2_zero(&tl);
	br = grabSize;
	const vec2 q = TransformPoint(p.x, p.y, canvasToItem);
	if (grabHandle & HandleLeft)
		tl.x = q.x;
	else if (grabHandle & HandleRight)
		br.x = q.x;
	if (grabHandle & HandleTop)
		tl.y = q.y;
	else if (grabHandle & HandleBottom)
		br.y = q.y;

	if (!(modifiers & Qt::ControlModifier))
		snapping.SnapResizeToCanvas(tl, br, grabHandle, itemToCanvas, canvasToItem);

	obs_source_t *source = obs_sceneitem_get_source(grabItem);
	vec2 base;
	vec2_set(&base, float(obs_source_get_width(source)), float(obs_source_get_height(source)));
	vec2 size;
	vec2_sub(&size, &br, &tl);

	if (bounds == OBS_BOUNDS_NONE) {
		obs_sceneitem_crop crop;
		obs_sceneitem_get_crop(grabItem, &crop);
		base.x -= float(crop.left + crop.right);
		base.y -= float(crop.top + crop.bottom);
		// A source without a size yet (or cropped away) has no scale to give.
		if (HasZeroSide(base))
			return;
		if (!(modifiers & Qt::ShiftModifier))
			KeepAspect(tl, br, size, base, grabHandle);
		vec2 scale;
		vec2_div(&scale, &size, &base);
		obs_sceneitem_set_scale(grabItem, &scale);
	} else {
		if ((modifiers & Qt::ShiftModifier) && !HasZeroSide(base))
			KeepAspect(tl, br, size, base, grabHandle);
		if (tl.x > br.x)
			std::swap(tl.x, br.x);
		if (tl.y > br.y)
			std::swap(tl.y, br.y);
		vec2_abs(&size, &size);
		obs_sceneitem_set_bounds(grabItem, &size);
	}

	const uint32_t align = obs_sceneitem_get_alignment(grabItem);
	vec2 anchor;
	anchor.x = (align & OBS_ALIGN_LEFT)    ? tl.x
		   : (align & OBS_ALIGN_RIGHT) ? br.x
					       : tl.x + (br.x - tl.x) * 0.5f;
	anchor.y = (align & OBS_ALIGN_TOP)      ? tl.y
		   : (align & OBS_ALIGN_BOTTOM) ? br.y
						: tl.y + (br.y - tl.y) * 0.5f;
	vec2 pos = TransformPoint(anchor.x, anchor.y, itemToCanvas);
	vec2_set(&pos, RoundAway(pos.x), RoundAway(pos.y));
	obs_sceneitem_set_pos(grabItem, &pos);
}

void PreviewHandleGrab::KeepAspect(vec2 &tl, vec2 &br, vec2 &size, const vec2 &base,
				   uint32_t handle)
{
	const float aspect = base.x / base.y;
	const bool opposite = (size.x > 0.0f && size.y < 0.0f) || (size.x < 0.0f && size.y > 0.0f);
	const float sign = opposite ? -1.0f : 1.0f;

	if (IsCornerHandle(handle)) {
		if (size.x / size.y < aspect)
			size.x = sign * size.y * aspect;
		else
			size.y = sign * size.x / aspect;
	} else if (handle & (HandleTop | HandleBottom)) {
		size.x = sign * size.y * aspect;
	} else if (handle & (HandleLeft | HandleRight)) {
		size.y = sign * size.x / aspect;
	}
	vec2_set(&size, RoundAway(size.x), RoundAway(size.y));

	if (handle & HandleLeft)
		tl.x = br.x - size.x;
	else if (handle & HandleRight)
		br.x = tl.x + size.x;
	if (handle & HandleTop)
		tl.y = br.y - size.y;
	else if (handle & HandleBottom)
		br.y = tl.y + size.y;
}

void PreviewHandleGrab::CropGrabbedItem(const vec2 &p)
{
	if (!grabItem || !grabHandle)
		return;
	vec2 sc;
	obs_sceneitem_get_scale(grabItem, &sc);
	obs_source_t *source = obs_sceneitem_get_source(grabItem);
	// The crop is counted in source pixels: nothing to count along a zero scale, nothing
	// to crop of a source without a size yet.
	if (HasZeroSide(sc) || !obs_source_get_width(source) || !obs_source_get_height(source))
		return;
	const obs_bounds_type bounds = obs_sceneitem_get_bounds_type(grabItem);
	const uint32_t align = obs_sceneitem_get_alignment(grabItem);
	vec2 q = TransformPoint(p.x, p.y, canvasToItem);
	vec2 tl, br;
	vec2_zero(&tl);
	br = grabSize;

	const float farLeft = -float(grabCrop.left) * sc.x;
	const float farTop = -float(grabCrop.top) * sc.y;
	const float farRight = grabSize.x + float(grabCrop.right) * sc.x;
	const float farBottom = grabSize.y + float(grabCrop.bottom) * sc.y;
	q.x = Greater(sc.x, Lesser(sc.x, q.x, farRight), farLeft);
	q.y = Greater(sc.y, Lesser(sc.y, q.y, farBottom), farTop);

	// At least two source pixels stay uncropped.
	if (grabHandle & HandleLeft)
		q.x = tl.x = Lesser(sc.x, q.x, grabSize.x - 2.0f * sc.x);
	else if (grabHandle & HandleRight)
		q.x = br.x = Greater(sc.x, q.x, 2.0f * sc.x);
	if (grabHandle & HandleTop)
		q.y = tl.y = Lesser(sc.y, q.y, grabSize.y - 2.0f * sc.y);
	else if (grabHandle & HandleBottom)
		q.y = br.y = Greater(sc.y, q.y, 2.0f * sc.y);

	const float anchorX = CroppedAnchor(align, grabHandle, HandleLeft | HandleRight,
					    OBS_ALIGN_LEFT, OBS_ALIGN_RIGHT, q.x, grabSize.x);
	const float anchorY = CroppedAnchor(align, grabHandle, HandleTop | HandleBottom,
					    OBS_ALIGN_TOP, OBS_ALIGN_BOTTOM, q.y, grabSize.y);

	obs_sceneitem_crop crop = grabCrop;
	if (grabHandle & HandleLeft)
		crop.left += CropStep(tl.x, sc.x);
	else if (grabHandle & HandleRight)
		crop.right += CropStep(grabSize.x - br.x, sc.x);
	if (grabHandle & HandleTop)
		crop.top += CropStep(tl.y, sc.y);
	else if (grabHandle & HandleBottom)
		crop.bottom += CropStep(grabSize.y - br.y, sc.y);
	KeepCropPositive(crop);

	vec2 pos = TransformPoint(anchorX, anchorY, itemToCanvas);
	vec2_set(&pos, RoundAway(pos.x), RoundAway(pos.y));

	obs_sceneitem_defer_update_begin(grabItem);
	obs_sceneitem_set_crop(grabItem, &crop);
	if (bounds == OBS_BOUNDS_NONE)
		obs_sceneitem_set_pos(grabItem, &pos);
	obs_sceneitem_defer_update_end(grabItem);
}
