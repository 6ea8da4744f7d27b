#include "EventRecorder.h"

void EventRecorder::OnLoginResult(int code, const QString &message)
{
	Record(__func__, code, message);
}

void EventRecorder::OnAddSource(OBSSource source)
{
	Record(__func__, source);
}

void EventRecorder::OnRemoveSource(OBSSource source)
{
	Record(__func__, source);
}

void EventRecorder::OnActivateAudioSource(OBSSource source)
{
	Record(__func__, source);
}

void EventRecorder::OnDeactivateAudioSource(OBSSource source)
{
	Record(__func__, source);
}

void EventRecorder::OnAddSceneItem(OBSSceneItem item)
{
	Record(__func__, item);
}

void EventRecorder::OnRemoveSceneItem(OBSSceneItem item)
{
	Record(__func__, item);
}

void EventRecorder::OnSelectSceneItem(OBSScene scene, OBSSceneItem item, bool select)
{
	Record(__func__, scene, item, select);
}

void EventRecorder::OnSetCurrentScene(OBSSource scene)
{
	Record(__func__, scene);
}

void EventRecorder::OnStreamingStart()
{
	Record(__func__);
}

void EventRecorder::OnStreamingStop(int code)
{
	Record(__func__, code);
}

void EventRecorder::OnStreamStoping()
{
	Record(__func__);
}

void EventRecorder::OnEngineMainView(const QString &rtcUid)
{
	Record(__func__, rtcUid);
}

void EventRecorder::OnRoomCenterView(int status)
{
	Record(__func__, status);
}

void EventRecorder::OnLocalAudioVolume(uint volume)
{
	Record(__func__, volume);
}

void EventRecorder::OnRemoteAudioVolume(const SharedUserPtr &rtcUser, uint volume)
{
	Record(__func__, rtcUser, volume);
}

void EventRecorder::OnRtcActiveSpeaker(const SharedUserPtr &rtcUser)
{
	Record(__func__, rtcUser);
}

void EventRecorder::OnRemoteMuteAudio(const SharedUserPtr &rtcUser, bool muted)
{
	Record(__func__, rtcUser, muted);
}

void EventRecorder::OnRemoteMuteVideo(const SharedUserPtr &rtcUser, bool muted)
{
	Record(__func__, rtcUser, muted);
}

void EventRecorder::OnLocalMuteVideo(bool muted)
{
	Record(__func__, muted);
}

void EventRecorder::OnLocalMuteAudio(bool muted)
{
	Record(__func__, muted);
}

void EventRecorder::OnPlaybackMuted(bool muted)
{
	Record(__func__, muted);
}

void EventRecorder::OnRTCNeworkQuality(int quality)
{
	Record(__func__, quality);
}

void EventRecorder::OnRTCConnectStatus(int status)
{
	Record(__func__, status);
}

void EventRecorder::OnCDNStreamStats(double bandWidth, double dropedFrames, bool IsHighResouce,
				     int Congestion)
{
	Record(__func__, bandWidth, dropedFrames, IsHighResouce, Congestion);
}

void EventRecorder::OnRtmpConnectStatus(int status)
{
	Record(__func__, status);
}

void EventRecorder::OnOutputModeChanged(int mode)
{
	Record(__func__, mode);
}

void EventRecorder::OnClientLogin()
{
	Record(__func__);
}

void EventRecorder::OnClientFailed(const QString &message)
{
	Record(__func__, message);
}

void EventRecorder::OnClientReconnect(const QString &message)
{
	Record(__func__, message);
}

void EventRecorder::OnClientDisconnect(const QString &message)
{
	Record(__func__, message);
}

void EventRecorder::OnMessage(const QString &message)
{
	Record(__func__, message);
}

void EventRecorder::OnCustomMessage(const QString &message)
{
	Record(__func__, message);
}

void EventRecorder::OnJoinRequest(const SharedUserPtr &user)
{
	Record(__func__, user);
}

void EventRecorder::OnJoinLeave(const SharedUserPtr &user)
{
	Record(__func__, user);
}

void EventRecorder::OnRoomStart(bool success, qlonglong startTime)
{
	Record(__func__, success, startTime);
}

