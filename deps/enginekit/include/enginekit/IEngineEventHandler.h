#pragma once

#include <cstdint>

#include <obs.hpp>

// What the engine reports to the program. The engine calls these on its own threads
// (libobs signal threads, output threads, its statistics thread); an implementation must
// not assume the GUI thread. Handles come by value: the callee holds one reference for
// the length of the call. Every operation does nothing unless overridden.
//
// The declaration order is the order of the virtual table and must not change.
class IEngineEventHandler {
public:
	IEngineEventHandler();
	virtual ~IEngineEventHandler();

	virtual void OnJoinRTC();
	virtual void OnLeaveRTC();
	virtual void OnAddSource(OBSSource source);
	virtual void OnRemoveSource(OBSSource source);
	virtual void OnActivateAudioSource(OBSSource source);
	virtual void OnDeactivateAudioSource(OBSSource source);
	virtual void OnAddSceneItem(OBSSceneItem item);
	virtual void OnRemoveSceneItem(OBSSceneItem item);
	virtual void OnSelectSceneItem(OBSScene scene, OBSSceneItem item, bool select);
	virtual void OnReorderSceneItem(obs_scene_item *item, uint64_t order);
	virtual void OnLockSceneItem(OBSScene scene, OBSSceneItem item, bool locked);
	virtual void OnSetCurrentScene(OBSSource scene);
	virtual void OnStreamingStart();
	virtual void OnStreamingStop(int code);
	virtual void OnStreamStoping();
	virtual void OnCDNStreamStats(double bandWidth, double dropedFrames, bool IsHighResouce,
				      int Congestion);
	virtual void OnRtmpConnectStatus(int status);

	IEngineEventHandler(const IEngineEventHandler &) = delete;
	IEngineEventHandler &operator=(const IEngineEventHandler &) = delete;
};
