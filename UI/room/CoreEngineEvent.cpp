#include "CoreEngineEvent.h"

#include <QMetaObject>
#include <QString>

#include "EngineMetaTypes.h"

// The slots invoked here by name are declared by EngineEventObserve, the only subclass.

CoreEngineEvent::CoreEngineEvent() = default;
CoreEngineEvent::~CoreEngineEvent() = default;

void CoreEngineEvent::PostLoginResult(int code, const std::string &message)
{
	QMetaObject::invokeMethod(this, "OnLoginResult", Qt::AutoConnection, Q_ARG(int, code),
				  Q_ARG(QString, QString::fromStdString(message)));
}

void CoreEngineEvent::PostEngineMainView(const std::string &rtcUid)
{
	QMetaObject::invokeMethod(this, "OnEngineMainView", Qt::AutoConnection,
				  Q_ARG(QString, QString::fromStdString(rtcUid)));
}

void CoreEngineEvent::PostRoomCenterView(int status)
{
	QMetaObject::invokeMethod(this, "OnRoomCenterView", Qt::AutoConnection, Q_ARG(int, status));
}

void CoreEngineEvent::PostRemoteAudioVolume(SharedUserPtr rtcUser, unsigned int volume)
{
	QMetaObject::invokeMethod(this, "OnRemoteAudioVolume", Qt::AutoConnection,
				  Q_ARG(SharedUserPtr, rtcUser), Q_ARG(unsigned int, volume));
}

void CoreEngineEvent::PostRemoteMuteAudio(SharedUserPtr rtcUser, bool muted)
{
	QMetaObject::invokeMethod(this, "OnRemoteMuteAudio", Qt::AutoConnection,
				  Q_ARG(SharedUserPtr, rtcUser), Q_ARG(bool, muted));
}

void CoreEngineEvent::PostRemoteMuteVideo(SharedUserPtr rtcUser, bool muted)
{
	QMetaObject::invokeMethod(this, "OnRemoteMuteVideo", Qt::AutoConnection,
				  Q_ARG(SharedUserPtr, rtcUser), Q_ARG(bool, muted));
}

void CoreEngineEvent::PostLocalMuteVideo(bool muted)
{
	QMetaObject::invokeMethod(this, "OnLocalMuteVideo", Qt::AutoConnection, Q_ARG(bool, muted));
}

void CoreEngineEvent::PostLocalMuteAudio(bool muted)
{
	QMetaObject::invokeMethod(this, "OnLocalMuteAudio", Qt::AutoConnection, Q_ARG(bool, muted));
}

void CoreEngineEvent::PostPlaybackMuted(bool muted)
{
	QMetaObject::invokeMethod(this, "OnPlaybackMuted", Qt::AutoConnection, Q_ARG(bool, muted));
}

void CoreEngineEvent::PostRTCNeworkQuality(int quality)
{
	QMetaObject::invokeMethod(this, "OnRTCNeworkQuality", Qt::AutoConnection,
				  Q_ARG(int, quality));
}

void CoreEngineEvent::PostRTCConnectStatus(int status)
{
	QMetaObject::invokeMethod(this, "OnRTCConnectStatus", Qt::AutoConnection,
				  Q_ARG(int, status));
}

void CoreEngineEvent::PostOutputModeChanged(int mode)
{
	QMetaObject::invokeMethod(this, "OnOutputModeChanged", Qt::AutoConnection,
				  Q_ARG(int, mode));
}

void CoreEngineEvent::PostClientLogin()
{
	QMetaObject::invokeMethod(this, "OnClientLogin", Qt::AutoConnection);
}

void CoreEngineEvent::PostClientFailed(const std::string &message)
{
	QMetaObject::invokeMethod(this, "OnClientFailed", Qt::AutoConnection,
				  Q_ARG(QString, QString::fromStdString(message)));
}

void CoreEngineEvent::PostClientDisconnect(const std::string &message)
{
	QMetaObject::invokeMethod(this, "OnClientDisconnect", Qt::AutoConnection,
				  Q_ARG(QString, QString::fromStdString(message)));
}

void CoreEngineEvent::PostJoinRequest(SharedUserPtr user)
{
	QMetaObject::invokeMethod(this, "OnJoinRequest", Qt::AutoConnection,
				  Q_ARG(SharedUserPtr, user));
}

void CoreEngineEvent::PostJoinLeave(SharedUserPtr user)
{
	QMetaObject::invokeMethod(this, "OnJoinLeave", Qt::AutoConnection,
				  Q_ARG(SharedUserPtr, user));
}

