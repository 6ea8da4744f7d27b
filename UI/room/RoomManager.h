#pragma once

#include "InteractionsManager.h"
#include "RoomClient.h"
#include "RoomRequest.h"

#include <QObject>
#include <QPointer>

#include <enginekit/LiveCoreEngine.h>

#include <memory>

class QTimer;
class EngineEventObserve;
class DocumentFile;
class DocumentStore;
struct RoomHelpers;
struct json_t;

// The room client: one process-wide object on the GUI thread that holds what the program
// knows of the channel and talks to the service for the user; it reaches the widgets only
// through named events of the hub. Its helpers (RoomHelpers.h) do the work; it keeps the
// operations and slots by their names. Widgets include RoomClient.h instead.
class RoomManager : public QObject, public RoomClient
{
	Q_OBJECT

public:
	using request = RoomRequest;
	using AckFunction = RoomRequest::AckFunction;
	// Lifetime and the room start, GUI thread. GetInstance makes the room client on the
	// first call until it has been destroyed once; after DestroyInstance it is null (a
	// logged programming error) until CreateInstance, the owner's call, makes a new one.
	static RoomManager *GetInstance();
	static RoomManager *CreateInstance();
	static void DestroyInstance();
	void InitRoom(SceneOrderCallback sceneLoadCallback, void *sceneLoadParam) override;
	bool IsRoomStarted() const { return !usersTimer.isNull(); }