void EventRecorder::OnRoomStop(int code)
{
	Record(__func__, code);
}

void EventRecorder::OnAddLiveUser(const SharedUserPtr &liveUser)
{
	Record(__func__, liveUser);
}

void EventRecorder::OnRemoveLiveUser(const SharedUserPtr &liveUser)
{
	Record(__func__, liveUser);
}

void EventRecorder::OnAddRtcUser(const SharedUserPtr &user)
{
	Record(__func__, user);
}

void EventRecorder::OnRemoveRtcUser(const SharedUserPtr &user)
{
	Record(__func__, user);
}

void EventRecorder::OnClearRtcUsers()
{
	Record(__func__);
}

void EventRecorder::OnLocalConnectResponse()
{
	Record(__func__);
}

void EventRecorder::OnLocalConnectFailed()
{
	Record(__func__);
}

void EventRecorder::OnLocalInviteRequest()
{
	Record(__func__);
}

void EventRecorder::OnRemoteInviteAnswer(const SharedUserPtr &user, bool accept)
{
	Record(__func__, user, accept);
}

void EventRecorder::OnConnectStatusChanged(const SharedUserPtr &liveUser, int status)
{
	Record(__func__, liveUser, status);
}

void EventRecorder::OnNicknameChanged(const SharedUserPtr &liveUser, const QString &nickName)
{
	Record(__func__, liveUser, nickName);
}

void EventRecorder::OnUserActive(const SharedUserPtr &liveUser, const QString &event)
{
	Record(__func__, liveUser, event);
}

void EventRecorder::OnForbitSpeak(const SharedUserPtr &liveUser, bool forbit)
{
	Record(__func__, liveUser, forbit);
}

void EventRecorder::OnLocalRtcRole(int role)
{
	Record(__func__, role);
}

void EventRecorder::OnLocalMasterAccess(int level)
{
	Record(__func__, level);
}

void EventRecorder::OnLocalDrawAccess(int level)
{
	Record(__func__, level);
}

void EventRecorder::OnRemoteMasterAccess(const SharedUserPtr &liveUser, int level)
{
	Record(__func__, liveUser, level);
}

void EventRecorder::OnRemoteDrawAccess(const SharedUserPtr &liveUser, int level)
{
	Record(__func__, liveUser, level);
}

void EventRecorder::OnSwitchDocPage(int page)
{
	Record(__func__, page);
}

void EventRecorder::OnRoomExit(int code)
{
	Record(__func__, code);
}

void EventRecorder::OnUpdateListComplete(int code, const QString &content)
{
	Record(__func__, code, content);
}

void EventRecorder::OnAddDocument(const QString &fileName, const QString &fileId,
				  const QString &docType, bool waitConvert)
{
	Record(__func__, fileName, fileId, docType, waitConvert);
}

void EventRecorder::OnRemoveDocument(const QString &fileId)
{
	Record(__func__, fileId);
}

void EventRecorder::OnUploadProcess(const QString &fileId, qlonglong transferred, qlonglong total)
{
	Record(__func__, fileId, transferred, total);
}

void EventRecorder::OnUploadComplete(const QString &fileId, int code, const QString &content)
{
	Record(__func__, fileId, code, content);
}

void EventRecorder::OnTranfromComplete(const QString &fileId, int code, const QString &content)
{
	Record(__func__, fileId, code, content);
}

void EventRecorder::OnDownloadProcess(const QString &fileId, int index, int total)
{
	Record(__func__, fileId, index, total);
}

void EventRecorder::OnLoadDocument(const QString &content)
{
	Record(__func__, content);
}

void EventRecorder::OnRecvDocSockMsg(const QString &content)
{
	Record(__func__, content);
}

void EventRecorder::OnDrawDocView(const QString &content)
{
	Record(__func__, content);
}

void EventRecorder::OnOpenRoomConnect(bool open)
{
	Record(__func__, open);
}

void EventRecorder::OnAVConnectMode(int mode)
{
	Record(__func__, mode);
}

void EventRecorder::OnSearchUser()
{
	Record(__func__);
}
