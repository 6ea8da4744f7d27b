#pragma once

#include <obs.h>

// The mouse input the preview hands to sources: always the left button with no modifiers,
// a click count of 0, at whole canvas (or source) units. Null sources are ignored.
// GUI thread.

// To an interactive source (a locked document item's source).
void SendSourceClick(obs_source_t *source, int x, int y, bool mouseUp);
void SendSourceMove(obs_source_t *source, int x, int y);

// To the current scene's source in interaction mode and to the scene's drawing filter.
void SendSceneClick(obs_source_t *scene, int x, int y, bool mouseUp);
void SendSceneMove(obs_source_t *scene, int x, int y);