	EngineEventObserve *GetEventHandler() const;
	int32_t GetLiveScene() const override { return GetLoginData().liveSceneKind; }
	const LoginData &GetLoginData() const override;
	SharedUserPtr GetLocalUser() const override;
	int32_t GetLoginResult() const override;
	InteractionsManager *GetInteractionsManager() const override;
	DocumentStore *GetDocuments() const { return documents.get(); }
	std::string GetInteractionUrl(int moduleId) const override;
	std::string GetQuestionnaireUrl(const std::string &page) const override;
	std::string GetPptClientUrl() const override;
	static void OnSpeechResult(void *param, calldata_t *data); // engine's speech thread
	// Sign-in and the RTC credentials.
	void RequestTeacherLogin(std::string channel, std::string password,
				 std::string nickname) override;
	int SyncLogin(const std::string &channel, const std::string &password,
		      const std::string &nickname, std::string &message) override;
	int ParseLoginData(const std::string &text, std::string &message);
	void SetUserCommonFields(const SharedUserPtr &user, json_t *object);
	bool CancelPendingRequests() override;
	void RequestRtcToken(const char *slotName);
	void RequestRtcToken();
	bool ParseRtcToken(const std::string &text);
	void ApplyRtcConfig() override;
	static void OnRtcOutputCallback(void *context, calldata_t *data); // RTC output's thread
	// The run's log to the service; at the room client's end.
	void UploadLog();
	// Reads a log file below the program-data folder; freed with bfree; null when unreadable.
	static char *ReadLogFile(const char *folder, const char *name);
	// Room connection and outgoing queue. PushRequest: any thread, never waits; a request
	// the room never acknowledges is dropped after a bound and its unconfirmed function
	// called (RoomRequestQueue).
	void RequestSocketToken();
	void ConnectRoom(std::string token);
	void CloseClient();
	void StopSendThread();
	bool PushRequest(const std::string &name, const std::string &data, AckFunction ack,
			 RoomRequest::UnconfirmedFunction unconfirmed = {});
	static std::string FormatSocketLog(int code, const std::string &text);
	// Documents (RoomManagerDocuments.cpp): the store, from the room start on, and messages.
	void UploadDocument(std::string localPath, std::string fileId,
			    const char *docType) override;
	void RequestDocumentList(int32_t autoId, int32_t pageId, int32_t stepId) override;
	void RequestDeleteDoc(std::string fileId) override;
	void OpenLocalDocument(std::string fileId) override;
	void StopPageDownload(std::string fileId) override;
	// Interaction modules (RoomManagerInteractions.cpp): the list of the room's channel.
	void RequestModuleList();
	void RecvOpenDocuemt(json_t *data);
	std::shared_ptr<DocumentFile> FindDocument(std::string fileId) const;
	void ForEachDocument(const DocumentVisitor &callback) const override;
	void ClearDocuments();
	void SendSliceControl(const QString &pageMessage) override;
	void SendSliceOpen(int autoId, int pageId, int step) override;
	void SendSliceStart(int autoId, int pageId, int step) override;
	// The player page's address and messages (RoomManagerPlayer.cpp).
	std::string GetPptPlayerUrl() const override;
	std::string MakeChangeUserMessage() const override;
	std::string MakeAllowPaintMessage(bool allowed) const override;
	std::string MakeAllowSpeakerMessage(bool allowed) const override;
	std::string MakeChangePPTMessage(int autoId, int index, int step) const override;
	std::string MakeChangeSlideMessage(int index) const override;
	// A new reference to the slice-start object, which the room gets as "onSliceStart".
	json_t *MakeSliceStartObject(int autoId, int pageId, int step) const;
	std::string MakeSliceStartMessage(int autoId, int pageId, int step) const override;
	std::string MakeSetSessionIdMessage() const override;
	std::string MakeZoomPPTMessage(const std::string &type) const override;
	// Participants and the stage.
	SharedUserPtr ParseUser(const std::string &id, json_t *user);
	SharedUserPtr FindUser(const std::string &uniqueId) const override;
	void RemoveUser(const std::string &uniqueId);
	void GetUsers(std::vector<SharedUserPtr> &users, std::string &mainView) const override;
	const std::vector<std::string> &GetSearchHits() const override;
	int32_t GetRoomStatus() const override;
	bool IsConnectLimitReached() const override;
	bool IsManualMicTeacher() const override;
	void RequestConnectList();
	void SearchUser(const std::string &text) override;
	void ClearSearchMarks() override;
	// Stage requests and their answers.
	void RequestConnect(SharedUserPtr user, bool flag) override;
	void SendConnect(SharedUserPtr user, bool flag) override;
	void AnswerConnect(SharedUserPtr user, bool accept) override;
	void HangupConnect(SharedUserPtr user) override;
	void CloseConnect(SharedUserPtr user) override;
	void SwitchRtcClientRole(SharedUserPtr user, int voice);
	void UpdateMixLayout();
	// Access, mutes and room commands.
	void SendMainView(SharedUserPtr user) override;
	void CheckMainView(const std::string &rtcUid);
	void SetUserDrawAccess(SharedUserPtr user, bool on) override;
	void SetUserMasterAccess(SharedUserPtr user, bool on) override;
	void ApplyDrawAccess(SharedUserPtr user, bool on);
	void ApplyMasterAccess(SharedUserPtr user, bool on);
	void UpdateDrawAccess(SharedUserPtr user, bool on);
	void UpdateMasterAccess(SharedUserPtr user, bool on);
	void SetSpeakerUser(const std::string &uniqueId, bool on);
	void ForbitUser(SharedUserPtr user, bool forbid) override;
	void KickUser(SharedUserPtr user) override;
	void MuteUserAudio(SharedUserPtr user, bool mute) override;
	void MuteUserVideo(SharedUserPtr user, bool mute) override;
	void MuteUserAudio(bool mute) override;
	void MuteLocalPlayback(bool mute) override;
	void MuteLocalVideo(bool mute) override;
	void ResetLocalMutes();
	void MuteRoomVideoAudio(int mode, bool mute) override;
	// The unacknowledged form goes out at once, beside the queue.
	void SendOpenMicrophone(int type, bool open, bool acknowledged = true) override;
	bool SendVideoPptPosition(int status) override;
	void SendFinishClass();
	void FinishClass() override;
	void ResetAccess();
	void NotifyStreamEnd();
	// Going live (RoomLive.cpp).
	void StartLive() override;
	void StopLive() override;
	void NotifyStreamStart();
	uint64_t GetVideoFrameTimeMs() const;
	uint64_t GetElapsedTimeMs() const override;
	const std::string &GetMainViewUid() const override;
	int32_t GetLiveDuration() const override;
	int32_t GetConnectMediaType() const override;

public slots:
	void OnLoginResult(bool success, const QString &result);
	void OnUpdateRTCToken(bool success, const QString &result);
	void OnRTCTokenComplete(bool success, const QString &result);
	void OnStreamingStart();
	void OnStreamingStop(int code);
	void OnQueryStreamComplete(bool success, const QString &result);
	void OnNotifyStreamComplete(bool success, const QString &result);
	void OnRequestListComplete(bool success, const QString &result, int autoId, int pageId,
				   int stepId);
	void OnUpdateUsersStatus();
	// The module list as the request's worker parsed it, or the request's failure.
	void OnRequestInteractionsModuleListComplete(bool success,
						     std::shared_ptr<InteractionModuleList> modules,
						     const QString &problem);
	void OnSocketTokenComlete(bool success, const QString &result);
	void OnClientLogin();
	void OnClientFailed();
	void OnClientReconnecting();
	void OnClientReconnect(unsigned attempts, unsigned delay);
	void OnClientClose(int reason);
	void OnLoginSuccess(bool success1, const QString &userList, bool success2,
			    const QString &connectList);
	void OnCustomMessage(const QString &message);
	void OnUsersListComplete(bool success, const QString &result);
	void OnConnectListComplete(bool success, const QString &result);
	void OnSearchUserComplete(bool success, const QString &result);
	void OnRecoverUserInfo(bool success, const QString &result, const QString &findRtcUid);
	void OnJoinRequest(const QString &message);
	void OnJoinLeave(const QString &message);
	void OnJoinResponse(const QString &message);
	void OnJoinAnswer(const QString &message);
	void OnRtcUserJoin(const QString &rtcId);
	void OnRtcUserLeave(const QString &rtcId);
	void OnRtcMuteAudio(const QString &rtcId, bool muted);
	void OnRtcMuteVideo(const QString &rtcId, bool muted);
	void OnRtcAudioVolume(const QString &rtcId, unsigned int volume);
	void OnClearRtcUsers();
	void OnSetMainView(const QString &rtcUid);
	void OnSetDrawSuccess(const QString &uniqueId, bool draw);
	void OnSetMasterSuccess(const QString &uniqueId, bool master);
	void OnForbitUser(const QString &uniqueId, bool value);
	void OnKickUser(const QString &uniqueId);
	void OnResetAccessComplete(bool success, const QString &result);
	void OnQueryDocStatusComplete(bool success, const QString &result);
	void OnMessage(const QString &message);
	void OnMuteUserMedia(const QString &message);
	void OnSwicthView(const QString &message);
	void OnSwitchPage(const QString &message);

private:
	explicit RoomManager(EngineEventObserve *hub);
	~RoomManager() override;

	// The helpers (RoomHelpers.h), for the room layer and its tests.
	friend RoomHelpers &Helpers(const RoomManager &room);
	std::unique_ptr<RoomHelpers> helpers;
	std::unique_ptr<DocumentStore> documents;
	std::unique_ptr<InteractionsManager> interactionsManager;
	QPointer<QTimer> usersTimer;
};
