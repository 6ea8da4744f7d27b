// The hub's 70 event slots, in catalogue order. Each only fans its event out; the engine
// operations first move to the hub's (GUI) thread when the engine calls them elsewhere.
#include "EngineEventObserve.h"

void EngineEventObserve::OnLoginResult(int code, const QString &message)
{
	Deliver("OnLoginResult", Qt::AutoConnection, Q_ARG(int, code), Q_ARG(QString, message));
}

void EngineEventObserve::OnAddSource(OBSSource source)
{
	if (QueueToHubThread("OnAddSource", Q_ARG(OBSSource, source)))
		return;
	Deliver("OnAddSource", Qt::AutoConnection, Q_ARG(OBSSource, source));
}

void EngineEventObserve::OnRemoveSource(OBSSource source)
{
	if (QueueToHubThread("OnRemoveSource", Q_ARG(OBSSource, source)))
		return;
	Deliver("OnRemoveSource", Qt::AutoConnection, Q_ARG(OBSSource, source));
}

void EngineEventObserve::OnActivateAudioSource(OBSSource source)
{
	if (QueueToHubThread("OnActivateAudioSource", Q_ARG(OBSSource, source)))
		return;
	Deliver("OnActivateAudioSource", Qt::AutoConnection, Q_ARG(OBSSource, source));
}

void EngineEventObserve::OnDeactivateAudioSource(OBSSource source)
{
	if (QueueToHubThread("OnDeactivateAudioSource", Q_ARG(OBSSource, source)))
		return;
	Deliver("OnDeactivateAudioSource", Qt::AutoConnection, Q_ARG(OBSSource, source));
}

void EngineEventObserve::OnAddSceneItem(OBSSceneItem item)
{
	if (QueueToHubThread("OnAddSceneItem", Q_ARG(OBSSceneItem, item)))
		return;
	Deliver("OnAddSceneItem", Qt::AutoConnection, Q_ARG(OBSSceneItem, item));
}

void EngineEventObserve::OnRemoveSceneItem(OBSSceneItem item)
{
	if (QueueToHubThread("OnRemoveSceneItem", Q_ARG(OBSSceneItem, item)))
		return;
	Deliver("OnRemoveSceneItem", Qt::AutoConnection, Q_ARG(OBSSceneItem, item));
}

void EngineEventObserve::OnSelectSceneItem(OBSScene scene, OBSSceneItem item, bool select)
{
	if (QueueToHubThread("OnSelectSceneItem", Q_ARG(OBSScene, scene), Q_ARG(OBSSceneItem, item),
			     Q_ARG(bool, select)))
		return;
	Deliver("OnSelectSceneItem", Qt::AutoConnection, Q_ARG(OBSScene, scene),
		Q_ARG(OBSSceneItem, item), Q_ARG(bool, select));
}

void EngineEventObserve::OnSetCurrentScene(OBSSource scene)
{
	if (QueueToHubThread("OnSetCurrentScene", Q_ARG(OBSSource, scene)))
		return;
	Deliver("OnSetCurrentScene", Qt::AutoConnection, Q_ARG(OBSSource, scene));
}

void EngineEventObserve::OnStreamingStart()
{
	if (QueueToHubThread("OnStreamingStart"))
		return;
	Deliver("OnStreamingStart", Qt::AutoConnection);
}

void EngineEventObserve::OnStreamingStop(int code)
{
	if (QueueToHubThread("OnStreamingStop", Q_ARG(int, code)))
		return;
	Deliver("OnStreamingStop", Qt::AutoConnection, Q_ARG(int, code));
}

void EngineEventObserve::OnStreamStoping()
{
	if (QueueToHubThread("OnStreamStoping"))
		return;
	Deliver("OnStreamStoping", Qt::AutoConnection);
}

void EngineEventObserve::OnEngineMainView(const QString &rtcUid)
{
	Deliver("OnEngineMainView", Qt::AutoConnection, Q_ARG(QString, rtcUid));
}

void EngineEventObserve::OnRoomCenterView(int status)
{
	Deliver("OnRoomCenterView", Qt::AutoConnection, Q_ARG(int, status));
}

