/*
 * Turns libobs signals into calls on the engine's event handler, all of them passed through the
 * handler gate. The static callbacks get the relay back from their param pointer, take the source,
 * scene or item out of the calldata and hold it by a counted handle during the call. The global
 * signals cover scene removal and audio activity; TrackScene adds the item signals of one scene
 * and keeps a reference to it until Untrack or DisconnectAll. An ItemAddHold puts off an item_add
 * report on its own thread until the hold is destroyed.
 */
#include "EngineEventRelay.h"
#include "EngineHandlerGate.h"
#include "enginekit/IEngineEventHandler.h"

#include <algorithm>

namespace
{

// The innermost item-add hold of this thread.
thread_local EngineEventRelay::ItemAddHold *currentHold = nullptr;

struct SignalSlot {
	const char *signal;
	signal_callback_t callback;
};

// A scene never counts as an audio source here, whatever its output flags say.
bool IsAudioSource(obs_source_t *source)
{
	return !obs_source_is_scene(source) &&
	       (obs_source_get_output_flags(source) & OBS_SOURCE_AUDIO) != 0;
}

obs_sceneitem_t *ItemOf(calldata_t *data)
{
	return static_cast<obs_sceneitem_t *>(calldata_ptr(data, "item"));
}

obs_scene_t *SceneOf(calldata_t *data)
{
	return static_cast<obs_scene_t *>(calldata_ptr(data, "scene"));
}

EngineEventRelay *RelayOf(void *param)
{
	return static_cast<EngineEventRelay *>(param);
}

} // namespace

EngineEventRelay::EngineEventRelay(EngineHandlerGate &handlerGate) : gate(handlerGate) {}

EngineEventRelay::~EngineEventRelay()
{
	DisconnectAll();
}

void EngineEventRelay::ConnectGlobal()
{
	if (globalConnected)
		return;
	signal_handler_t *signals = obs_get_signal_handler();
	signal_handler_connect(signals, "source_remove", OnSourceRemove, this);
	signal_handler_connect(signals, "source_activate", OnSourceActivate, this);
	signal_handler_connect(signals, "source_deactivate", OnSourceDeactivate, this);
	globalConnected = true;
}

void EngineEventRelay::ConnectScene(obs_source_t *source, void *relay, bool connect)
{
	// One table serves both directions, so disconnecting undoes exactly what connecting did.
	// libobs matches a connection by callback and data pointer, so relay must be the same pointer
	// both times.
	static const SignalSlot slots[] = {
	    {"item_add", OnItemAdd},       {"item_remove", OnItemRemove},
	    {"item_select", OnItemSelect}, {"item_deselect", OnItemDeselect},
	    {"item_locked", OnItemLocked}, {"reorder", OnReorder},
	};
	signal_handler_t *signals = obs_source_get_signal_handler(source);
	for (const SignalSlot &slot : slots) {
		if (connect)
			signal_handler_connect(signals, slot.signal, slot.callback, relay);
		else
			signal_handler_disconnect(signals, slot.signal, slot.callback, relay);
	}
}

void EngineEventRelay::DisconnectAll()
{
	// After obs_shutdown there is no global signal handler left to disconnect from.
	if (globalConnected && obs_initialized()) {
		signal_handler_t *signals = obs_get_signal_handler();
		signal_handler_disconnect(signals, "source_remove", OnSourceRemove, this);
		signal_handler_disconnect(signals, "source_activate", OnSourceActivate, this);
		signal_handler_disconnect(signals, "source_deactivate", OnSourceDeactivate, this);
	}
	globalConnected = false;
	// The list is emptied under the lock, but signals are disconnected and scenes released after
	// it, so neither step runs with scenesMutex held. The references in released keep each source
	// pointer valid until its signals are gone.
	std::vector<TrackedScene> released;
	{
		std::lock_guard<std::mutex> lock(scenesMutex);
		released.swap(scenes);
	}
	for (TrackedScene &tracked : released)
		ConnectScene(tracked.source, this, false);
	// The scenes go here, after their signals: a last release reports nothing.
}

void EngineEventRelay::TrackScene(obs_scene_t *scene)
{
	obs_source_t *source = obs_scene_get_source(scene);
	std::lock_guard<std::mutex> lock(scenesMutex);
	// A scene is known by its source pointer; tracking it a second time changes nothing.
	for (const TrackedScene &tracked : scenes) {
		if (tracked.source == source)
			return;
	}
	ConnectScene(source, this, true);
	scenes.push_back({OBSScene(scene), source});
}

bool EngineEventRelay::Untrack(obs_source_t *source)
{
	// Declared outside the locked block so that the reference, possibly the scene's last, is
	// dropped only after scenesMutex is free.
	OBSScene released;
	{
		std::lock_guard<std::mutex> lock(scenesMutex);
		auto found =
		    std::find_if(scenes.begin(), scenes.end(),
				 [source](const TrackedScene &t) { return t.source == source; });
		if (found == scenes.end())
			return false;
		ConnectScene(source, this, false);
		released = found->scene;
		scenes.erase(found);
	}
	return true;
}

std::vector<OBSScene> EngineEventRelay::Scenes() const
{
	std::lock_guard<std::mutex> lock(scenesMutex);
	// The copies carry their own references, so the caller can walk them without the lock while
	// other threads track or untrack scenes.
	std::vector<OBSScene> held;
	held.reserve(scenes.size());
	for (const TrackedScene &tracked : scenes)
		held.push_back(tracked.scene);
	return held;
}

