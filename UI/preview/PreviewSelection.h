#pragma once

#include <graphics/vec2.h>
#include <obs.h>

// Picking, selecting and moving the items of a scene from the preview. Positions and
// offsets are in canvas units; a null scene finds, selects and moves nothing. GUI thread.

// The topmost top-level item with video whose box holds pos (groups are not entered;
// locked items are passed over in live scene 1). With preferBelow, when the lowest selected
// item under pos has other items under it, the highest of those is the answer instead, so
// repeated clicks walk down through stacked items. Null when nothing is hit.
obs_sceneitem_t *ItemUnderPoint(obs_scene_t *scene, const vec2 &pos, bool preferBelow,
				int liveScene);

// Selects the item under pos (preferring the one below the selection) and deselects every
// other item of the scene and of its groups; nothing under pos deselects everything.
void SelectOnlyAt(obs_scene_t *scene, const vec2 &pos, int liveScene);

// Whether a selected item with video (or a selected child of a group) holds pos.
bool IsSelectionAt(obs_scene_t *scene, const vec2 &pos);

// Moves the selected items by offset: a selected group as a whole, the selected children
// of an unselected group in the group's frame; locked items stay put.
void MoveSelection(obs_scene_t *scene, const vec2 &offset);
