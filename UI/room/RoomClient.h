#pragma once

#include "LoginData.h"

#include <QString>

#include <enginekit/LiveEngineUser.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class InteractionsManager;
struct obs_data_array;
typedef struct obs_data_array obs_data_array_t;
// The engine's call with the saved scene order while the scenes load (LiveCoreEngine.h).
typedef void (*SceneOrderCallback)(obs_data_array_t *order, void *param);

// What widgets and dialogs call on the room client, by the names they know. They include
// this header, not RoomManager.h, so the room client's internals can change without
// rebuilding them. Every call is made on the GUI thread; what the room then does reaches
// the widgets as named events of the hub.
class RoomClient
{
public:
	// The process-wide room client, created on first use; null once it has been released
	// at shutdown (callers check).
	static RoomClient *Instance();
	// What widgets read most, answered also without a room client: the live scene
	// (LiveSceneAlone), the local user (null) and the login data (empty).
	static int32_t LiveScene();
	static SharedUserPtr LocalUser();
	static const LoginData &Login();

	// Sign-in (the sign-in dialog). Result codes: 0 signed in, 2 transport failure or
	// update required, 3 reply not JSON, 4 refused by the service (message = its text),
	// 5 RTC credentials unreadable.
	virtual void RequestTeacherLogin(std::string channel, std::string password,
					 std::string nickname) = 0;
	virtual int SyncLogin(const std::string &channel, const std::string &password,
			      const std::string &nickname, std::string &message) = 0;
	virtual bool CancelPendingRequests() = 0;
	virtual int32_t GetLoginResult() const = 0;
	virtual const LoginData &GetLoginData() const = 0;
	virtual int32_t GetLiveScene() const = 0;
	virtual SharedUserPtr GetLocalUser() const = 0;

	// The room's start, once the engine stands: sources, RTC configuration, the connection.
	virtual void InitRoom(SceneOrderCallback sceneLoadCallback, void *sceneLoadParam) = 0;
	// The RTC output's configuration for the engine's current output mode.
	virtual void ApplyRtcConfig() = 0;

	// Participants.
	virtual void GetUsers(std::vector<SharedUserPtr> &users, std::string &mainView) const = 0;
	virtual SharedUserPtr FindUser(const std::string &uniqueId) const = 0;
	virtual int32_t GetRoomStatus() const = 0;
	virtual bool IsConnectLimitReached() const = 0;
	bool HasPendingConnect() const { return IsConnectLimitReached(); }
	virtual bool IsManualMicTeacher() const = 0;
	virtual void SearchUser(const std::string &text) = 0;
	virtual void ClearSearchMarks() = 0;
	void MarkSearchUser() { ClearSearchMarks(); }
	virtual const std::vector<std::string> &GetSearchHits() const = 0;

	// The stage.
	virtual void RequestConnect(SharedUserPtr user, bool flag) = 0;
	virtual void SendConnect(SharedUserPtr user, bool flag) = 0;
	virtual void AnswerConnect(SharedUserPtr user, bool accept) = 0;
	virtual void HangupConnect(SharedUserPtr user) = 0;
	virtual void CloseConnect(SharedUserPtr user) = 0;

	// Rights, mutes and commands to the room.
	virtual void SendMainView(SharedUserPtr user) = 0;
	virtual void SetUserDrawAccess(SharedUserPtr user, bool on) = 0;
	virtual void SetUserMasterAccess(SharedUserPtr user, bool on) = 0;
	virtual void ForbitUser(SharedUserPtr user, bool forbid) = 0;
	virtual void KickUser(SharedUserPtr user) = 0;
	virtual void MuteUserAudio(SharedUserPtr user, bool mute) = 0;
	virtual void MuteUserVideo(SharedUserPtr user, bool mute) = 0;
	virtual void MuteUserAudio(bool mute) = 0;
	virtual void MuteLocalPlayback(bool mute) = 0;
	virtual void MuteLocalVideo(bool mute) = 0;
	virtual void MuteRoomVideoAudio(int mode, bool mute) = 0;
	virtual void SendOpenMicrophone(int type, bool open, bool acknowledged = true) = 0;
	// Tells the class which view the host put in the centre (1 video, 0 document); false
	// when the room does not carry it (no room, or the local user is not the presenter).
	virtual bool SendVideoPptPosition(int status) = 0;
	virtual void FinishClass() = 0;
	virtual const std::string &GetMainViewUid() const = 0;
	virtual int32_t GetConnectMediaType() const = 0;
	virtual int32_t GetLiveDuration() const = 0;

	// Going live: the output control's start and stop. What follows comes as the hub's
	// "OnRoomStart" and "OnRoomStop"; a start the room refuses ends in "OnRoomStop"(0).
	virtual void StartLive() = 0;
	virtual void StopLive() = 0;
	// Milliseconds the live has run, including the time before this client joined.
	virtual uint64_t GetElapsedTimeMs() const = 0;

	// Teacher web pages and interaction modules. The module list and its icons come with
	// the room start; a module's page is found by its id.
	virtual std::string GetInteractionUrl(int moduleId) const = 0;
	virtual std::string GetQuestionnaireUrl(const std::string &page) const = 0;
	virtual std::string GetPptClientUrl() const = 0;
	virtual InteractionsManager *GetInteractionsManager() const = 0;

	// Documents (the document manager and the document view). Their progress and results
	// come as the hub's document events.
	using DocumentVisitor = std::function<void(const std::string &fileId,
						   const std::string &fileName,
						   const std::string &docType, bool waitConvert)>;
	virtual void UploadDocument(std::string localPath, std::string fileId,
				    const char *docType) = 0;
	virtual void RequestDocumentList(int32_t autoId, int32_t pageId, int32_t stepId) = 0;
	virtual void RequestDeleteDoc(std::string fileId) = 0;
	virtual void OpenLocalDocument(std::string fileId) = 0;
	virtual void StopPageDownload(std::string fileId) = 0;
	virtual void ForEachDocument(const DocumentVisitor &callback) const = 0;
	virtual void SendSliceControl(const QString &pageMessage) = 0;
	virtual void SendSliceOpen(int autoId, int pageId, int step) = 0;
	virtual void SendSliceStart(int autoId, int pageId, int step) = 0;

	// The document player page: its address and the messages the document view hands it,
	// made with the local user and the room. Each message is one JSON text.
	virtual std::string GetPptPlayerUrl() const = 0;
	virtual std::string MakeChangeUserMessage() const = 0;
	virtual std::string MakeAllowPaintMessage(bool allowed) const = 0;
	virtual std::string MakeAllowSpeakerMessage(bool allowed) const = 0;
	virtual std::string MakeChangePPTMessage(int autoId, int index, int step) const = 0;
	virtual std::string MakeChangeSlideMessage(int index) const = 0;
	virtual std::string MakeSliceStartMessage(int autoId, int pageId, int step) const = 0;
	virtual std::string MakeSetSessionIdMessage() const = 0;
	virtual std::string MakeZoomPPTMessage(const std::string &type) const = 0;

protected:
	~RoomClient() = default;
};