void CoreEngineEvent::PostRoomStart(bool success, qint64 startTime)
{
	QMetaObject::invokeMethod(this, "OnRoomStart", Qt::AutoConnection, Q_ARG(bool, success),
				  Q_ARG(qint64, startTime));
}

void CoreEngineEvent::PostRoomStop(int code)
{
	QMetaObject::invokeMethod(this, "OnRoomStop", Qt::AutoConnection, Q_ARG(int, code));
}

void CoreEngineEvent::PostAddLiveUser(SharedUserPtr liveUser)
{
	QMetaObject::invokeMethod(this, "OnAddLiveUser", Qt::AutoConnection,
				  Q_ARG(SharedUserPtr, liveUser));
}

void CoreEngineEvent::PostRemoveLiveUser(SharedUserPtr liveUser)
{
	QMetaObject::invokeMethod(this, "OnRemoveLiveUser", Qt::AutoConnection,
				  Q_ARG(SharedUserPtr, liveUser));
}

void CoreEngineEvent::PostAddRtcUser(SharedUserPtr user)
{
	QMetaObject::invokeMethod(this, "OnAddRtcUser", Qt::AutoConnection,
				  Q_ARG(SharedUserPtr, user));
}

void CoreEngineEvent::PostRemoveRtcUser(SharedUserPtr user)
{
	QMetaObject::invokeMethod(this, "OnRemoveRtcUser", Qt::AutoConnection,
				  Q_ARG(SharedUserPtr, user));
}

void CoreEngineEvent::PostClearRtcUsers()
{
	QMetaObject::invokeMethod(this, "OnClearRtcUsers", Qt::AutoConnection);
}

void CoreEngineEvent::PostLocalConnectResponse()
{
	QMetaObject::invokeMethod(this, "OnLocalConnectResponse", Qt::AutoConnection);
}

void CoreEngineEvent::PostLocalConnectFailed()
{
	QMetaObject::invokeMethod(this, "OnLocalConnectFailed", Qt::AutoConnection);
}

void CoreEngineEvent::PostLocalInviteRequest()
{
	QMetaObject::invokeMethod(this, "OnLocalInviteRequest", Qt::AutoConnection);
}

void CoreEngineEvent::PostRemoteInviteAnswer(SharedUserPtr user, bool accept)
{
	QMetaObject::invokeMethod(this, "OnRemoteInviteAnswer", Qt::AutoConnection,
				  Q_ARG(SharedUserPtr, user), Q_ARG(bool, accept));
}

void CoreEngineEvent::PostConnectStatusChanged(SharedUserPtr liveUser, int status)
{
	QMetaObject::invokeMethod(this, "OnConnectStatusChanged", Qt::AutoConnection,
				  Q_ARG(SharedUserPtr, liveUser), Q_ARG(int, status));
}

void CoreEngineEvent::PostNicknameChanged(SharedUserPtr liveUser, const std::string &nickName)
{
	QMetaObject::invokeMethod(this, "OnNicknameChanged", Qt::AutoConnection,
				  Q_ARG(SharedUserPtr, liveUser),
				  Q_ARG(QString, QString::fromStdString(nickName)));
}

void CoreEngineEvent::PostUserActive(SharedUserPtr liveUser, const std::string &event)
{
	QMetaObject::invokeMethod(this, "OnUserActive", Qt::AutoConnection,
				  Q_ARG(SharedUserPtr, liveUser),
				  Q_ARG(QString, QString::fromStdString(event)));
}

void CoreEngineEvent::PostForbitSpeak(SharedUserPtr liveUser, bool forbit)
{
	QMetaObject::invokeMethod(this, "OnForbitSpeak", Qt::AutoConnection,
				  Q_ARG(SharedUserPtr, liveUser), Q_ARG(bool, forbit));
}

void CoreEngineEvent::PostLocalRtcRole(int role)
{
	QMetaObject::invokeMethod(this, "OnLocalRtcRole", Qt::AutoConnection, Q_ARG(int, role));
}

void CoreEngineEvent::PostLocalMasterAccess(int level)
{
	QMetaObject::invokeMethod(this, "OnLocalMasterAccess", Qt::AutoConnection,
				  Q_ARG(int, level));
}

void CoreEngineEvent::PostLocalDrawAccess(int level)
{
	QMetaObject::invokeMethod(this, "OnLocalDrawAccess", Qt::AutoConnection, Q_ARG(int, level));
}