void EngineEventObserve::OnLocalAudioVolume(unsigned int volume)
{
	Deliver("OnLocalAudioVolume", Qt::AutoConnection, Q_ARG(unsigned int, volume));
}

void EngineEventObserve::OnRemoteAudioVolume(const SharedUserPtr &rtcUser, unsigned int volume)
{
	Deliver("OnRemoteAudioVolume", Qt::AutoConnection, Q_ARG(SharedUserPtr, rtcUser),
		Q_ARG(unsigned int, volume));
}

void EngineEventObserve::OnRtcActiveSpeaker(const SharedUserPtr &rtcUser)
{
	Deliver("OnRtcActiveSpeaker", Qt::AutoConnection, Q_ARG(SharedUserPtr, rtcUser));
}

void EngineEventObserve::OnRemoteMuteAudio(const SharedUserPtr &rtcUser, bool muted)
{
	Deliver("OnRemoteMuteAudio", Qt::AutoConnection, Q_ARG(SharedUserPtr, rtcUser),
		Q_ARG(bool, muted));
}

void EngineEventObserve::OnRemoteMuteVideo(const SharedUserPtr &rtcUser, bool muted)
{
	Deliver("OnRemoteMuteVideo", Qt::AutoConnection, Q_ARG(SharedUserPtr, rtcUser),
		Q_ARG(bool, muted));
}

void EngineEventObserve::OnLocalMuteVideo(bool muted)
{
	Deliver("OnLocalMuteVideo", Qt::AutoConnection, Q_ARG(bool, muted));
}

void EngineEventObserve::OnLocalMuteAudio(bool muted)
{
	Deliver("OnLocalMuteAudio", Qt::AutoConnection, Q_ARG(bool, muted));
}

void EngineEventObserve::OnPlaybackMuted(bool muted)
{
	Deliver("OnPlaybackMuted", Qt::AutoConnection, Q_ARG(bool, muted));
}

void EngineEventObserve::OnRTCNeworkQuality(int quality)
{
	Deliver("OnRTCNeworkQuality", Qt::AutoConnection, Q_ARG(int, quality));
}

void EngineEventObserve::OnRTCConnectStatus(int status)
{
	Deliver("OnRTCConnectStatus", Qt::AutoConnection, Q_ARG(int, status));
}

void EngineEventObserve::OnCDNStreamStats(double bandWidth, double dropedFrames, bool IsHighResouce,
					  int Congestion)
{
	if (QueueToHubThread("OnCDNStreamStats", Q_ARG(double, bandWidth),
			     Q_ARG(double, dropedFrames), Q_ARG(bool, IsHighResouce),
			     Q_ARG(int, Congestion)))
		return;
	Deliver("OnCDNStreamStats", Qt::AutoConnection, Q_ARG(double, bandWidth),
		Q_ARG(double, dropedFrames), Q_ARG(bool, IsHighResouce), Q_ARG(int, Congestion));
}

void EngineEventObserve::OnRtmpConnectStatus(int status)
{
	if (QueueToHubThread("OnRtmpConnectStatus", Q_ARG(int, status)))
		return;
	Deliver("OnRtmpConnectStatus", Qt::AutoConnection, Q_ARG(int, status));
}

void EngineEventObserve::OnOutputModeChanged(int mode)
{
	Deliver("OnOutputModeChanged", Qt::AutoConnection, Q_ARG(int, mode));
}

void EngineEventObserve::OnClientLogin()
{
	Deliver("OnClientLogin", Qt::AutoConnection);
}

void EngineEventObserve::OnClientFailed(const QString &message)
{
	Deliver("OnClientFailed", Qt::AutoConnection, Q_ARG(QString, message));
}

void EngineEventObserve::OnClientReconnect(const QString &message)
{
	Deliver("OnClientReconnect", Qt::AutoConnection, Q_ARG(QString, message));
}

void EngineEventObserve::OnClientDisconnect(const QString &message)
{
	Deliver("OnClientDisconnect", Qt::AutoConnection, Q_ARG(QString, message));
}

