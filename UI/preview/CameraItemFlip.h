#pragma once

#include <obs.h>

// Mirrors a camera's scene item along one axis by negating its scale; the mirrored item
// keeps the top-left corner of its box on the canvas, so flipping twice brings back the
// scale and the position from before. GUI thread.
void FlipCameraItem(obs_sceneitem_t *item, bool horizontal);
