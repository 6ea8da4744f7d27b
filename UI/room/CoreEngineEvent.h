#pragma once

#include <QGenericArgument>
#include <QObject>

#include <string>

#include <enginekit/IEngineEventHandler.h>
#include <enginekit/LiveEngineUser.h>

// The hub's engine-facing base and its posting side. Each Post operation hands one named
// event to the hub's slot of that name: on the GUI thread the fan-out has ended when it
// returns; on any other thread it queues the event to the GUI thread and returns at once.
// Posting may happen from any thread. Texts are taken as UTF-8.
class CoreEngineEvent : public QObject, public IEngineEventHandler
{
	Q_OBJECT

public:
	void PostLoginResult(int code, const std::string &message);
	void PostEngineMainView(const std::string &rtcUid);
	void PostRoomCenterView(int status);
	void PostRemoteAudioVolume(SharedUserPtr rtcUser, unsigned int volume);
	void PostRemoteMuteAudio(SharedUserPtr rtcUser, bool muted);
	void PostRemoteMuteVideo(SharedUserPtr rtcUser, bool muted);
	void PostLocalMuteVideo(bool muted);
	void PostLocalMuteAudio(bool muted);
	void PostPlaybackMuted(bool muted);
	void PostRTCNeworkQuality(int quality);
	void PostRTCConnectStatus(int status);
	void PostOutputModeChanged(int mode);
	void PostClientLogin();
	void PostClientFailed(const std::string &message);
	void PostClientDisconnect(const std::string &message);
	void PostJoinRequest(SharedUserPtr user);
	void PostJoinLeave(SharedUserPtr user);
	void PostRoomStart(bool success, qint64 startTime);
	void PostRoomStop(int code);
	void PostAddLiveUser(SharedUserPtr liveUser);
	void PostRemoveLiveUser(SharedUserPtr liveUser);
	void PostAddRtcUser(SharedUserPtr user);
	void PostRemoveRtcUser(SharedUserPtr user);
	void PostClearRtcUsers();
	void PostLocalConnectResponse();
	void PostLocalConnectFailed();
	void PostLocalInviteRequest();
	void PostRemoteInviteAnswer(SharedUserPtr user, bool accept);
	void PostConnectStatusChanged(SharedUserPtr liveUser, int status);
	void PostNicknameChanged(SharedUserPtr liveUser, const std::string &nickName);
	void PostUserActive(SharedUserPtr liveUser, const std::string &event);
	void PostForbitSpeak(SharedUserPtr liveUser, bool forbit);
	void PostLocalRtcRole(int role);
	void PostLocalMasterAccess(int level);
	void PostLocalDrawAccess(int level);
	void PostRemoteMasterAccess(SharedUserPtr liveUser, int level);
	void PostRemoteDrawAccess(SharedUserPtr liveUser, int level);
	void PostSwitchDocPage(int page);
	void PostRoomExit(int code);
	void PostUpdateListComplete(int code, const std::string &content);
	void PostAddDocument(const std::string &fileName, const std::string &fileId,
			     const std::string &docType, bool waitConvert);
	void PostRemoveDocument(const std::string &fileId);
	void PostUploadProcess(const std::string &fileId, qint64 transferred, qint64 total);
	void PostUploadComplete(const std::string &fileId, int code, const std::string &content);
	void PostTranfromComplete(const std::string &fileId, int code, const std::string &content);
	void PostDownloadProcess(const std::string &fileId, int index, int total);
	void PostLoadDocument(const std::string &content);
	void PostRecvDocSockMsg(const std::string &content);
	void PostOpenRoomConnect(bool open);
	void PostAVConnectMode(int mode);
	void PostSearchUser();

protected:
	CoreEngineEvent();
	~CoreEngineEvent() override;

	// Any thread: hands the event to the hub's fan-out of that name.
	virtual void Raise(const char *event, QGenericArgument a0 = QGenericArgument(),
			   QGenericArgument a1 = QGenericArgument(),
			   QGenericArgument a2 = QGenericArgument(),
			   QGenericArgument a3 = QGenericArgument()) = 0;
};
