#pragma once

#include <obs.hpp>

#include <mutex>
#include <vector>

class EngineHandlerGate;

// Turns libobs signals into the event handler's calls, through the gate. The global
// signals report removed scenes and audio sources that start or stop; each scene the
// engine made or loaded reports its items. The relay holds those scenes: the engine owns
// them until they are removed or the engine closes.
class EngineEventRelay
{
public:
	explicit EngineEventRelay(EngineHandlerGate &gate);
	~EngineEventRelay();
	EngineEventRelay(const EngineEventRelay &) = delete;
	EngineEventRelay &operator=(const EngineEventRelay &) = delete;

	void ConnectGlobal();
	// Disconnects every signal and lets go of every scene; no signal of the relay runs
	// when it returns.
	void DisconnectAll();

	void TrackScene(obs_scene_t *scene);
	// The scenes held, in the order they were taken.
	std::vector<OBSScene> Scenes() const;

	// Calls the engine makes itself, on the caller's thread.
	void RaiseAddSource(obs_source_t *sceneSource);
	void RaiseSetCurrentScene(obs_source_t *scene);

	// While a hold lives, the addition of an item to its scene on this thread is reported
	// only when the hold ends, so the item is reported in its final state.
	class ItemAddHold
	{
	public:
		ItemAddHold(EngineEventRelay &relay, obs_scene_t *scene);
		~ItemAddHold();
		ItemAddHold(const ItemAddHold &) = delete;
		ItemAddHold &operator=(const ItemAddHold &) = delete;

	private:
		friend class EngineEventRelay;
		EngineEventRelay &relay;
		obs_scene_t *scene;
		ItemAddHold *outer;
		OBSSceneItem item;
	};

private:
	struct TrackedScene {
		OBSScene scene;
		obs_source_t *source;
	};

	static void ConnectScene(obs_source_t *source, void *relay, bool connect);
	// Lets go of the scene whose source this is; false when it was not held.
	bool Untrack(obs_source_t *source);
	void RaiseSelection(calldata_t *data, bool select);
	void RaiseAudioActivity(calldata_t *data, bool active);

	// libobs signal threads: the callers of the scene and source calls for the item and
	// removal signals, the graphics thread for activation.
	static void OnSourceRemove(void *param, calldata_t *data);
	static void OnSourceActivate(void *param, calldata_t *data);
	static void OnSourceDeactivate(void *param, calldata_t *data);
	static void OnItemAdd(void *param, calldata_t *data);
	static void OnItemRemove(void *param, calldata_t *data);
	static void OnItemSelect(void *param, calldata_t *data);
	static void OnItemDeselect(void *param, calldata_t *data);
	static void OnItemLocked(void *param, calldata_t *data);
	static void OnReorder(void *param, calldata_t *data);

	EngineHandlerGate &gate;
	bool globalConnected = false;
	mutable std::mutex scenesMutex;
	std::vector<TrackedScene> scenes;
};
