// The hub's 70 event slots, in catalogue order. Each only fans its event out; the engine
// operations first move to the hub's (GUI) thread when the engine calls them elsewhere.
#include "EngineEventObserve.h"

void EngineEventObserve::OnLoginResult(int code, const QString &message)
{
	Deliver("OnLoginResult", Q_ARG(int, code), Q_ARG(QString, message));
}

void EngineEventObserve::OnAddSource(OBSSource source)
{
	if (QueueToHubThread("OnAddSource", Q_ARG(OBSSource, source)))
		return;
	Deliver("OnAddSource", Q_ARG(OBSSource, source));
}

void EngineEventObserve::OnRemoveSource(OBSSource source)
{
	if (QueueToHubThread("OnRemoveSource", Q_ARG(OBSSource, source)))
		return;
	Deliver("OnRemoveSource", Q_ARG(OBSSource, source));
}

void EngineEventObserve::OnActivateAudioSource(OBSSource source)
{
	if (QueueToHubThread("OnActivateAudioSource", Q_ARG(OBSSource, source)))
		return;
	Deliver("OnActivateAudioSource", Q_ARG(OBSSource, source));
}

void EngineEventObserve::OnDeactivateAudioSource(OBSSource source)
{
	if (QueueToHubThread("OnDeactivateAudioSource", Q_ARG(OBSSource, source)))
		return;
	Deliver("OnDeactivateAudioSource", Q_ARG(OBSSource, source));
}

void EngineEventObserve::OnAddSceneItem(OBSSceneItem item)
{
	if (QueueToHubThread("OnAddSceneItem", Q_ARG(OBSSceneItem, item)))
		return;
	Deliver("OnAddSceneItem", Q_ARG(OBSSceneItem, item));
}

void EngineEventObserve::OnRemoveSceneItem(OBSSceneItem item)
{
	if (QueueToHubThread("OnRemoveSceneItem", Q_ARG(OBSSceneItem, item)))
		return;
	Deliver("OnRemoveSceneItem", Q_ARG(OBSSceneItem, item));
}

void EngineEventObserve::OnSelectSceneItem(OBSScene scene, OBSSceneItem item, bool select)
{
	if (QueueToHubThread("OnSelectSceneItem", Q_ARG(OBSScene, scene), Q_ARG(OBSSceneItem, item),
			     Q_ARG(bool, select)))
		return;
	Deliver("OnSelectSceneItem", Q_ARG(OBSScene, scene), Q_ARG(OBSSceneItem, item),
		Q_ARG(bool, select));
}

void EngineEventObserve::OnSetCurrentScene(OBSSource scene)
{
	if (QueueToHubThread("OnSetCurrentScene", Q_ARG(OBSSource, scene)))
		return;
	Deliver("OnSetCurrentScene", Q_ARG(OBSSource, scene));
}

void EngineEventObserve::OnStreamingStart()
{
	if (QueueToHubThread("OnStreamingStart"))
		return;
	Deliver("OnStreamingStart");
}

void EngineEventObserve::OnStreamingStop(int code)
{
	if (QueueToHubThread("OnStreamingStop", Q_ARG(int, code)))
		return;
	Deliver("OnStreamingStop", Q_ARG(int, code));
}

void EngineEventObserve::OnStreamStoping()
{
	if (QueueToHubThread("OnStreamStoping"))
		return;
	Deliver("OnStreamStoping");
}

void EngineEventObserve::OnEngineMainView(const QString &rtcUid)
{
	Deliver("OnEngineMainView", Q_ARG(QString, rtcUid));
}

void EngineEventObserve::OnRoomCenterView(int status)
{
	Deliver("OnRoomCenterView", Q_ARG(int, status));
}

void EngineEventObserve::OnLocalAudioVolume(unsigned int volume)
{
	Deliver("OnLocalAudioVolume", Q_ARG(unsigned int, volume));
}

void EngineEventObserve::OnRemoteAudioVolume(const SharedUserPtr &rtcUser, unsigned int volume)
{
	Deliver("OnRemoteAudioVolume", Q_ARG(SharedUserPtr, rtcUser), Q_ARG(unsigned int, volume));
}

void EngineEventObserve::OnRtcActiveSpeaker(const SharedUserPtr &rtcUser)
{
	Deliver("OnRtcActiveSpeaker", Q_ARG(SharedUserPtr, rtcUser));
}

void EngineEventObserve::OnRemoteMuteAudio(const SharedUserPtr &rtcUser, bool muted)
{
	Deliver("OnRemoteMuteAudio", Q_ARG(SharedUserPtr, rtcUser), Q_ARG(bool, muted));
}

void EngineEventObserve::OnRemoteMuteVideo(const SharedUserPtr &rtcUser, bool muted)
{
	Deliver("OnRemoteMuteVideo", Q_ARG(SharedUserPtr, rtcUser), Q_ARG(bool, muted));
}

