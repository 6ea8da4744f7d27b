/*
 * Connects one handler, OnEdit, to the libobs signals that mean a scene has changed, and folds
 * bursts of them into a single later call to the receiver. Scene signals are connected per scene,
 * source signals once for all through the global handler, and filter signals source by source as
 * sources and filters appear. The handlers may run on other threads, so the list of heard sources
 * and filters is guarded by heardMutex and the pending call by an atomic flag. The receiver must
 * call CallStarted when its call runs, or no further call is queued.
 */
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
// What a source says of its filters, and a filter of its settings.
const char *const filterAddedSignal = "filter_add";
const char *const filterRemovedSignal = "filter_remove";
const char *const filterEditSignal = "update";

} // namespace

SceneEditWatch::SceneEditWatch(QObject *owner, std::function<void()> onEdit)
    : receiver(owner), edited(std::move(onEdit))
{
}

SceneEditWatch::~SceneEditWatch()
{
	// The handlers carry this object's address, so they must be disconnected before its members
	// go.
	Stop();
}

void SceneEditWatch::AddScene(obs_source_t *sceneSource)
{
	if (!sceneSource || std::find(scenes.begin(), scenes.end(), sceneSource) != scenes.end())
		return;
	// Done with the first scene added while libobs is running; if libobs is not up yet, the next
	// scene added tries again.
	if (!globalHeard && obs_initialized()) {
		signal_handler_t *handler = obs_get_signal_handler();
		for (const char *name : editSourceSignals)
			signal_handler_connect(handler, name, OnEdit, this);
		// The sources made from now on, then those there already.
		signal_handler_connect(handler, "source_create", OnSourceCreated, this);
		// Listening for new sources before listing the existing ones leaves no gap. A source met
		// both ways is heard once, because HearSourceFilters looks it up first.
		obs_enum_sources(
		    [](void *data, obs_source_t *source) {
			    static_cast<SceneEditWatch *>(data)->HearSourceFilters(source);
			    return true;
		    },
		    this);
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
	// Disconnected before the erase, which drops the strong reference that keeps the scene alive.
	// The global and filter signals stay connected until Stop.
	Connect(sceneSource, false);
	scenes.erase(found);
}

void SceneEditWatch::Stop()
{
	// Disconnecting waits for a handler that runs on another thread.
	for (const OBSSource &scene : scenes)
		Connect(scene, false);
	scenes.clear();
	// New sources stop being reported before StopHearingFilters runs, so the list gains no new
	// source while it is taken apart. A second Stop finds nothing left to do.
	if (globalHeard && obs_initialized()) {
		signal_handler_t *handler = obs_get_signal_handler();
		for (const char *name : editSourceSignals)
			signal_handler_disconnect(handler, name, OnEdit, this);
		signal_handler_disconnect(handler, "source_create", OnSourceCreated, this);
	}
	StopHearingFilters();
	globalHeard = false;
}

void SceneEditWatch::HearSourceFilters(obs_source_t *source)
{
	if (!source || obs_source_get_type(source) != OBS_SOURCE_TYPE_INPUT)
		return;
	{
		// The lock covers only this block: HearFilter takes the same mutex, which is not
		// recursive, so listing the filters under it would deadlock.
		std::lock_guard<std::mutex> lock(heardMutex);
		// Entries of destroyed sources and filters are dropped here, so the list does not keep
		// growing as they come and go.
		heard.erase(std::remove_if(
				heard.begin(), heard.end(),
				[](const Heard &h) { return obs_weak_source_expired(h.source); }),
			    heard.end());
		for (const Heard &h : heard) {
			if (obs_weak_source_references_source(h.source, source))
				return;
		}
		signal_handler_t *handler = obs_source_get_signal_handler(source);
		// Connected before the present filters are listed, so a filter added in between is not
		// missed; HearFilter ignores the second sighting.
		signal_handler_connect(handler, filterAddedSignal, OnFilterAdded, this);
		signal_handler_connect(handler, filterRemovedSignal, OnEdit, this);
		heard.push_back({OBSGetWeakRef(source), false});
	}
	obs_source_enum_filters(
	    source,
	    [](obs_source_t *, obs_source_t *filter, void *data) {
		    static_cast<SceneEditWatch *>(data)->HearFilter(filter);
	    },
	    this);
}

void SceneEditWatch::HearFilter(obs_source_t *filter)
{
	if (!filter)
		return;
	std::lock_guard<std::mutex> lock(heardMutex);
	for (const Heard &h : heard) {
		if (obs_weak_source_references_source(h.source, filter))
			return;
	}
	signal_handler_connect(obs_source_get_signal_handler(filter), filterEditSignal, OnEdit,
			       this);
	heard.push_back({OBSGetWeakRef(filter), true});
}

void SceneEditWatch::StopHearingFilters()
{
	// The sources first, unlocked: their handlers, which may be running, take the lock to
	// hear a new filter. Disconnecting waits for them.
	std::vector<Heard> sources;
	{
		std::lock_guard<std::mutex> lock(heardMutex);
		for (const Heard &h : heard)
			if (!h.filter)
				sources.push_back(h);
	}
	for (const Heard &h : sources) {
		// A source that is already gone took its signal handler with it. The strong reference
		// keeps a living one alive while it is disconnected.
		OBSSourceAutoRelease source = obs_weak_source_get_source(h.source);
		if (!source)
			continue;
		signal_handler_t *handler = obs_source_get_signal_handler(source);
		signal_handler_disconnect(handler, filterAddedSignal, OnFilterAdded, this);
		signal_handler_disconnect(handler, filterRemovedSignal, OnEdit, this);
	}
	// No handler can add a filter any more. Disconnecting under the lock cannot deadlock here,
	// because the handler being waited for, OnEdit, does not take it.
	std::lock_guard<std::mutex> lock(heardMutex);
	for (const Heard &h : heard) {
		OBSSourceAutoRelease filter =
		    h.filter ? obs_weak_source_get_source(h.source) : nullptr;
		if (filter)
			signal_handler_disconnect(obs_source_get_signal_handler(filter),
						  filterEditSignal, OnEdit, this);
	}
	heard.clear();
}

void SceneEditWatch::OnSourceCreated(void *data, calldata_t *params)
{
	static_cast<SceneEditWatch *>(data)->HearSourceFilters(
	    static_cast<obs_source_t *>(calldata_ptr(params, "source")));
}

void SceneEditWatch::OnFilterAdded(void *data, calldata_t *params)
{
	static_cast<SceneEditWatch *>(data)->HearFilter(
	    static_cast<obs_source_t *>(calldata_ptr(params, "filter")));
	// Putting a filter on is an edit in itself, reported after the filter is heard so that its
	// later changes count too.
	OnEdit(data, params);
}

void SceneEditWatch::Connect(obs_source_t *sceneSource, bool connect)
{
	// Disconnecting finds a handler by its name, function and data, so both branches must pass the
	// same three.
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
	// exchange returns the earlier value, so of three edits made before the call runs, the first
	// queues it and the other two leave here. An edit after CallStarted finds false and queues a
	// new call.
	if (watch->queued.exchange(true))
		return;
	CallLater(watch->receiver, watch->edited);
}