void CoreEngineEvent::PostRemoteMasterAccess(SharedUserPtr liveUser, int level)
{
	QMetaObject::invokeMethod(this, "OnRemoteMasterAccess", Qt::AutoConnection,
				  Q_ARG(SharedUserPtr, liveUser), Q_ARG(int, level));
}

void CoreEngineEvent::PostRemoteDrawAccess(SharedUserPtr liveUser, int level)
{
	QMetaObject::invokeMethod(this, "OnRemoteDrawAccess", Qt::AutoConnection,
				  Q_ARG(SharedUserPtr, liveUser), Q_ARG(int, level));
}

void CoreEngineEvent::PostSwitchDocPage(int page)
{
	QMetaObject::invokeMethod(this, "OnSwitchDocPage", Qt::AutoConnection, Q_ARG(int, page));
}

void CoreEngineEvent::PostRoomExit(int code)
{
	QMetaObject::invokeMethod(this, "OnRoomExit", Qt::AutoConnection, Q_ARG(int, code));
}

void CoreEngineEvent::PostUpdateListComplete(int code, const std::string &content)
{
	QMetaObject::invokeMethod(this, "OnUpdateListComplete", Qt::AutoConnection,
				  Q_ARG(int, code),
				  Q_ARG(QString, QString::fromStdString(content)));
}

void CoreEngineEvent::PostAddDocument(const std::string &fileName, const std::string &fileId,
				      const std::string &docType, bool waitConvert)
{
	QMetaObject::invokeMethod(this, "OnAddDocument", Qt::AutoConnection,
				  Q_ARG(QString, QString::fromStdString(fileName)),
				  Q_ARG(QString, QString::fromStdString(fileId)),
				  Q_ARG(QString, QString::fromStdString(docType)),
				  Q_ARG(bool, waitConvert));
}

void CoreEngineEvent::PostRemoveDocument(const std::string &fileId)
{
	QMetaObject::invokeMethod(this, "OnRemoveDocument", Qt::AutoConnection,
				  Q_ARG(QString, QString::fromStdString(fileId)));
}

void CoreEngineEvent::PostUploadProcess(const std::string &fileId, qint64 transferred, qint64 total)
{
	QMetaObject::invokeMethod(this, "OnUploadProcess", Qt::AutoConnection,
				  Q_ARG(QString, QString::fromStdString(fileId)),
				  Q_ARG(qint64, transferred), Q_ARG(qint64, total));
}

void CoreEngineEvent::PostUploadComplete(const std::string &fileId, int code,
					 const std::string &content)
{
	QMetaObject::invokeMethod(this, "OnUploadComplete", Qt::AutoConnection,
				  Q_ARG(QString, QString::fromStdString(fileId)), Q_ARG(int, code),
				  Q_ARG(QString, QString::fromStdString(content)));
}

void CoreEngineEvent::PostTranfromComplete(const std::string &fileId, int code,
					   const std::string &content)
{
	QMetaObject::invokeMethod(this, "OnTranfromComplete", Qt::AutoConnection,
				  Q_ARG(QString, QString::fromStdString(fileId)), Q_ARG(int, code),
				  Q_ARG(QString, QString::fromStdString(content)));
}

void CoreEngineEvent::PostDownloadProcess(const std::string &fileId, int index, int total)
{
	QMetaObject::invokeMethod(this, "OnDownloadProcess", Qt::AutoConnection,
				  Q_ARG(QString, QString::fromStdString(fileId)), Q_ARG(int, index),
				  Q_ARG(int, total));
}

void CoreEngineEvent::PostLoadDocument(const std::string &content)
{
	QMetaObject::invokeMethod(this, "OnLoadDocument", Qt::AutoConnection,
				  Q_ARG(QString, QString::fromStdString(content)));
}

void CoreEngineEvent::PostRecvDocSockMsg(const std::string &content)
{
	QMetaObject::invokeMethod(this, "OnRecvDocSockMsg", Qt::AutoConnection,
				  Q_ARG(QString, QString::fromStdString(content)));
}

void CoreEngineEvent::PostOpenRoomConnect(bool open)
{
	QMetaObject::invokeMethod(this, "OnOpenRoomConnect", Qt::AutoConnection, Q_ARG(bool, open));
}

void CoreEngineEvent::PostAVConnectMode(int mode)
{
	QMetaObject::invokeMethod(this, "OnAVConnectMode", Qt::AutoConnection, Q_ARG(int, mode));
}

void CoreEngineEvent::PostSearchUser()
{
	QMetaObject::invokeMethod(this, "OnSearchUser", Qt::AutoConnection);
}
