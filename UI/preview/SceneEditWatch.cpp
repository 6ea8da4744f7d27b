#include "SceneEditWatch.h"
#include "ThreadCalls.h"

#include <QObject>

#include <algorithm>

namespace
{

// What a scene says of its items.
const char *const editSceneSignals[] = {"item_transform", "item_visible", "item_locked", "reorder"};
// What every source says of itself.
const char *const editSourceSignals[] = {"source_update", "source_rename", "source_volume"};

} // namespace

SceneEditWatch::SceneEditWatch(QObject *owner, std::function<void()> onEdit)
    : receiver(owner), edited(std::move(onEdit))
{
}

SceneEditWatch::~SceneEditWatch()
{
	Stop();
}

void SceneEditWatch::AddScene(obs_source_t *sceneSource)
{
	if (!sceneSource || std::find(scenes.begin(), scenes.end(), sceneSource) != scenes.end())
		return;
	if (!globalHeard && obs_initialized()) {
		signal_handler_t *handler = obs_get_signal_handler();
		for (const char *name : editSourceSignals)
			signal_handler_connect(handler, name, OnEdit, this);
		globalHeard = true;
	}
	Connect(sceneSource, true);
	scenes.emplace_back(sceneSource);
}

void SceneEditWatch::RemoveScene(obs_source_t *sceneSource)
{
	auto found = std::find(scenes.begin(), scenes.end(), sceneSource);
	if (found == scenes.end())
		return;
	Connect(sceneSource, false);
	scenes.erase(found);
}

void SceneEditWatch::Stop()
{
	// Disconnecting waits for a handler that runs on another thread.
	for (const OBSSource &scene : scenes)
		Connect(scene, false);
	scenes.clear();
	if (globalHeard && obs_initialized()) {
		signal_handler_t *handler = obs_get_signal_handler();
		for (const char *name : editSourceSignals)
			signal_handler_disconnect(handler, name, OnEdit, this);
	}
	globalHeard = false;
}

void SceneEditWatch::Connect(obs_source_t *sceneSource, bool connect)
{
	signal_handler_t *handler = obs_source_get_signal_handler(sceneSource);
	for (const char *name : editSceneSignals) {
		if (connect)
			signal_handler_connect(handler, name, OnEdit, this);
		else
			signal_handler_disconnect(handler, name, OnEdit, this);
	}
}

void SceneEditWatch::OnEdit(void *data, calldata_t *)
{
	auto *watch = static_cast<SceneEditWatch *>(data);
	if (watch->queued.exchange(true))
		return;
	CallLater(watch->receiver, watch->edited);
}
