#pragma once

#include "LoginData.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <enginekit/LiveCoreEngine.h>
#include <enginekit/LiveEngineUser.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class QTimer;
class EngineEventObserve;
class InteractionsManager;
struct DocumentList;
namespace sio
{
class client;
}
struct json_t;

// The room client: one process-wide object on the GUI thread that holds what the program
// knows of the channel it signed in to and talks to the service for the user. It reaches
// the widgets only through named events of the hub. HTTP completions, the RTC output
// callback and the speech callback run on other threads and only queue calls to its slots.
class RoomManager : public QObject
{
	Q_OBJECT

public:
	using UserMap = std::unordered_map<std::string, SharedUserPtr>;

	// GUI thread only.
	static RoomManager *GetInstance();
	static void DestroyInstance();

	// The room start, once the engine runs.
	void InitRoom(SceneOrderCallback sceneLoadCallback, void *sceneLoadParam);

	EngineEventObserve *GetEventHandler() const { return eventHandler; }
	int32_t GetLiveScene() const { return loginData.liveSceneKind; }
	const LoginData &GetLoginData() const { return loginData; }
	SharedUserPtr GetLocalUser() const { return localUser; }
	int32_t GetLoginResult() const { return loginResult; }
	const UserMap &GetRoomUsers() const { return roomUsers; }
	const UserMap &GetRtcUsers() const { return rtcUsers; }
	InteractionsManager *GetInteractionsManager() const { return interactionsManager; }
	DocumentList *GetDocuments() const { return documents; }
	bool IsRoomStarted() const { return !usersTimer.isNull(); }

	// Teacher web pages.
	std::string GetInteractionUrl(int index) const;
	std::string GetQuestionnaireUrl(const std::string &page) const;
	std::string GetPptClientUrl() const;

	// Sign-in. Result codes: 0 signed in, 2 transport failure or update required, 3 reply
	// not JSON, 4 refused by the service (message = its text), 5 RTC credentials unreadable.
	void RequestTeacherLogin(std::string channel, std::string password, std::string nickname);
	int SyncLogin(const std::string &channel, const std::string &password,
		      const std::string &nickname, std::string &message);
	int ParseLoginData(const std::string &text, std::string &message);
	void SetUserCommonFields(const SharedUserPtr &user, json_t *object);

	// RTC credentials and the output configuration.
	void RequestRtcToken(const char *slotName);
	void RequestRtcToken();
	bool ParseRtcToken(const std::string &text);
	void ApplyRtcConfig();
	// On the RTC output's thread.
	static void OnRtcOutputCallback(void *context, calldata_t *data);

	// Local media.
	void MuteUserAudio(bool mute);
	void MuteLocalPlayback(bool mute);
	void MuteLocalVideo(bool mute);
	void ResetLocalMutes();

	// Documents.
	void RequestDocumentList(int32_t autoId, int32_t pageId, int32_t stepId);
	void ClearDocuments(DocumentList *list);
	void RecvOpenDocuemt(json_t *data);

	// Room connection.
	void RequestSocketToken();
	void StopSendThread();
	void UploadLog();

	// Participants (user lists), GUI thread.
	SharedUserPtr ParseUser(const std::string &id, json_t *user);
	SharedUserPtr FindUser(const std::string &uniqueId) const;
	void RemoveUser(const std::string &uniqueId);
	void GetUsers(std::vector<SharedUserPtr> &users, std::string &mainView) const;
	bool IsConnectLimitReached() const;
	bool HasPendingConnect() const { return IsConnectLimitReached(); }
	bool IsManualMicTeacher() const;
	void RequestConnectList();
	void SearchUser(const std::string &text);
	void ClearSearchMarks();
	void MarkSearchUser() { ClearSearchMarks(); }
	int32_t GetRoomStatus() const { return onlineUserCount; }
	const UserMap &GetWaitingUsers() const { return waitingUsers; }
	const UserMap &GetPendingRtcUsers() const { return pendingRtcUsers; }
	const std::vector<std::string> &GetSearchHits() const { return searchHits; }

	// Stage connection, GUI thread.
	void RequestConnect(SharedUserPtr user, bool flag);
	void SendConnect(SharedUserPtr user, bool flag);
	void AnswerConnect(SharedUserPtr user, bool accept);
	void HangupConnect(SharedUserPtr user);
	void CloseConnect(SharedUserPtr user);
	void SwitchRtcClientRole(SharedUserPtr user, int voice);
	void UpdateMixLayout();

