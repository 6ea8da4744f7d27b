#pragma once

#include <obs.hpp>

#include <atomic>
#include <functional>
#include <vector>

class QObject;

// Hears the edits a host makes to the scenes, whoever makes them (the preview, the source
// rows, a property panel, the engine): an item moved, resized, cropped, shown, hidden,
// locked or put in another place among the layers, and a source's settings, name or
// volume changed. Each edit asks the receiver for a save by a later call of `edited` on
// the receiver's thread; at most one call waits at a time, and it never runs inside
// libobs's locks. GUI thread, except the signal handlers.
class SceneEditWatch
{
public:
	SceneEditWatch(QObject *receiver, std::function<void()> edited);
	~SceneEditWatch();
	SceneEditWatch(const SceneEditWatch &) = delete;
	SceneEditWatch &operator=(const SceneEditWatch &) = delete;

	// Hears the scene's items from now on; a scene already heard is left as it is.
	void AddScene(obs_source_t *sceneSource);
	void RemoveScene(obs_source_t *sceneSource);
	// Hears nothing more: every handler has returned when it does.
	void Stop();
	// Called by the receiver as its call runs: a later edit queues a new call.
	void CallStarted() { queued.store(false); }

private:
	// Any thread: the one that made the edit, possibly inside the scene's locks.
	static void OnEdit(void *data, calldata_t *);
	void Connect(obs_source_t *sceneSource, bool connect);

	QObject *receiver;
	std::function<void()> edited;
	std::vector<OBSSource> scenes;
	bool globalHeard = false;
	std::atomic<bool> queued{false};
};
