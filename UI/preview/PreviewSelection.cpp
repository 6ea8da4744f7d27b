/*
 * Finds, selects and moves scene items by walking the scene with small visitor structs. A public
 * function fills a struct on its stack, passes its address to obs_scene_enum_items with the static
 * Visit, and reads the result when the walk returns. The walk goes from the lowest item to the
 * topmost, and a Visit that returns false ends it.
 */
#include "PreviewSelection.h"
#include "LoginData.h"
#include "SceneItemMath.h"

namespace
{

// The edges count as inside, so a point on an edge shared by two items hits both.
bool InUnitBox(const vec2 &unit)
{
	return unit.x >= 0.0f && unit.x <= 1.0f && unit.y >= 0.0f && unit.y <= 1.0f;
}

struct PointSearch {
	vec2 pos;
	bool preferBelow;
	bool skipLocked;
	obs_sceneitem_t *answer = nullptr;

	static bool Visit(obs_scene_t *, obs_sceneitem_t *item, void *param)
	{
		auto *self = static_cast<PointSearch *>(param);
		if (!ItemHasVideo(item))
			return true;
		if (self->skipLocked && obs_sceneitem_locked(item))
			return true;
		vec2 unit;
		if (!BoxMap(BoxTransform(item)).UnitOf(self->pos, unit) || !InUnitBox(unit))
			return true;
		// With A, B and C stacked upwards and B selected, A is already the answer when B is met,
		// so the walk stops there. With A selected nothing lies below it: the preference is
		// dropped and the walk ends on C.
		if (self->preferBelow && obs_sceneitem_selected(item)) {
			if (self->answer)
				return false;
			self->preferBelow = false;
		}
		self->answer = item;
		return true;
	}
};

struct SelectOnly {
	obs_sceneitem_t *keep;

	static bool Visit(obs_scene_t *, obs_sceneitem_t *item, void *param)
	{
		auto *self = static_cast<SelectOnly *>(param);
		obs_sceneitem_select(item, item == self->keep);
		if (obs_sceneitem_is_group(item))
			obs_sceneitem_group_enum_items(item, Visit, param);
		return true;
	}
};

struct SelectionHit {
	vec2 pos;
	const matrix4 *parent = nullptr;
	bool found = false;

	static bool Visit(obs_scene_t *, obs_sceneitem_t *item, void *param)
	{
		auto *self = static_cast<SelectionHit *>(param);
		if (!ItemHasVideo(item))
			return true;
		if (obs_sceneitem_is_group(item)) {
			// Children's boxes are in the group's frame, so they need this matrix to reach the
			// canvas. It can live on the stack because the enumeration finishes before it goes.
			const matrix4 draw = DrawTransform(item);
			SelectionHit children{self->pos, &draw};
			obs_sceneitem_group_enum_items(item, Visit, &children);
			if (children.found) {
				self->found = true;
				return false;
			}
		}
		if (!obs_sceneitem_selected(item))
			return true;
		const BoxMap box(self->parent ? ChildBoxOnCanvas(item, *self->parent)
					      : BoxTransform(item));
		if (box.Invertible() && InUnitBox(box.ToUnit(self->pos))) {
			self->found = true;
			return false;
		}
		return true;
	}
};

struct SelectionMove {
	vec2 offset;

	static bool Visit(obs_scene_t *, obs_sceneitem_t *item, void *param)
	{
		auto *self = static_cast<SelectionMove *>(param);
		// Tested before the group case, so a locked group also holds its selected children in
		// place.
		if (obs_sceneitem_locked(item))
			return true;
		if (!obs_sceneitem_selected(item)) {
			if (obs_sceneitem_is_group(item))
				self->MoveChildren(item);
			return true;
		}
		vec2 pos;
		obs_sceneitem_get_pos(item, &pos);
		vec2_add(&pos, &pos, &self->offset);
		obs_sceneitem_set_pos(item, &pos);
		return true;
	}

	// The offset in the group's frame: its draw transform inverted, without translation.
	void MoveChildren(obs_sceneitem_t *group)
	{
		matrix4 inverse;
		if (!InvertMatrix(inverse, DrawTransform(group)))
			return;
		// An offset is a direction. In a group scaled by 2 and placed at x = 100, a drag of 10
		// becomes 5; the inverse's translation of -50 would turn it into -45.
		vec4_set(&inverse.t, 0.0f, 0.0f, 0.0f, 1.0f);
		SelectionMove children{TransformPoint(offset.x, offset.y, inverse)};
		obs_sceneitem_group_enum_items(group, Visit, &children);
	}
};

} // namespace

obs_sceneitem_t *ItemUnderPoint(obs_scene_t *scene, const vec2 &pos, bool preferBelow,
				int liveScene)
{
	if (!scene)
		return nullptr;
	PointSearch search{pos, preferBelow, liveScene == LiveSceneTopClass};
	obs_scene_enum_items(scene, PointSearch::Visit, &search);
	return search.answer;
}

void SelectOnlyAt(obs_scene_t *scene, const vec2 &pos, int liveScene)
{
	if (!scene)
		return;
	// Picked before the walk changes the selection, because the pick depends on what is selected
	// now.
	SelectOnly select{ItemUnderPoint(scene, pos, true, liveScene)};
	obs_scene_enum_items(scene, SelectOnly::Visit, &select);
}

bool IsSelectionAt(obs_scene_t *scene, const vec2 &pos)
{
	if (!scene)
		return false;
	SelectionHit hit{pos};
	obs_scene_enum_items(scene, SelectionHit::Visit, &hit);
	return hit.found;
}

void MoveSelection(obs_scene_t *scene, const vec2 &offset)
{
	if (!scene)
		return;
	SelectionMove move{offset};
	obs_scene_enum_items(scene, SelectionMove::Visit, &move);
}