	// Access, mute and room commands, GUI thread.
	void SendMainView(SharedUserPtr user);
	void CheckMainView(const std::string &rtcUid);
	void SetUserDrawAccess(SharedUserPtr user, bool on);
	void SetUserMasterAccess(SharedUserPtr user, bool on);
	void ApplyDrawAccess(SharedUserPtr user, bool on);
	void ApplyMasterAccess(SharedUserPtr user, bool on);
	void UpdateDrawAccess(SharedUserPtr user, bool on);
	void UpdateMasterAccess(SharedUserPtr user, bool on);
	void SetSpeakerUser(const std::string &uniqueId, bool on);
	void ForbitUser(SharedUserPtr user, bool forbid);
	void KickUser(SharedUserPtr user);
	void MuteUserAudio(SharedUserPtr user, bool mute);
	void MuteUserVideo(SharedUserPtr user, bool mute);
	void MuteRoomVideoAudio(int mode, bool mute);
	// The unacknowledged form goes out at once, beside the queue.
	void SendOpenMicrophone(int type, bool open, bool acknowledged = true);
	void SendVideoPptPosition(int status);
	void SendFinishClass();
	void FinishClass();
	void ResetAccess();
	void NotifyStreamEnd();
	const std::string &GetMainViewUid() const { return mainViewUid; }
	const std::string &GetSpeakerUserId() const { return speakerUserId; }
	const std::string &GetSessionId() const { return sessionId; }
	int32_t GetLiveDuration() const { return liveDuration; }

	// On the engine's speech-filter thread.
	static void OnSpeechResult(void *param, calldata_t *data);

	// Ticks of the status timer since the program started.
	static int32_t GetUpdateTick();

public slots:
	void OnLoginResult(bool success, const QString &result);
	void OnUpdateRTCToken(bool success, const QString &result);
	void OnRTCTokenComplete(bool success, const QString &result);
	void OnStreamingStart();
	void OnStreamingStop(int code);
	void OnQueryStreamComplete(bool success, const QString &result);
	void OnRequestListComplete(bool success, const QString &result, int autoId, int pageId,
				   int stepId);
	void OnUsersListComplete(bool success, const QString &result);
	void OnUpdateUsersStatus();
	void OnRtcUserJoin(const QString &rtcId);
	void OnRtcUserLeave(const QString &rtcId);
	void OnRtcMuteAudio(const QString &rtcId, bool muted);
	void OnRtcMuteVideo(const QString &rtcId, bool muted);
	void OnRtcAudioVolume(const QString &rtcId, unsigned int volume);
	void OnClearRtcUsers();
	void OnSocketTokenComlete(bool success, const QString &result);
	void OnRequestInteractionsModuleListComplete(bool success, const QString &result);

	// Participants.
	void OnConnectListComplete(bool success, const QString &result);
	void OnSearchUserComplete(bool success, const QString &result);
	void OnRecoverUserInfo(bool success, const QString &result, const QString &findRtcUid);
	// Stage messages.
	void OnJoinRequest(const QString &message);
	void OnJoinLeave(const QString &message);
	void OnJoinResponse(const QString &message);
	void OnJoinAnswer(const QString &message);
	// Acknowledgements and replies of the room commands.
	void OnSetMainView(const QString &rtcUid);
	void OnSetDrawSuccess(const QString &uniqueId, bool draw);
	void OnSetMasterSuccess(const QString &uniqueId, bool master);
	void OnForbitUser(const QString &uniqueId, bool value);
	void OnKickUser(const QString &uniqueId);
	void OnResetAccessComplete(bool success, const QString &result);
	void OnQueryDocStatusComplete(bool success, const QString &result);
	// Inbound room messages.
	void OnMessage(const QString &message);
	void OnMuteUserMedia(const QString &message);
	void OnSwicthView(const QString &message);
	void OnSwitchPage(const QString &message);

private:
	RoomManager();
	~RoomManager() override;

	std::string MakeRtcTokenUrl() const;
	void RemoveAllTasks();
	void SendLoop();
	std::string TeacherPageQuery(int64_t ts) const;

	// Participants and stage helpers.
	SharedUserPtr MakeJoinListUser(json_t *element, const std::string &key,
				       const std::string &userId);
	void ApplyJoinListRights(SharedUserPtr user, json_t *element, json_t *rights,
				 const std::string &key, bool withVoice);
	// Removes the record's wait-list entry under its current RTC id, if it is its own.
	void DropWaitingEntry(const SharedUserPtr &record);
	void RekeyUser(SharedUserPtr user, const std::string &key);
	void DropDisplacedUser(const std::string &key);
	void ApplyAccess(SharedUserPtr user, bool on, bool master, bool always);
	void ApplyPermission(json_t *root);
	void ApplyRaiseHand(SharedUserPtr user, const std::string &rtcId, uint32_t value);
	void EmitNow(const std::string &name, const std::string &data);
	friend class RoomTestAccess;