void EngineEventObserve::OnMessage(const QString &message)
{
	Deliver("OnMessage", Qt::AutoConnection, Q_ARG(QString, message));
}

void EngineEventObserve::OnCustomMessage(const QString &message)
{
	Deliver("OnCustomMessage", Qt::AutoConnection, Q_ARG(QString, message));
}

void EngineEventObserve::OnJoinRequest(const SharedUserPtr &user)
{
	Deliver("OnJoinRequest", Qt::AutoConnection, Q_ARG(SharedUserPtr, user));
}

void EngineEventObserve::OnJoinLeave(const SharedUserPtr &user)
{
	Deliver("OnJoinLeave", Qt::AutoConnection, Q_ARG(SharedUserPtr, user));
}

void EngineEventObserve::OnRoomStart(bool success, qint64 startTime)
{
	Deliver("OnRoomStart", Qt::AutoConnection, Q_ARG(bool, success), Q_ARG(qint64, startTime));
}

void EngineEventObserve::OnRoomStop(int code)
{
	Deliver("OnRoomStop", Qt::AutoConnection, Q_ARG(int, code));
}

void EngineEventObserve::OnAddLiveUser(const SharedUserPtr &liveUser)
{
	Deliver("OnAddLiveUser", Qt::AutoConnection, Q_ARG(SharedUserPtr, liveUser));
}

void EngineEventObserve::OnRemoveLiveUser(const SharedUserPtr &liveUser)
{
	Deliver("OnRemoveLiveUser", Qt::AutoConnection, Q_ARG(SharedUserPtr, liveUser));
}

void EngineEventObserve::OnAddRtcUser(const SharedUserPtr &user)
{
	Deliver("OnAddRtcUser", Qt::AutoConnection, Q_ARG(SharedUserPtr, user));
}

void EngineEventObserve::OnRemoveRtcUser(const SharedUserPtr &user)
{
	Deliver("OnRemoveRtcUser", Qt::AutoConnection, Q_ARG(SharedUserPtr, user));
}

void EngineEventObserve::OnClearRtcUsers()
{
	Deliver("OnClearRtcUsers", Qt::AutoConnection);
}

void EngineEventObserve::OnLocalConnectResponse()
{
	Deliver("OnLocalConnectResponse", Qt::AutoConnection);
}

void EngineEventObserve::OnLocalConnectFailed()
{
	Deliver("OnLocalConnectFailed", Qt::AutoConnection);
}

void EngineEventObserve::OnLocalInviteRequest()
{
	Deliver("OnLocalInviteRequest", Qt::AutoConnection);
}

void EngineEventObserve::OnRemoteInviteAnswer(const SharedUserPtr &user, bool accept)
{
	Deliver("OnRemoteInviteAnswer", Qt::AutoConnection, Q_ARG(SharedUserPtr, user),
		Q_ARG(bool, accept));
}

void EngineEventObserve::OnConnectStatusChanged(const SharedUserPtr &liveUser, int status)
{
	Deliver("OnConnectStatusChanged", Qt::AutoConnection, Q_ARG(SharedUserPtr, liveUser),
		Q_ARG(int, status));
}

void EngineEventObserve::OnNicknameChanged(const SharedUserPtr &liveUser, const QString &nickName)
{
	Deliver("OnNicknameChanged", Qt::AutoConnection, Q_ARG(SharedUserPtr, liveUser),
		Q_ARG(QString, nickName));
}

void EngineEventObserve::OnUserActive(const SharedUserPtr &liveUser, const QString &event)
{
	Deliver("OnUserActive", Qt::AutoConnection, Q_ARG(SharedUserPtr, liveUser),
		Q_ARG(QString, event));
}

void EngineEventObserve::OnForbitSpeak(const SharedUserPtr &liveUser, bool forbit)
{
	Deliver("OnForbitSpeak", Qt::AutoConnection, Q_ARG(SharedUserPtr, liveUser),
		Q_ARG(bool, forbit));
}

void EngineEventObserve::OnLocalRtcRole(int role)
{
	Deliver("OnLocalRtcRole", Qt::AutoConnection, Q_ARG(int, role));
}

