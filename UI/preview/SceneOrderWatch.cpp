/*
 * Keeps one handler connected to the watched scene's "reorder" signal and turns a burst of signals
 * into one queued call.
 */
#include "SceneOrderWatch.h"
#include "ThreadCalls.h"

#include <QObject>

SceneOrderWatch::SceneOrderWatch(QObject *owner, std::function<void()> followOrder)
    : receiver(owner), follow(std::move(followOrder))
{
}

SceneOrderWatch::~SceneOrderWatch()
{
	Watch(nullptr);
}

void SceneOrderWatch::Watch(obs_source_t *sceneSource)
{
	if (sceneSource == watched)
		return;
	// Disconnecting waits for a handler that runs on another thread.
	if (watched)
		signal_handler_disconnect(obs_source_get_signal_handler(watched), "reorder",
					  OnReorder, this);
	// The new reference replaces the old only after the handler is off, so the old source is still
	// alive for the disconnect.
	watched = sceneSource;
	if (watched)
		signal_handler_connect(obs_source_get_signal_handler(watched), "reorder", OnReorder,
				       this);
}

void SceneOrderWatch::OnReorder(void *data, calldata_t *)
{
	auto *watch = static_cast<SceneOrderWatch *>(data);
	// `exchange` returns the old value: of three reorders before CallStarted, only the first
	// queues a call.
	if (watch->queued.exchange(true))
		return;
	CallLater(watch->receiver, watch->follow);
}
