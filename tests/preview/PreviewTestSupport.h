#pragma once

#include <obs.h>

class LiveCoreEngine;

// What the preview's tests over the engine share.
namespace PreviewTestSupport
{
// Runs queued calls and deferred deletions until none is left.
void Drain();
// The live scene kind in the room's login data (2 is the document mode).
void SetLiveScene(int kind);
// A source in the scene through the engine, as the add-source menu makes it; the scene's
// item for it, borrowed (null, with a test failure, when the engine made none).
obs_sceneitem_t *AddSource(LiveCoreEngine *engine, obs_scene_t *scene, const char *id,
			   const char *name, obs_data_t *settings);
} // namespace PreviewTestSupport
