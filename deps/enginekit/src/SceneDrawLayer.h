#pragma once

#include <obs.h>

// Puts the scene drawing filter of our source module on a scene that has none yet, so the
// program's scene drawing commands reach something (a stock scene takes no mouse input).
// A scene restored with its filters keeps the one it has. Without the module, nothing.
void AddSceneDrawFilter(obs_scene_t *scene);
