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

// The point of the box [low, high] that an alignment names along one axis: the low edge,
// the high edge, or the middle.
float AlignedPoint(uint32_t align, uint32_t lowBit, uint32_t highBit, float low, float high)
{
	if (align & lowBit)
		return low;
	if (align & highBit)
		return high;
	return low + (high - low) * 0.5f;
}

// Where a handle lies along one axis of the item's box: 0 at the low edge, 1 at the high
// one, 0.5 for a handle in the middle of an edge.
float HandleFraction(uint32_t handle, uint32_t lowBit, uint32_t highBit)
{
	if (handle & lowBit)
		return 0.0f;
	return (handle & highBit) ? 1.0f : 0.5f;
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
	FindPicture();
	grabGroup = obs_sceneitem_get_group(scene, grabItem);
	if (grabGroup) {
		groupInvertible = InvertMatrix(groupInverse, DrawTransform(grabGroup));
		if (deferGroupResize) {
			obs_sceneitem_defer_group_resize_begin(grabGroup);
			groupResizeDeferred = true;
		}
	}
}

void PreviewHandleGrab::FindPicture()
{
	vec2_set(&grabPoint, HandleFraction(grabHandle, HandleLeft, HandleRight) * grabSize.x,
		 HandleFraction(grabHandle, HandleTop, HandleBottom) * grabSize.y);
	vec2_zero(&pictureTL);
	pictureBR = grabSize;
	resizesPicture = false;
	const obs_bounds_type bounds = obs_sceneitem_get_bounds_type(grabItem);
	if (bounds == OBS_BOUNDS_NONE || bounds == OBS_BOUNDS_STRETCH)
		return;
	// The draw transform maps the cropped source's pixels to the parent frame.
	obs_source_t *source = obs_sceneitem_get_source(grabItem);
	const float width =
	    float(obs_source_get_width(source)) - float(grabCrop.left + grabCrop.right);
	const float height =
	    float(obs_source_get_height(source)) - float(grabCrop.top + grabCrop.bottom);
	if (!(width > 0.0f) || !(height > 0.0f))
		return;
	const matrix4 draw = DrawTransform(grabItem);
	AxisBox picture;
	for (const vec2 &corner :
	     {vec2{0.0f, 0.0f}, vec2{width, 0.0f}, vec2{0.0f, height}, vec2{width, height}}) {
		const vec2 onParent = TransformPoint(corner.x, corner.y, draw);
		picture.Add(TransformPoint(onParent.x, onParent.y, canvasToItem));
	}
	if (HasZeroSide(vec2{picture.br.x - picture.tl.x, picture.br.y - picture.tl.y}))
		return;
	pictureTL = picture.tl;
	pictureBR = picture.br;
	resizesPicture = true;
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
	// The picture's edges; where it fills the box, the box's, and the dragged edges go
	// where the pointer is. Else they move as far as the pointer has moved from the handle.
	vec2 tl = pictureTL, br = pictureBR;
	const vec2 q = TransformPoint(p.x, p.y, canvasToItem);
	auto dragged = [this](float edge, float pointer, float handle) {
		return resizesPicture ? edge + (pointer - handle) : pointer;
	};
	if (grabHandle & HandleLeft)
		tl.x = dragged(tl.x, q.x, grabPoint.x);
	else if (grabHandle & HandleRight)
		br.x = dragged(br.x, q.x, grabPoint.x);
	if (grabHandle & HandleTop)
		tl.y = dragged(tl.y, q.y, grabPoint.y);
	else if (grabHandle & HandleBottom)
		br.y = dragged(br.y, q.y, grabPoint.y);

	if (!(modifiers & Qt::ControlModifier))
		snapping.SnapResizeToCanvas(tl, br, grabHandle, itemToCanvas, canvasToItem);
	// The edges the handle leaves alone, in the item's frame.
	const vec2 fixed{(grabHandle & HandleLeft) ? br.x : tl.x,
			 (grabHandle & HandleTop) ? br.y : tl.y};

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
		if (resizesPicture) {
			// The bounds take the picture's aspect whatever their own: bounds of
			// another aspect would only move the picture inside them, away from the
			// edges that stay. In fractions of a unit too, or the picture would fall a
			// little short.
			vec2 picture;
			vec2_sub(&picture, &pictureBR, &pictureTL);
			KeepAspect(tl, br, size, picture, grabHandle, false);
		} else if ((modifiers & Qt::ShiftModifier) && !HasZeroSide(base)) {
			KeepAspect(tl, br, size, base, grabHandle);
		}
		if (tl.x > br.x)
			std::swap(tl.x, br.x);
		if (tl.y > br.y)
			std::swap(tl.y, br.y);
		vec2_abs(&size, &size);
		obs_sceneitem_set_bounds(grabItem, &size);
	}

	const uint32_t align = obs_sceneitem_get_alignment(grabItem);
	const vec2 anchor{AlignedPoint(align, OBS_ALIGN_LEFT, OBS_ALIGN_RIGHT, tl.x, br.x),
			  AlignedPoint(align, OBS_ALIGN_TOP, OBS_ALIGN_BOTTOM, tl.y, br.y)};
	// Not rounded: the edges are whole where they were and the size is whole, so the
	// position is whole unless the anchor lies half-way (a centred item of an odd size) or
	// the item is turned, and rounding it there would move the edges that stay.
	const vec2 pos = TransformPoint(anchor.x, anchor.y, itemToCanvas);
	obs_sceneitem_set_pos(grabItem, &pos);
	KeepFixedEdges(fixed);
}

