#pragma once

#include <obs.hpp>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class QObject;

// Hears the edits a host makes to the scenes, whoever makes them (the preview, the source
// rows, a property panel, the engine): an item moved, resized, cropped, shown, hidden,
// locked or put in another place among the layers; a source's settings, name or volume
// changed; a filter put on, taken off or changed (a picture's opacity, a text's scrolling,
// a camera's chroma key and beauty). Each edit asks the receiver for a save by a later call
// of `edited` on the receiver's thread; at most one call waits at a time, and it never runs
// inside libobs's locks. GUI thread, except the signal handlers.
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
	// Any thread: the one that created the source or added the filter.
	static void OnSourceCreated(void *data, calldata_t *params);
	static void OnFilterAdded(void *data, calldata_t *params);
	void Connect(obs_source_t *sceneSource, bool connect);

	// libobs makes every filter private, so a filter's settings reach no listener of all
	// sources: each filter of a source that is no scene is heard by itself, as it comes.
	// Any thread.
	void HearSourceFilters(obs_source_t *source);
	void HearFilter(obs_source_t *filter);
	// GUI thread, once the global signals are no longer heard.
	void StopHearingFilters();

	QObject *receiver;
	std::function<void()> edited;
	std::vector<OBSSource> scenes;
	bool globalHeard = false;
	std::atomic<bool> queued{false};

	// The sources whose filters are heard and the filters heard, held weakly so that
	// nothing is kept for the watch.
	struct Heard {
		OBSWeakSource source;
		bool filter;
	};
	std::mutex heardMutex;
	std::vector<Heard> heard;
};
