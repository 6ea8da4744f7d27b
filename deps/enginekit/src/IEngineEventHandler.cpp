/*
 * Gives the engine's event callbacks empty default bodies, so a handler need only supply the
 * events it wants and the others pass without effect.
 */
#include "enginekit/IEngineEventHandler.h"

IEngineEventHandler::IEngineEventHandler() = default;
IEngineEventHandler::~IEngineEventHandler() = default;

void IEngineEventHandler::OnJoinRTC() {}
void IEngineEventHandler::OnLeaveRTC() {}
void IEngineEventHandler::OnAddSource(OBSSource) {}
void IEngineEventHandler::OnRemoveSource(OBSSource) {}
void IEngineEventHandler::OnActivateAudioSource(OBSSource) {}
void IEngineEventHandler::OnDeactivateAudioSource(OBSSource) {}
void IEngineEventHandler::OnAddSceneItem(OBSSceneItem) {}
void IEngineEventHandler::OnRemoveSceneItem(OBSSceneItem) {}
void IEngineEventHandler::OnSelectSceneItem(OBSScene, OBSSceneItem, bool) {}
// The item comes as a raw pointer, unlike the OBSSource and OBSSceneItem arguments above, which
// hold a reference during the call; a handler that keeps it must take a reference of its own.
void IEngineEventHandler::OnReorderSceneItem(obs_scene_item *, uint64_t) {}
void IEngineEventHandler::OnLockSceneItem(OBSScene, OBSSceneItem, bool) {}
void IEngineEventHandler::OnSetCurrentScene(OBSSource) {}
void IEngineEventHandler::OnStreamingStart() {}
void IEngineEventHandler::OnStreamingStop(int) {}
void IEngineEventHandler::OnStreamStoping() {}
void IEngineEventHandler::OnCDNStreamStats(double, double, bool, int) {}
void IEngineEventHandler::OnRtmpConnectStatus(int) {}