void PreviewHandleGrab::KeepFixedEdges(const vec2 &fixed)
{
	// libobs centres a box by a whole half of its size, so a centred item of an odd size
	// lies half a unit off its position: the edges that stay are put back where they were.
	const BoxMap box(BoxTransform(grabItem));
	if (!box.Invertible())
		return;
	AxisBox inItem;
	for (const vec2 &corner :
	     {vec2{0.0f, 0.0f}, vec2{1.0f, 0.0f}, vec2{0.0f, 1.0f}, vec2{1.0f, 1.0f}}) {
		const vec2 onParent = box.ToCanvas(corner);
		inItem.Add(TransformPoint(onParent.x, onParent.y, canvasToItem));
	}
	auto nearestEdge = [](float low, float high, float edge) {
		return std::fabs(low - edge) <= std::fabs(high - edge) ? low : high;
	};
	vec2 off{0.0f, 0.0f};
	if (grabHandle & (HandleLeft | HandleRight))
		off.x = fixed.x - nearestEdge(inItem.tl.x, inItem.br.x, fixed.x);
	if (grabHandle & (HandleTop | HandleBottom))
		off.y = fixed.y - nearestEdge(inItem.tl.y, inItem.br.y, fixed.y);
	// Only the whole-half placement is mended here, nothing larger.
	if (std::fabs(off.x) > 1.0f || std::fabs(off.y) > 1.0f || (off.x == 0.0f && off.y == 0.0f))
		return;
	const vec2 origin = TransformPoint(0.0f, 0.0f, itemToCanvas);
	const vec2 moved = TransformPoint(off.x, off.y, itemToCanvas);
	vec2 pos;
	obs_sceneitem_get_pos(grabItem, &pos);
	pos.x += moved.x - origin.x;
	pos.y += moved.y - origin.y;
	obs_sceneitem_set_pos(grabItem, &pos);
}

void PreviewHandleGrab::KeepAspect(vec2 &tl, vec2 &br, vec2 &size, const vec2 &base,
				   uint32_t handle, bool whole)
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
	if (whole)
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
		tl.x = Lesser(sc.x, q.x, grabSize.x - 2.0f * sc.x);
	else if (grabHandle & HandleRight)
		br.x = Greater(sc.x, q.x, 2.0f * sc.x);
	if (grabHandle & HandleTop)
		tl.y = Lesser(sc.y, q.y, grabSize.y - 2.0f * sc.y);
	else if (grabHandle & HandleBottom)
		br.y = Greater(sc.y, q.y, 2.0f * sc.y);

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

	// The dragged edges where the whole source pixels taken leave them; the others stay.
	if (grabHandle & HandleLeft)
		tl.x = float(crop.left - grabCrop.left) * sc.x;
	else if (grabHandle & HandleRight)
		br.x = grabSize.x - float(crop.right - grabCrop.right) * sc.x;
	if (grabHandle & HandleTop)
		tl.y = float(crop.top - grabCrop.top) * sc.y;
	else if (grabHandle & HandleBottom)
		br.y = grabSize.y - float(crop.bottom - grabCrop.bottom) * sc.y;
	const vec2 fixed{(grabHandle & HandleLeft) ? br.x : tl.x,
			 (grabHandle & HandleTop) ? br.y : tl.y};
	// The position is the point the alignment names on the cropped box, not rounded (as in
	// a resize, rounding would move the edges that stay).
	const vec2 anchor{AlignedPoint(align, OBS_ALIGN_LEFT, OBS_ALIGN_RIGHT, tl.x, br.x),
			  AlignedPoint(align, OBS_ALIGN_TOP, OBS_ALIGN_BOTTOM, tl.y, br.y)};
	const vec2 pos = TransformPoint(anchor.x, anchor.y, itemToCanvas);

	obs_sceneitem_defer_update_begin(grabItem);
	obs_sceneitem_set_crop(grabItem, &crop);
	if (bounds == OBS_BOUNDS_NONE)
		obs_sceneitem_set_pos(grabItem, &pos);
	obs_sceneitem_defer_update_end(grabItem);
	if (bounds == OBS_BOUNDS_NONE)
		KeepFixedEdges(fixed);
}
