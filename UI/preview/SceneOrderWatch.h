#pragma once

#include <obs.hpp>

#include <atomic>
#include <functional>

class QObject;

// Follows the "reorder" signal of one scene, whoever changes its order (a drag, "move to
// top", a solo, the preview's menu), and asks the receiver to bring its rows in step by a
// later call of `follow` on the receiver's thread: at most one call waits at a time, and
// the call never runs while libobs holds the scene's locks. GUI thread, except the signal
// handler.
class SceneOrderWatch
{
public:
	SceneOrderWatch(QObject *receiver, std::function<void()> follow);
	~SceneOrderWatch();
	SceneOrderWatch(const SceneOrderWatch &) = delete;
	SceneOrderWatch &operator=(const SceneOrderWatch &) = delete;

	// Follows this scene's source from now on (null follows none).
	void Watch(obs_source_t *sceneSource);
	obs_source_t *Watched() const { return watched; }
	// Called by the receiver's slot as it runs: a later reorder queues a new call.
	void CallStarted() { queued.store(false); }

private:
	// Any thread: the one that changed the order, inside the scene's locks.
	static void OnReorder(void *data, calldata_t *);

	QObject *receiver;
	std::function<void()> follow;
	OBSSource watched;
	std::atomic<bool> queued{false};
};
