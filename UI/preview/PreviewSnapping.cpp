/*
 * Works out the small correction that brings a dragged or resized box onto a nearby canvas edge,
 * centre line or item edge. A move gathers the box round the selection, shifts it by the drag,
 * asks the canvas for a snap and then lets other items fill an axis still without one. A resize
 * uses the canvas alone. The axes are handled apart, so x may snap while y stays free. With
 * snapping disabled, a drag or a resize passes through unchanged.
 */
#include "PreviewSnapping.h"
#include "OBSApp.h"
#include "SceneItemMath.h"

#include <cmath>

namespace
{

// An offset below this counts as no snap.
const float noSnap = 0.0001f;

bool Unsnapped(float value)
{
	return std::fabs(value) < noSnap;
}

// The box around the selected items (and the selected children of groups), bottom to top.
struct SelectionBox {
	AxisBox box;

	static bool Visit(obs_scene_t *, obs_sceneitem_t *item, void *param)
	{
		auto *self = static_cast<SelectionBox *>(param);
		if (obs_sceneitem_is_group(item)) {
			AxisBox children;
			obs_sceneitem_group_enum_items(item, AddSelectedChild, &children);
			if (!children.Empty()) {
				const matrix4 draw = DrawTransform(item);
				// A rotated group can turn any corner of the children's box into the outermost
				// one, so the four corners are mapped, not just two.
				self->box.Add(TransformPoint(children.tl.x, children.tl.y, draw));
				self->box.Add(TransformPoint(children.br.x, children.tl.y, draw));
				self->box.Add(TransformPoint(children.tl.x, children.br.y, draw));
				self->box.Add(TransformPoint(children.br.x, children.br.y, draw));
			}
		}
		if (obs_sceneitem_selected(item))
			self->box.AddUnitSquare(BoxTransform(item));
		return true;
	}

	static bool AddSelectedChild(obs_scene_t *, obs_sceneitem_t *child, void *param)
	{
		if (obs_sceneitem_selected(child))
			static_cast<AxisBox *>(param)->AddUnitSquare(BoxTransform(child));
		return true;
	}
};

// Looks for unselected items whose edges the dragged box can meet. snap starts with the canvas's
// result, which therefore takes precedence over items.
struct ItemSnap {
	vec2 tl, br;
	float distance;
	vec2 snap;

	static bool Visit(obs_scene_t *, obs_sceneitem_t *item, void *param)
	{
		auto *self = static_cast<ItemSnap *>(param);
		if (obs_sceneitem_selected(item))
			return true;
		AxisBox other;
		other.AddUnitSquare(BoxTransform(item));
		self->Try(other.tl, other.br);
		return true;
	}

	void Try(const vec2 &itl, const vec2 &ibr)
	{
		// Facing edges are paired: the box's right with the item's left, its left with the item's
		// right, and likewise vertically. The boxes must overlap on the other axis. With a box
		// ending at x = 95, an item starting at 100 and a distance of 10, snap.x becomes 5.
		const bool overlapY = tl.y < ibr.y && itl.y < br.y;
		const bool overlapX = tl.x < ibr.x && itl.x < br.x;
		TryAxis(snap.x, itl.x - br.x, overlapY);
		TryAxis(snap.y, itl.y - br.y, overlapX);
		TryAxis(snap.x, ibr.x - tl.x, overlapY);
		TryAxis(snap.y, ibr.y - tl.y, overlapX);
	}

	// An axis that already holds a snap keeps it, so the lowest item that qualifies wins.
	void TryAxis(float &axis, float offset, bool overlap)
	{
		const float dist = std::fabs(offset);
		if (dist < distance && Unsnapped(axis) && overlap &&
		    (std::fabs(axis) > dist || axis < noSnap))
			axis = offset;
	}
};

} // namespace

PreviewSnapping::PreviewSnapping(float canvasScale)
{
	vec2_zero(&canvas);
	config_t *config = App() ? App()->GetGlobalConfig() : nullptr;
	// Leaving here keeps enabled false, which turns each kind of snapping off. Written as a
	// negation, the test also catches a scale that is not a number, and it guards the division
	// below.
	if (!config || !(canvasScale > 0.0f))
		return;
	enabled = config_get_bool(config, "BasicWindow", "SnappingEnabled");
	screenSnapping = config_get_bool(config, "BasicWindow", "ScreenSnapping");
	sourceSnapping = config_get_bool(config, "BasicWindow", "SourceSnapping");
	centerSnapping = config_get_bool(config, "BasicWindow", "CenterSnapping");
	// The setting is in display pixels: 10 of them at a scale of 0.5 are 20 canvas units, so the
	// pull feels the same at any preview size.
	clampDistance =
	    float(config_get_double(config, "BasicWindow", "SnapDistance") / double(canvasScale));
	obs_video_info ovi;
	if (obs_get_video_info(&ovi))
		vec2_set(&canvas, float(ovi.base_width), float(ovi.base_height));
}

