#include "CoreEngineEvent.h"

#include <QString>

#include "EngineMetaTypes.h"

CoreEngineEvent::CoreEngineEvent() = default;
CoreEngineEvent::~CoreEngineEvent() = default;

void CoreEngineEvent::PostLoginResult(int code, const std::string &message)
{
	Raise("OnLoginResult", Q_ARG(int, code), Q_ARG(QString, QString::fromStdString(message)));
}

void CoreEngineEvent::PostEngineMainView(const std::string &rtcUid)
{
	Raise("OnEngineMainView", Q_ARG(QString, QString::fromStdString(rtcUid)));
}

void CoreEngineEvent::PostRoomCenterView(int status)
{
	Raise("OnRoomCenterView", Q_ARG(int, status));
}

void CoreEngineEvent::PostRemoteAudioVolume(SharedUserPtr rtcUser, unsigned int volume)
{
	Raise("OnRemoteAudioVolume", Q_ARG(SharedUserPtr, rtcUser), Q_ARG(unsigned int, volume));
}

void CoreEngineEvent::PostRemoteMuteAudio(SharedUserPtr rtcUser, bool muted)
{
	Raise("OnRemoteMuteAudio", Q_ARG(SharedUserPtr, rtcUser), Q_ARG(bool, muted));
}

void CoreEngineEvent::PostRemoteMuteVideo(SharedUserPtr rtcUser, bool muted)
{
	Raise("OnRemoteMuteVideo", Q_ARG(SharedUserPtr, rtcUser), Q_ARG(bool, muted));
}

void CoreEngineEvent::PostLocalMuteVideo(bool muted)
{
	Raise("OnLocalMuteVideo", Q_ARG(bool, muted));
}

void CoreEngineEvent::PostLocalMuteAudio(bool muted)
{
	Raise("OnLocalMuteAudio", Q_ARG(bool, muted));
}

void CoreEngineEvent::PostPlaybackMuted(bool muted)
{
	Raise("OnPlaybackMuted", Q_ARG(bool, muted));
}

void CoreEngineEvent::PostRTCNeworkQuality(int quality)
{
	Raise("OnRTCNeworkQuality", Q_ARG(int, quality));
}

void CoreEngineEvent::PostRTCConnectStatus(int status)
{
	Raise("OnRTCConnectStatus", Q_ARG(int, status));
}

void CoreEngineEvent::PostOutputModeChanged(int mode)
{
	Raise("OnOutputModeChanged", Q_ARG(int, mode));
}

void CoreEngineEvent::PostClientLogin()
{
	Raise("OnClientLogin");
}

void CoreEngineEvent::PostClientFailed(const std::string &message)
{
	Raise("OnClientFailed", Q_ARG(QString, QString::fromStdString(message)));
}

void CoreEngineEvent::PostClientDisconnect(const std::string &message)
{
	Raise("OnClientDisconnect", Q_ARG(QString, QString::fromStdString(message)));
}

void CoreEngineEvent::PostJoinRequest(SharedUserPtr user)
{
	Raise("OnJoinRequest", Q_ARG(SharedUserPtr, user));
}

void CoreEngineEvent::PostJoinLeave(SharedUserPtr user)
{
	Raise("OnJoinLeave", Q_ARG(SharedUserPtr, user));
}

void CoreEngineEvent::PostRoomStart(bool success, qint64 startTime)
{
	Raise("OnRoomStart", Q_ARG(bool, success), Q_ARG(qint64, startTime));
}

void CoreEngineEvent::PostRoomStop(int code)
{
	Raise("OnRoomStop", Q_ARG(int, code));
}

void CoreEngineEvent::PostAddLiveUser(SharedUserPtr liveUser)
{
	Raise("OnAddLiveUser", Q_ARG(SharedUserPtr, liveUser));
}

void CoreEngineEvent::PostRemoveLiveUser(SharedUserPtr liveUser)
{
	Raise("OnRemoveLiveUser", Q_ARG(SharedUserPtr, liveUser));
}

void CoreEngineEvent::PostAddRtcUser(SharedUserPtr user)
{
	Raise("OnAddRtcUser", Q_ARG(SharedUserPtr, user));
}

void CoreEngineEvent::PostRemoveRtcUser(SharedUserPtr user)
{
	Raise("OnRemoveRtcUser", Q_ARG(SharedUserPtr, user));
}

void CoreEngineEvent::PostClearRtcUsers()
{
	Raise("OnClearRtcUsers");
}

void CoreEngineEvent::PostLocalConnectResponse()
{
	Raise("OnLocalConnectResponse");
}

void CoreEngineEvent::PostLocalConnectFailed()
{
	Raise("OnLocalConnectFailed");
}

void CoreEngineEvent::PostLocalInviteRequest()
{
	Raise("OnLocalInviteRequest");
}

void CoreEngineEvent::PostRemoteInviteAnswer(SharedUserPtr user, bool accept)
{
	Raise("OnRemoteInviteAnswer", Q_ARG(SharedUserPtr, user), Q_ARG(bool, accept));
}