void EngineEventObserve::OnLocalMuteVideo(bool muted)
{
	Deliver("OnLocalMuteVideo", Q_ARG(bool, muted));
}

void EngineEventObserve::OnLocalMuteAudio(bool muted)
{
	Deliver("OnLocalMuteAudio", Q_ARG(bool, muted));
}

void EngineEventObserve::OnPlaybackMuted(bool muted)
{
	Deliver("OnPlaybackMuted", Q_ARG(bool, muted));
}

void EngineEventObserve::OnRTCNeworkQuality(int quality)
{
	Deliver("OnRTCNeworkQuality", Q_ARG(int, quality));
}

void EngineEventObserve::OnRTCConnectStatus(int status)
{
	Deliver("OnRTCConnectStatus", Q_ARG(int, status));
}

void EngineEventObserve::OnCDNStreamStats(double bandWidth, double dropedFrames, bool IsHighResouce,
					  int Congestion)
{
	if (QueueToHubThread("OnCDNStreamStats", Q_ARG(double, bandWidth),
			     Q_ARG(double, dropedFrames), Q_ARG(bool, IsHighResouce),
			     Q_ARG(int, Congestion)))
		return;
	Deliver("OnCDNStreamStats", Q_ARG(double, bandWidth), Q_ARG(double, dropedFrames),
		Q_ARG(bool, IsHighResouce), Q_ARG(int, Congestion));
}

void EngineEventObserve::OnRtmpConnectStatus(int status)
{
	if (QueueToHubThread("OnRtmpConnectStatus", Q_ARG(int, status)))
		return;
	Deliver("OnRtmpConnectStatus", Q_ARG(int, status));
}

void EngineEventObserve::OnOutputModeChanged(int mode)
{
	Deliver("OnOutputModeChanged", Q_ARG(int, mode));
}

void EngineEventObserve::OnClientLogin()
{
	Deliver("OnClientLogin");
}

void EngineEventObserve::OnClientFailed(const QString &message)
{
	Deliver("OnClientFailed", Q_ARG(QString, message));
}

void EngineEventObserve::OnClientReconnect(const QString &message)
{
	Deliver("OnClientReconnect", Q_ARG(QString, message));
}

void EngineEventObserve::OnClientDisconnect(const QString &message)
{
	Deliver("OnClientDisconnect", Q_ARG(QString, message));
}

void EngineEventObserve::OnMessage(const QString &message)
{
	Deliver("OnMessage", Q_ARG(QString, message));
}

void EngineEventObserve::OnCustomMessage(const QString &message)
{
	Deliver("OnCustomMessage", Q_ARG(QString, message));
}

void EngineEventObserve::OnJoinRequest(const SharedUserPtr &user)
{
	Deliver("OnJoinRequest", Q_ARG(SharedUserPtr, user));
}

void EngineEventObserve::OnJoinLeave(const SharedUserPtr &user)
{
	Deliver("OnJoinLeave", Q_ARG(SharedUserPtr, user));
}

void EngineEventObserve::OnRoomStart(bool success, qint64 startTime)
{
	Deliver("OnRoomStart", Q_ARG(bool, success), Q_ARG(qint64, startTime));
}

void EngineEventObserve::OnRoomStop(int code)
{
	Deliver("OnRoomStop", Q_ARG(int, code));
}

void EngineEventObserve::OnAddLiveUser(const SharedUserPtr &liveUser)
{
	Deliver("OnAddLiveUser", Q_ARG(SharedUserPtr, liveUser));
}

void EngineEventObserve::OnRemoveLiveUser(const SharedUserPtr &liveUser)
{
	Deliver("OnRemoveLiveUser", Q_ARG(SharedUserPtr, liveUser));
}

void EngineEventObserve::OnAddRtcUser(const SharedUserPtr &user)
{
	Deliver("OnAddRtcUser", Q_ARG(SharedUserPtr, user));
}

void EngineEventObserve::OnRemoveRtcUser(const SharedUserPtr &user)
{
	Deliver("OnRemoveRtcUser", Q_ARG(SharedUserPtr, user));
}

void EngineEventObserve::OnClearRtcUsers()
{
	Deliver("OnClearRtcUsers");
}

void EngineEventObserve::OnLocalConnectResponse()
{
	Deliver("OnLocalConnectResponse");
}

void EngineEventObserve::OnLocalConnectFailed()
{
	Deliver("OnLocalConnectFailed");
}

void EngineEventObserve::OnLocalInviteRequest()
{
	Deliver("OnLocalInviteRequest");
}

void EngineEventObserve::OnRemoteInviteAnswer(const SharedUserPtr &user, bool accept)
{
	Deliver("OnRemoteInviteAnswer", Q_ARG(SharedUserPtr, user), Q_ARG(bool, accept));
}

