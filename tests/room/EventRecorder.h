#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <functional>

#include "EngineMetaTypes.h"

class EngineEventObserve;
class QThread;

// A receiver that declares the slot of every catalogue event and records each call: the
// event, its arguments as tagged texts ("i:3", "s:text", "user:…", "source:name"), the
// argument values themselves (so handles and participant records stay held until clear)
// and the thread the slot ran on.
class EventRecorder : public QObject
{
	Q_OBJECT

public:
	struct Call {
		QByteArray event;
		QStringList args;
		QVariantList values;
		QThread *thread;
	};

	explicit EventRecorder(QObject *parent = nullptr);

	// The 70 event names in catalogue order.
	static const QList<QByteArray> &CatalogueNames();
	void SubscribeAll(EngineEventObserve *hub);

	const QVector<Call> &calls() const { return recorded; }
	QList<QByteArray> events() const;
	void clear() { recorded.clear(); }

	// Runs inside the slot, after the call was recorded.
	std::function<void(const Call &)> onCall;

	static QString Describe(int value);
	static QString Describe(uint value);
	static QString Describe(bool value);
	static QString Describe(double value);
	static QString Describe(qlonglong value);
	static QString Describe(const QString &value);
	static QString Describe(const SharedUserPtr &value);
	static QString Describe(const OBSSource &value);
	static QString Describe(const OBSScene &value);
	static QString Describe(const OBSSceneItem &value);

public slots:
	void OnLoginResult(int code, const QString &message);
	void OnAddSource(OBSSource source);
	void OnRemoveSource(OBSSource source);
	void OnActivateAudioSource(OBSSource source);
	void OnDeactivateAudioSource(OBSSource source);
	void OnAddSceneItem(OBSSceneItem item);
	void OnRemoveSceneItem(OBSSceneItem item);
	void OnSelectSceneItem(OBSScene scene, OBSSceneItem item, bool select);
	void OnSetCurrentScene(OBSSource scene);
	void OnStreamingStart();
	void OnStreamingStop(int code);
	void OnStreamStoping();
	void OnEngineMainView(const QString &rtcUid);
	void OnRoomCenterView(int status);
	void OnLocalAudioVolume(uint volume);
	void OnRemoteAudioVolume(const SharedUserPtr &rtcUser, uint volume);
	void OnRtcActiveSpeaker(const SharedUserPtr &rtcUser);
	void OnRemoteMuteAudio(const SharedUserPtr &rtcUser, bool muted);
	void OnRemoteMuteVideo(const SharedUserPtr &rtcUser, bool muted);
	void OnLocalMuteVideo(bool muted);
	void OnLocalMuteAudio(bool muted);
	void OnPlaybackMuted(bool muted);
	void OnRTCNeworkQuality(int quality);
	void OnRTCConnectStatus(int status);
	void OnCDNStreamStats(double bandWidth, double dropedFrames, bool IsHighResouce,
			      int Congestion);
	void OnRtmpConnectStatus(int status);
	void OnOutputModeChanged(int mode);
	void OnClientLogin();
	void OnClientFailed(const QString &message);
	void OnClientReconnect(const QString &message);
	void OnClientDisconnect(const QString &message);
	void OnMessage(const QString &message);
	void OnCustomMessage(const QString &message);
	void OnJoinRequest(const SharedUserPtr &user);
	void OnJoinLeave(const SharedUserPtr &user);
	void OnRoomStart(bool success, qlonglong startTime);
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
	void OnUploadProcess(const QString &fileId, qlonglong transferred, qlonglong total);
	void OnUploadComplete(const QString &fileId, int code, const QString &content);
	void OnTranfromComplete(const QString &fileId, int code, const QString &content);
	void OnDownloadProcess(const QString &fileId, int index, int total);
	void OnLoadDocument(const QString &content);
	void OnRecvDocSockMsg(const QString &content);
	void OnDrawDocView(const QString &content);
	void OnOpenRoomConnect(bool open);
	void OnAVConnectMode(int mode);
	void OnSearchUser();

private:
	template <typename... Args> void Record(const char *event, const Args &...args)
	{
		recorded.append(Call{event, QStringList{Describe(args)...},
				     QVariantList{QVariant::fromValue(args)...}, nullptr});
		Finish();
	}
	void Finish();

	QVector<Call> recorded;
};