void EngineEventRelay::RaiseAddSource(obs_source_t *sceneSource)
{
	OBSSource source(sceneSource);
	// The lambdas capture locals by reference, here and below, so they must have run by the time
	// Raise returns.
	gate.Raise([&](IEngineEventHandler &handler) { handler.OnAddSource(source); });
}

void EngineEventRelay::RaiseSetCurrentScene(obs_source_t *scene)
{
	OBSSource source(scene);
	gate.Raise([&](IEngineEventHandler &handler) { handler.OnSetCurrentScene(source); });
}

// Holds form a stack per thread through outer, so they must be destroyed on the thread that made
// them, in reverse order.
EngineEventRelay::ItemAddHold::ItemAddHold(EngineEventRelay &owner, obs_scene_t *held)
    : relay(owner), scene(held), outer(currentHold)
{
	currentHold = this;
}

EngineEventRelay::ItemAddHold::~ItemAddHold()
{
	// The outer hold is restored before the report, so an item that the handler adds in response
	// is not caught by this ending hold.
	currentHold = outer;
	if (item)
		relay.gate.Raise(
		    [&](IEngineEventHandler &handler) { handler.OnAddSceneItem(item); });
}

void EngineEventRelay::OnSourceRemove(void *param, calldata_t *data)
{
	auto *source = static_cast<obs_source_t *>(calldata_ptr(data, "source"));
	if (!source || !obs_source_is_scene(source))
		return;
	EngineEventRelay *relay = RelayOf(param);
	// The remover holds a reference for the length of the call, so the scene outlives the
	// release of the engine's own one.
	relay->Untrack(source);
	// The handler is told even if the scene was not tracked. An empty handle means no reference
	// could be taken, and then nothing is reported.
	OBSSource handle(source);
	if (handle)
		relay->gate.Raise([&](IEngineEventHandler &h) { h.OnRemoveSource(handle); });
}

void EngineEventRelay::OnSourceActivate(void *param, calldata_t *data)
{
	RelayOf(param)->RaiseAudioActivity(data, true);
}

void EngineEventRelay::OnSourceDeactivate(void *param, calldata_t *data)
{
	RelayOf(param)->RaiseAudioActivity(data, false);
}

void EngineEventRelay::RaiseAudioActivity(calldata_t *data, bool active)
{
	auto *source = static_cast<obs_source_t *>(calldata_ptr(data, "source"));
	if (!source || !IsAudioSource(source))
		return;
	OBSSource handle(source);
	if (!handle)
		return;
	gate.Raise([&](IEngineEventHandler &h) {
		if (active)
			h.OnActivateAudioSource(handle);
		else
			h.OnDeactivateAudioSource(handle);
	});
}

void EngineEventRelay::OnItemAdd(void *param, calldata_t *data)
{
	obs_sceneitem_t *item = ItemOf(data);
	// Only the innermost hold is asked, and it keeps just the first item added to its scene. If
	// items A and B are added under one hold, B is reported at once and A when the hold ends. Adds
	// to another scene or from another thread are also reported at once.
	if (currentHold && currentHold->scene == SceneOf(data) && !currentHold->item) {
		currentHold->item = item;
		return;
	}
	OBSSceneItem handle(item);
	RelayOf(param)->gate.Raise([&](IEngineEventHandler &h) { h.OnAddSceneItem(handle); });
}

void EngineEventRelay::OnItemRemove(void *param, calldata_t *data)
{
	OBSSceneItem handle(ItemOf(data));
	RelayOf(param)->gate.Raise([&](IEngineEventHandler &h) { h.OnRemoveSceneItem(handle); });
}

void EngineEventRelay::OnItemSelect(void *param, calldata_t *data)
{
	RelayOf(param)->RaiseSelection(data, true);
}

void EngineEventRelay::OnItemDeselect(void *param, calldata_t *data)
{
	RelayOf(param)->RaiseSelection(data, false);
}

void EngineEventRelay::RaiseSelection(calldata_t *data, bool select)
{
	// Both handles are taken before the gate is entered, so scene and item stay alive while the
	// handler runs.
	OBSScene scene(SceneOf(data));
	OBSSceneItem item(ItemOf(data));
	gate.Raise([&](IEngineEventHandler &h) { h.OnSelectSceneItem(scene, item, select); });
}

void EngineEventRelay::OnItemLocked(void *param, calldata_t *data)
{
	OBSScene scene(SceneOf(data));
	OBSSceneItem item(ItemOf(data));
	bool locked = calldata_bool(data, "locked");
	RelayOf(param)->gate.Raise(
	    [&](IEngineEventHandler &h) { h.OnLockSceneItem(scene, item, locked); });
}

// "reorder" names no item: every item is reported with its place from the bottom.
void EngineEventRelay::OnReorder(void *param, calldata_t *data)
{
	// Items are gathered first and reported afterwards, because libobs holds the scene's locks
	// during the enumeration and the handler should not run under them. The handles keep an item
	// valid even if the handler removes it midway. With three items the bottom one is reported
	// with 0 and the top one with 2.
	std::vector<OBSSceneItem> items;
	auto collect = [](obs_scene_t *, obs_sceneitem_t *item, void *list) {
		static_cast<std::vector<OBSSceneItem> *>(list)->emplace_back(item);
		// Returning true keeps the enumeration going to the last item.
		return true;
	};
	obs_scene_enum_items(SceneOf(data), collect, &items);
	for (size_t index = 0; index < items.size(); ++index) {
		obs_sceneitem_t *item = items[index];
		RelayOf(param)->gate.Raise(
		    [&](IEngineEventHandler &h) { h.OnReorderSceneItem(item, index); });
	}
}
