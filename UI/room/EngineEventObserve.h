#pragma once

#include <QGenericArgument>

#include <string>

#include "CoreEngineEvent.h"
#include "EngineMetaTypes.h"
#include "EventSubscriberTable.h"

// The process-wide event hub. Widgets subscribe by event name; every event reaches the
// subscribers of its name, in subscription order, through their slot of the same name.
// Receivers on the fan-out's thread are called directly, others get a queued call;
// "OnAddDocument" and "OnRoomExit" are always queued. Instance, Release, Subscribe and
// Unsubscribe are for the GUI thread, where the hub lives. Events posted or raised by the
// engine on another thread are queued to the hub and fanned out on the GUI thread, so no
// receiver code runs on the raising thread and no receiver is touched there.
class EngineEventObserve : public CoreEngineEvent
{
	Q_OBJECT

public:
	static EngineEventObserve *Instance();
	static void Release();

	void Subscribe(const std::string &name, QObject *receiver);
	void Unsubscribe(const std::string &name, QObject *receiver);

private:
	EngineEventObserve();
	~EngineEventObserve() override;

	// Engine threads: queues the named slot of the hub to the hub's thread and returns
	// true; on the hub's thread returns false and does nothing.
	bool QueueToHubThread(const char *event, QGenericArgument a0 = QGenericArgument(),
			      QGenericArgument a1 = QGenericArgument(),
			      QGenericArgument a2 = QGenericArgument(),
			      QGenericArgument a3 = QGenericArgument());
	// Posting: on the hub's thread the fan-out runs at once, elsewhere it is queued.
	void Raise(const char *event, QGenericArgument a0, QGenericArgument a1, QGenericArgument a2,
		   QGenericArgument a3) override;
	// The hub's thread: the fan-out of one event to its receivers.
	void Deliver(const char *event, QGenericArgument a0 = QGenericArgument(),
		     QGenericArgument a1 = QGenericArgument(),
		     QGenericArgument a2 = QGenericArgument(),
		     QGenericArgument a3 = QGenericArgument());

	EventSubscriberTable table;
	// Fan-outs running on the hub's thread; a release during one defers the deletion.
	int deliveryDepth = 0;

private slots:
	void OnLoginResult(int code, const QString &message);
	void OnAddSource(OBSSource source) override;
	void OnRemoveSource(OBSSource source) override;
	void OnActivateAudioSource(OBSSource source) override;
	void OnDeactivateAudioSource(OBSSource source) override;
	void OnAddSceneItem(OBSSceneItem item) override;
	void OnRemoveSceneItem(OBSSceneItem item) override;
	void OnSelectSceneItem(OBSScene scene, OBSSceneItem item, bool select) override;
	void OnSetCurrentScene(OBSSource scene) override;
	void OnStreamingStart() override;
	void OnStreamingStop(int code) override;
	void OnStreamStoping() override;
	void OnEngineMainView(const QString &rtcUid);
	void OnRoomCenterView(int status);
	void OnLocalAudioVolume(unsigned int volume);
	void OnRemoteAudioVolume(const SharedUserPtr &rtcUser, unsigned int volume);
	void OnRtcActiveSpeaker(const SharedUserPtr &rtcUser);
	void OnRemoteMuteAudio(const SharedUserPtr &rtcUser, bool muted);
	void OnRemoteMuteVideo(const SharedUserPtr &rtcUser, bool muted);
	void OnLocalMuteVideo(bool muted);
	void OnLocalMuteAudio(bool muted);
	void OnPlaybackMuted(bool muted);
	void OnRTCNeworkQuality(int quality);
	void OnRTCConnectStatus(int status);
	void OnCDNStreamStats(double bandWidth, double dropedFrames, bool IsHighResouce,
			      int Congestion) override;
	void OnRtmpConnectStatus(int status) override;
	void OnOutputModeChanged(int mode);
	void OnClientLogin();
	void OnClientFailed(const QString &message);
	void OnClientReconnect(const QString &message);
	void OnClientDisconnect(const QString &message);
	void OnMessage(const QString &message);
	void OnCustomMessage(const QString &message);
	void OnJoinRequest(const SharedUserPtr &user);
	void OnJoinLeave(const SharedUserPtr &user);
	void OnRoomStart(bool success, qint64 startTime);
	void OnRoomStop(int code);
	void OnAddLiveUser(const SharedUserPtr &liveUser);
	void OnRemoveLiveUser(const SharedUserPtr &liveUser);
	void OnAddRtcUser(const SharedUserPtr &user);
	void OnRemoveRtcUser(const SharedUserPtr &user);
	void OnClearRtcUsers();
	void OnLocalConnectResponse();
	void OnLocalConnectFailed();
	void OnLocalInviteRequest();
	void OnRemoteInviteAnswer(const SharedUserPtr &user, bool accept);
	void OnConnectStatusChanged(const SharedUserPtr &liveUser, int status);
	void OnNicknameChanged(const SharedUserPtr &liveUser, const QString &nickName);
	void OnUserActive(const SharedUserPtr &liveUser, const QString &event);
	void OnForbitSpeak(const SharedUserPtr &liveUser, bool forbit);
	void OnLocalRtcRole(int role);
	void OnLocalMasterAccess(int level);
	void OnLocalDrawAccess(int level);
	void OnRemoteMasterAccess(const SharedUserPtr &liveUser, int level);
	void OnRemoteDrawAccess(const SharedUserPtr &liveUser, int level);
	void OnSwitchDocPage(int page);
	void OnRoomExit(int code);
	void OnUpdateListComplete(int code, const QString &content);
	void OnAddDocument(const QString &fileName, const QString &fileId, const QString &docType,
			   bool waitConvert);
	void OnRemoveDocument(const QString &fileId);
	void OnUploadProcess(const QString &fileId, qint64 transferred, qint64 total);
	void OnUploadComplete(const QString &fileId, int code, const QString &content);
	void OnTranfromComplete(const QString &fileId, int code, const QString &content);
	void OnDownloadProcess(const QString &fileId, int index, int total);
	void OnLoadDocument(const QString &content);
	void OnRecvDocSockMsg(const QString &content);
	void OnDrawDocView(const QString &content);
	void OnOpenRoomConnect(bool open);
	void OnAVConnectMode(int mode);
	void OnSearchUser();
};