vec2 PreviewSnapping::CanvasSnapOffset(const vec2 &tl, const vec2 &br) const
{
	vec2 offset;
	vec2_zero(&offset);
	if (!enabled)
		return offset;
	const float d = clampDistance;
	auto snapAxis = [&](float &out, float low, float high, float size) {
		if (screenSnapping) {
			if (std::fabs(low) < d)
				out = -low;
			if (Unsnapped(out) && std::fabs(size - high) < d)
				out = size - high;
		}
		if (centerSnapping) {
			const float centre = high - (high - low) * 0.5f;
			// A near centre replaces an edge snap, unless the box is about as wide as the canvas.
			// With a canvas of 1920 and d = 10, a box from 4 to 1914 keeps its edge offset of -4,
			// because the widths differ by no more than 10; the centre would have given 1.
			if (std::fabs(size - (high - low)) > d &&
			    std::fabs(size * 0.5f - centre) < d)
				out = size * 0.5f - centre;
		}
	};
	snapAxis(offset.x, tl.x, br.x, canvas.x);
	snapAxis(offset.y, tl.y, br.y, canvas.y);
	return offset;
}

vec2 PreviewSnapping::SnapMoveOffset(obs_scene_t *scene, const vec2 &offset) const
{
	if (!enabled || !scene)
		return offset;
	SelectionBox selection;
	obs_scene_enum_items(scene, SelectionBox::Visit, &selection);
	if (selection.box.Empty())
		return offset;
	// The selection has not moved yet, so its box is tested where the drag would put it. With the
	// left edge at 50, a drag of -45 and a distance of 10, the edge lands at 5, the snap is -5 and
	// the result is -50.
	vec2 tl, br;
	vec2_add(&tl, &selection.box.tl, &offset);
	vec2_add(&br, &selection.box.br, &offset);

	vec2 snap = CanvasSnapOffset(tl, br);
	if (sourceSnapping)
		snap = SnapToItems(scene, tl, br, snap);
	vec2 result;
	vec2_add(&result, &offset, &snap);
	return result;
}

vec2 PreviewSnapping::SnapToItems(obs_scene_t *scene, const vec2 &tl, const vec2 &br,
				  vec2 snap) const
{
	ItemSnap items{tl, br, clampDistance, snap};
	obs_scene_enum_items(scene, ItemSnap::Visit, &items);
	return items.snap;
}

void PreviewSnapping::SnapResizeToCanvas(vec2 &tl, vec2 &br, uint32_t handle,
					 const matrix4 &itemToCanvas,
					 const matrix4 &canvasToItem) const
{
	if (!enabled)
		return;
	AxisBox box;
	const vec2 topLeft = TransformPoint(tl.x, tl.y, itemToCanvas);
	box.Add(topLeft);
	box.Add(TransformPoint(br.x, tl.y, itemToCanvas));
	box.Add(TransformPoint(tl.x, br.y, itemToCanvas));
	box.Add(TransformPoint(br.x, br.y, itemToCanvas));
	const vec2 snap = CanvasSnapOffset(box.tl, box.br);

	// Moving one corner by the snap and mapping it back gives the snap as a vector in the item's
	// frame, with rotation and scale undone. For an unrotated, unscaled item at x = 100 whose
	// right edge is at 1815, the canvas edge is 1915; on a 1920 canvas the screen snap of 5 makes
	// it 1820.
	vec2 moved = TransformPoint(topLeft.x + snap.x, topLeft.y + snap.y, canvasToItem);
	vec2 inItem;
	vec2_sub(&inItem, &moved, &tl);
	if (handle & HandleLeft)
		tl.x += inItem.x;
	else if (handle & HandleRight)
		br.x += inItem.x;
	if (handle & HandleTop)
		tl.y += inItem.y;
	else if (handle & HandleBottom)
		br.y += inItem.y;
}