void EngineEventObserve::OnLocalMasterAccess(int level)
{
	Deliver("OnLocalMasterAccess", Qt::AutoConnection, Q_ARG(int, level));
}

void EngineEventObserve::OnLocalDrawAccess(int level)
{
	Deliver("OnLocalDrawAccess", Qt::AutoConnection, Q_ARG(int, level));
}

void EngineEventObserve::OnRemoteMasterAccess(const SharedUserPtr &liveUser, int level)
{
	Deliver("OnRemoteMasterAccess", Qt::AutoConnection, Q_ARG(SharedUserPtr, liveUser),
		Q_ARG(int, level));
}

void EngineEventObserve::OnRemoteDrawAccess(const SharedUserPtr &liveUser, int level)
{
	Deliver("OnRemoteDrawAccess", Qt::AutoConnection, Q_ARG(SharedUserPtr, liveUser),
		Q_ARG(int, level));
}

void EngineEventObserve::OnSwitchDocPage(int page)
{
	Deliver("OnSwitchDocPage", Qt::AutoConnection, Q_ARG(int, page));
}

void EngineEventObserve::OnRoomExit(int code)
{
	Deliver("OnRoomExit", Qt::QueuedConnection, Q_ARG(int, code));
}

void EngineEventObserve::OnUpdateListComplete(int code, const QString &content)
{
	Deliver("OnUpdateListComplete", Qt::AutoConnection, Q_ARG(int, code),
		Q_ARG(QString, content));
}

void EngineEventObserve::OnAddDocument(const QString &fileName, const QString &fileId,
				       const QString &docType, bool waitConvert)
{
	Deliver("OnAddDocument", Qt::QueuedConnection, Q_ARG(QString, fileName),
		Q_ARG(QString, fileId), Q_ARG(QString, docType), Q_ARG(bool, waitConvert));
}

void EngineEventObserve::OnRemoveDocument(const QString &fileId)
{
	Deliver("OnRemoveDocument", Qt::AutoConnection, Q_ARG(QString, fileId));
}

void EngineEventObserve::OnUploadProcess(const QString &fileId, qint64 transferred, qint64 total)
{
	Deliver("OnUploadProcess", Qt::AutoConnection, Q_ARG(QString, fileId),
		Q_ARG(qint64, transferred), Q_ARG(qint64, total));
}

void EngineEventObserve::OnUploadComplete(const QString &fileId, int code, const QString &content)
{
	Deliver("OnUploadComplete", Qt::AutoConnection, Q_ARG(QString, fileId), Q_ARG(int, code),
		Q_ARG(QString, content));
}

void EngineEventObserve::OnTranfromComplete(const QString &fileId, int code, const QString &content)
{
	Deliver("OnTranfromComplete", Qt::AutoConnection, Q_ARG(QString, fileId), Q_ARG(int, code),
		Q_ARG(QString, content));
}

void EngineEventObserve::OnDownloadProcess(const QString &fileId, int index, int total)
{
	Deliver("OnDownloadProcess", Qt::AutoConnection, Q_ARG(QString, fileId), Q_ARG(int, index),
		Q_ARG(int, total));
}

void EngineEventObserve::OnLoadDocument(const QString &content)
{
	Deliver("OnLoadDocument", Qt::AutoConnection, Q_ARG(QString, content));
}

void EngineEventObserve::OnRecvDocSockMsg(const QString &content)
{
	Deliver("OnRecvDocSockMsg", Qt::AutoConnection, Q_ARG(QString, content));
}

void EngineEventObserve::OnDrawDocView(const QString &content)
{
	Deliver("OnDrawDocView", Qt::AutoConnection, Q_ARG(QString, content));
}

void EngineEventObserve::OnOpenRoomConnect(bool open)
{
	Deliver("OnOpenRoomConnect", Qt::AutoConnection, Q_ARG(bool, open));
}

void EngineEventObserve::OnAVConnectMode(int mode)
{
	Deliver("OnAVConnectMode", Qt::AutoConnection, Q_ARG(int, mode));
}

void EngineEventObserve::OnSearchUser()
{
	Deliver("OnSearchUser", Qt::AutoConnection);
}