	std::thread *sendThread = nullptr;
	std::atomic<bool> sending{false};
	EngineEventObserve *eventHandler = nullptr;
	LoginData loginData;
	SharedUserPtr localUser;
	uint32_t loginTask = 0;
	int32_t loginResult = 0;
	// A forced removal still lets the completion queue its slot call. The sign-in's
	// results that were due when CancelPendingRequests removed their requests are
	// counted here and dropped by the slots: a removed request delivers no result.
	bool loginResultDue = false;
	bool rtcSignInResultDue = false;
	int droppedLoginResults = 0;
	int droppedRtcSignInResults = 0;
	uint32_t notifyStreamTask = 0;
	uint32_t liveStatusEndTask = 0;
	uint32_t socketTokenTask = 0;
	uint32_t rtcTokenTask = 0;
	uint32_t streamQueryTask = 0;
	uint32_t docStatusTask = 0;
	std::string sessionId;
	DocumentList *documents = nullptr;
	int32_t onlineUserCount = 0;
	std::string mainViewUid;
	std::string speakerUserId;
	QPointer<QTimer> usersTimer;
	uint32_t usersListTask = 0;
	uint32_t searchTask = 0;
	uint32_t connectListTask = 0;
	uint32_t resetAccessTask = 0;
	int32_t connectMediaType = 1;
	int32_t liveDuration = 0;
	UserMap roomUsers;
	UserMap waitingUsers;
	UserMap rtcUsers;
	UserMap pendingRtcUsers;
	std::vector<std::string> searchHits;
	std::atomic<bool> connected{false};
	std::mutex queueMutex;
	std::mutex ackMutex;
	std::condition_variable ackSignal;
	bool stopped = false;
	InteractionsManager *interactionsManager = nullptr;

	// --- Room connection (RoomManagerConnection.cpp, RoomManagerRoomLogin.cpp) and the
	// outgoing queue (RoomManagerQueue.cpp, RoomRequestAcks.cpp) ---
public:
	using AckFunction = std::function<void(const std::string &)>;
	struct request {
		std::string name;
		std::string data;
		AckFunction ack;
	};

	// Any thread; never waits for the network.
	bool PushRequest(const std::string &name, const std::string &data, AckFunction ack);
	void ConnectRoom(std::string token);
	void CloseClient();
	bool CancelPendingRequests();
	static std::string FormatSocketLog(int code, const std::string &text);
	int32_t GetConnectMediaType() const { return connectMediaType; }

public slots:
	void OnClientLogin();
	void OnClientFailed();
	void OnClientReconnecting();
	void OnClientReconnect(unsigned attempts, unsigned delay);
	void OnClientClose(int reason);
	void OnLoginSuccess(bool success1, const QString &userList, bool success2,
			    const QString &connectList);
	void OnCustomMessage(const QString &message);

private:
	void SetClientListeners();
	void BindRoomEvents();
	// Runs fn on the GUI thread unless the client it came from has been replaced.
	void PostForClient(uint64_t generation, std::function<void()> fn);
	void OnClientNamespaceClose();
	// A connect attempt failed in a way waiting does not mend (a certificate that does not
	// verify, a refused namespace or token): the host hears of it once per outage.
	void ReportConnectFailure(const std::string &why);
	void ScheduleTokenRetry();
	void RequestLoginLists();
	static void OnLoginListDone(bool ok, std::string text, void *user);
	void OnLoginListReply(uint64_t round, int which, bool ok, const QString &text);
	void CancelLoginLists();
	void AbandonLoginLists();
	void SendNextRequest();
	bool EmitRequest(const std::shared_ptr<request> &req, uint64_t emission);
	void OnRequestAck(const std::shared_ptr<request> &req, uint64_t emission,
			  const std::string &text);

	struct SocketClientDeleter {
		void operator()(sio::client *client) const;
	};
	// Written on the GUI thread under clientMutex, which the sender holds while it emits.
	std::unique_ptr<sio::client, SocketClientDeleter> socketClient;
	std::mutex clientMutex;
	uint64_t clientGeneration = 0;
	// Replaced clients close on threads of their own, joined at the latest by the stop.
	struct ClientCloser {
		std::thread thread;
		std::shared_ptr<std::atomic<bool>> done;
	};
	std::vector<ClientCloser> clientClosers;
	void JoinClientClosers(bool all);
	bool failureReported = false;
	// Token retries since the last login; a retry is dropped when its generation is stale.
	int tokenRetries = 0;
	uint64_t tokenRetryGeneration = 0;
	// Reconnect back-off of the socket; 0 keeps the socket library's own.
	unsigned reconnectDelay = 0;
	unsigned reconnectDelayMax = 0;
	uint32_t loginUsersTask = 0;
	uint32_t loginConnectTask = 0;
	std::vector<uint32_t> staleLoginTasks;
	uint64_t loginListRound = 0;
	int loginListsPending = 0;
	bool loginUsersOk = false;
	bool loginConnectOk = false;
	QString loginUsersText;
	QString loginConnectText;

	// Under queueMutex: the queue and the emission in flight.
	std::deque<std::shared_ptr<request>> requestQueue;
	std::shared_ptr<request> inFlight;
	uint64_t inFlightEmission = 0;
	uint64_t lastEmission = 0;
	// Under ackMutex: the last emission whose acknowledgement arrived.
	uint64_t ackedEmission = 0;
	// Counts the current client's opens and drops, on its network thread; replaced with
	// the client, under clientMutex. An emission made before one of them and acknowledged
	// after it was held back by the socket and went out on a new connection ahead of that
	// connection's login: its acknowledgement completes nothing.
	std::shared_ptr<std::atomic<uint64_t>> connectionEpoch;

	friend class RoomManagerProbe;
};
