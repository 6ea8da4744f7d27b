/*
 * Negating a scale mirrors the item about its alignment point, which can move its box, so the
 * corner is saved and restored.
 */
#include "CameraItemFlip.h"

#include "enginekit/ItemGeometry.h"

void FlipCameraItem(obs_sceneitem_t *item, bool horizontal)
{
	if (!item)
		return;
	vec2 topLeft = GetItemTL(item);
	vec2 scale;
	obs_sceneitem_get_scale(item, &scale);
	if (horizontal)
		scale.x = -scale.x;
	else
		scale.y = -scale.y;
	obs_sceneitem_set_scale(item, &scale);
	// The corner has to be measured on the mirrored box, not the old transform.
	obs_sceneitem_force_update_transform(item);
	SetItemTL(item, topLeft);
}