void CoreEngineEvent::PostConnectStatusChanged(SharedUserPtr liveUser, int status)
{
	Raise("OnConnectStatusChanged", Q_ARG(SharedUserPtr, liveUser), Q_ARG(int, status));
}

void CoreEngineEvent::PostNicknameChanged(SharedUserPtr liveUser, const std::string &nickName)
{
	Raise("OnNicknameChanged", Q_ARG(SharedUserPtr, liveUser),
	      Q_ARG(QString, QString::fromStdString(nickName)));
}

void CoreEngineEvent::PostUserActive(SharedUserPtr liveUser, const std::string &event)
{
	Raise("OnUserActive", Q_ARG(SharedUserPtr, liveUser),
	      Q_ARG(QString, QString::fromStdString(event)));
}

void CoreEngineEvent::PostForbitSpeak(SharedUserPtr liveUser, bool forbit)
{
	Raise("OnForbitSpeak", Q_ARG(SharedUserPtr, liveUser), Q_ARG(bool, forbit));
}

void CoreEngineEvent::PostLocalRtcRole(int role)
{
	Raise("OnLocalRtcRole", Q_ARG(int, role));
}

void CoreEngineEvent::PostLocalMasterAccess(int level)
{
	Raise("OnLocalMasterAccess", Q_ARG(int, level));
}

void CoreEngineEvent::PostLocalDrawAccess(int level)
{
	Raise("OnLocalDrawAccess", Q_ARG(int, level));
}

void CoreEngineEvent::PostRemoteMasterAccess(SharedUserPtr liveUser, int level)
{
	Raise("OnRemoteMasterAccess", Q_ARG(SharedUserPtr, liveUser), Q_ARG(int, level));
}

void CoreEngineEvent::PostRemoteDrawAccess(SharedUserPtr liveUser, int level)
{
	Raise("OnRemoteDrawAccess", Q_ARG(SharedUserPtr, liveUser), Q_ARG(int, level));
}

void CoreEngineEvent::PostSwitchDocPage(int page)
{
	Raise("OnSwitchDocPage", Q_ARG(int, page));
}

void CoreEngineEvent::PostRoomExit(int code)
{
	Raise("OnRoomExit", Q_ARG(int, code));
}

void CoreEngineEvent::PostUpdateListComplete(int code, const std::string &content)
{
	Raise("OnUpdateListComplete", Q_ARG(int, code),
	      Q_ARG(QString, QString::fromStdString(content)));
}

void CoreEngineEvent::PostAddDocument(const std::string &fileName, const std::string &fileId,
				      const std::string &docType, bool waitConvert)
{
	Raise("OnAddDocument", Q_ARG(QString, QString::fromStdString(fileName)),
	      Q_ARG(QString, QString::fromStdString(fileId)),
	      Q_ARG(QString, QString::fromStdString(docType)), Q_ARG(bool, waitConvert));
}

void CoreEngineEvent::PostRemoveDocument(const std::string &fileId)
{
	Raise("OnRemoveDocument", Q_ARG(QString, QString::fromStdString(fileId)));
}

void CoreEngineEvent::PostUploadProcess(const std::string &fileId, qint64 transferred, qint64 total)
{
	Raise("OnUploadProcess", Q_ARG(QString, QString::fromStdString(fileId)),
	      Q_ARG(qint64, transferred), Q_ARG(qint64, total));
}

void CoreEngineEvent::PostUploadComplete(const std::string &fileId, int code,
					 const std::string &content)
{
	Raise("OnUploadComplete", Q_ARG(QString, QString::fromStdString(fileId)), Q_ARG(int, code),
	      Q_ARG(QString, QString::fromStdString(content)));
}

void CoreEngineEvent::PostTranfromComplete(const std::string &fileId, int code,
					   const std::string &content)
{
	Raise("OnTranfromComplete", Q_ARG(QString, QString::fromStdString(fileId)),
	      Q_ARG(int, code), Q_ARG(QString, QString::fromStdString(content)));
}

void CoreEngineEvent::PostDownloadProcess(const std::string &fileId, int index, int total)
{
	Raise("OnDownloadProcess", Q_ARG(QString, QString::fromStdString(fileId)),
	      Q_ARG(int, index), Q_ARG(int, total));
}

void CoreEngineEvent::PostLoadDocument(const std::string &content)
{
	Raise("OnLoadDocument", Q_ARG(QString, QString::fromStdString(content)));
}

void CoreEngineEvent::PostRecvDocSockMsg(const std::string &content)
{
	Raise("OnRecvDocSockMsg", Q_ARG(QString, QString::fromStdString(content)));
}

void CoreEngineEvent::PostOpenRoomConnect(bool open)
{
	Raise("OnOpenRoomConnect", Q_ARG(bool, open));
}

void CoreEngineEvent::PostAVConnectMode(int mode)
{
	Raise("OnAVConnectMode", Q_ARG(int, mode));
}

void CoreEngineEvent::PostSearchUser()
{
	Raise("OnSearchUser");
}