void EngineEventObserve::OnConnectStatusChanged(const SharedUserPtr &liveUser, int status)
{
	Deliver("OnConnectStatusChanged", Q_ARG(SharedUserPtr, liveUser), Q_ARG(int, status));
}

void EngineEventObserve::OnNicknameChanged(const SharedUserPtr &liveUser, const QString &nickName)
{
	Deliver("OnNicknameChanged", Q_ARG(SharedUserPtr, liveUser), Q_ARG(QString, nickName));
}

void EngineEventObserve::OnUserActive(const SharedUserPtr &liveUser, const QString &event)
{
	Deliver("OnUserActive", Q_ARG(SharedUserPtr, liveUser), Q_ARG(QString, event));
}

void EngineEventObserve::OnForbitSpeak(const SharedUserPtr &liveUser, bool forbit)
{
	Deliver("OnForbitSpeak", Q_ARG(SharedUserPtr, liveUser), Q_ARG(bool, forbit));
}

void EngineEventObserve::OnLocalRtcRole(int role)
{
	Deliver("OnLocalRtcRole", Q_ARG(int, role));
}

void EngineEventObserve::OnLocalMasterAccess(int level)
{
	Deliver("OnLocalMasterAccess", Q_ARG(int, level));
}

void EngineEventObserve::OnLocalDrawAccess(int level)
{
	Deliver("OnLocalDrawAccess", Q_ARG(int, level));
}

void EngineEventObserve::OnRemoteMasterAccess(const SharedUserPtr &liveUser, int level)
{
	Deliver("OnRemoteMasterAccess", Q_ARG(SharedUserPtr, liveUser), Q_ARG(int, level));
}

void EngineEventObserve::OnRemoteDrawAccess(const SharedUserPtr &liveUser, int level)
{
	Deliver("OnRemoteDrawAccess", Q_ARG(SharedUserPtr, liveUser), Q_ARG(int, level));
}

void EngineEventObserve::OnSwitchDocPage(int page)
{
	Deliver("OnSwitchDocPage", Q_ARG(int, page));
}

void EngineEventObserve::OnRoomExit(int code)
{
	Deliver("OnRoomExit", Q_ARG(int, code));
}

void EngineEventObserve::OnUpdateListComplete(int code, const QString &content)
{
	Deliver("OnUpdateListComplete", Q_ARG(int, code), Q_ARG(QString, content));
}

void EngineEventObserve::OnAddDocument(const QString &fileName, const QString &fileId,
				       const QString &docType, bool waitConvert)
{
	Deliver("OnAddDocument", Q_ARG(QString, fileName), Q_ARG(QString, fileId),
		Q_ARG(QString, docType), Q_ARG(bool, waitConvert));
}

void EngineEventObserve::OnRemoveDocument(const QString &fileId)
{
	Deliver("OnRemoveDocument", Q_ARG(QString, fileId));
}

void EngineEventObserve::OnUploadProcess(const QString &fileId, qint64 transferred, qint64 total)
{
	Deliver("OnUploadProcess", Q_ARG(QString, fileId), Q_ARG(qint64, transferred),
		Q_ARG(qint64, total));
}

void EngineEventObserve::OnUploadComplete(const QString &fileId, int code, const QString &content)
{
	Deliver("OnUploadComplete", Q_ARG(QString, fileId), Q_ARG(int, code),
		Q_ARG(QString, content));
}

void EngineEventObserve::OnTranfromComplete(const QString &fileId, int code, const QString &content)
{
	Deliver("OnTranfromComplete", Q_ARG(QString, fileId), Q_ARG(int, code),
		Q_ARG(QString, content));
}

void EngineEventObserve::OnDownloadProcess(const QString &fileId, int index, int total)
{
	Deliver("OnDownloadProcess", Q_ARG(QString, fileId), Q_ARG(int, index), Q_ARG(int, total));
}

void EngineEventObserve::OnLoadDocument(const QString &content)
{
	Deliver("OnLoadDocument", Q_ARG(QString, content));
}

void EngineEventObserve::OnRecvDocSockMsg(const QString &content)
{
	Deliver("OnRecvDocSockMsg", Q_ARG(QString, content));
}

void EngineEventObserve::OnDrawDocView(const QString &content)
{
	Deliver("OnDrawDocView", Q_ARG(QString, content));
}

void EngineEventObserve::OnOpenRoomConnect(bool open)
{
	Deliver("OnOpenRoomConnect", Q_ARG(bool, open));
}

void EngineEventObserve::OnAVConnectMode(int mode)
{
	Deliver("OnAVConnectMode", Q_ARG(int, mode));
}

void EngineEventObserve::OnSearchUser()
{
	Deliver("OnSearchUser");
}
