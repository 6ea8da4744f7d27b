/*
 * Gives the room client one face: each method hands its call to the helper that owns the work, and
 * results return the same way. Calls from the rest of the program and slots invoked by name both
 * enter here, then go to sign-in, RTC, connection, queue, participants, connect list, stage,
 * commands, live or inbound handling. State used by several helpers, such as the login data, the
 * local user and the event handler, sits in helpers->shared. Little is decided here, but a few
 * methods choose fixed flags, combine two helpers or depend on the order of two calls.
 */
#include "LogUpload.h"
#include "RoomHelpers.h"
#include "RoomManager.h"

// The room client's operations and slots by their names, forwarded to the helpers that do
// the work. GUI thread, like the helpers, except PushRequest.

EngineEventObserve *RoomManager::GetEventHandler() const
{
	// Read from the shared state on each call and possibly null; users such as RecvOpenDocuemt
	// test it before posting.
	return helpers->shared.eventHandler;
}

const LoginData &RoomManager::GetLoginData() const
{
	// A reference into the shared state, not a copy: it shows later changes and must not outlive
	// the helpers.
	return helpers->shared.loginData;
}

SharedUserPtr RoomManager::GetLocalUser() const
{
	// Can be empty, so callers test it before use, as SendSliceOpen does.
	return helpers->shared.localUser;
}

int32_t RoomManager::GetLoginResult() const
{
	return helpers->shared.loginResult;
}

void RoomManager::RequestTeacherLogin(std::string channel, std::string password,
				      std::string nickname)
{
	// The strings are taken by value and moved on, so the helper can keep them without another
	// copy.
	helpers->signIn.RequestTeacherLogin(std::move(channel), std::move(password),
					    std::move(nickname));
}

int RoomManager::SyncLogin(const std::string &channel, const std::string &password,
			   const std::string &nickname, std::string &message)
{
	// The outcome comes back twice: as the returned number and as text through message, which the
	// helper may overwrite.
	return helpers->signIn.SyncLogin(channel, password, nickname, message);
}

int RoomManager::ParseLoginData(const std::string &text, std::string &message)
{
	return helpers->signIn.ParseLoginData(text, message);
}

void RoomManager::SetUserCommonFields(const SharedUserPtr &user, json_t *object)
{
	// Called on the class, not on a helper object, so it uses no state of this room.
	RoomParticipants::SetUserCommonFields(user, object);
}

// The removed requests deliver no result: whatever of theirs is still queued for the
// slots is dropped there.
bool RoomManager::CancelPendingRequests()
{
	// Both requests are cancelled, but the returned value speaks only for the sign-in request; the
	// RTC call's outcome is not passed on.
	helpers->rtc.CancelSignInRequest();
	return helpers->signIn.CancelSignInRequest();
}

void RoomManager::RequestRtcToken(const char *slotName)
{
	// This overload names the slot that is to receive the result. The one without a parameter goes
	// to RequestRtcTokenNow instead, so the two are not interchangeable.
	helpers->rtc.RequestRtcToken(slotName);
}

void RoomManager::RequestRtcToken()
{
	helpers->rtc.RequestRtcTokenNow();
}

bool RoomManager::ParseRtcToken(const std::string &text)
{
	return helpers->rtc.ParseRtcToken(text);
}

void RoomManager::ApplyRtcConfig()
{
	helpers->rtc.ApplyRtcConfig();
}

void RoomManager::OnRtcOutputCallback(void *context, calldata_t *data)
{
	// The context is handed on untouched. Whoever registers this callback must therefore give the
	// context that RtcCredentials expects, which need not be this object.
	RtcCredentials::OnRtcOutputCallback(context, data);
}

void RoomManager::UploadLog()
{
	LogUpload::Upload(GetLoginData());
}

char *RoomManager::ReadLogFile(const char *folder, const char *name)
{
	// The raw pointer is returned just as LogUpload gives it; no copy is made here, so its rules
	// on releasing the buffer apply to the caller.
	return LogUpload::ReadLogFile(folder, name);
}

void RoomManager::RequestSocketToken()
{
	helpers->connection.RequestSocketToken();
}

void RoomManager::ConnectRoom(std::string token)
{
	helpers->connection.ConnectRoom(std::move(token));
}

void RoomManager::CloseClient()
{
	helpers->connection.CloseClient();
}

// Empties the queue and joins the sender, then closes the socket for good.
void RoomManager::StopSendThread()
{
	// The order matters: once the sender has been joined, no queued request can reach the socket
	// while it is being closed.
	helpers->queue.Stop();
	helpers->connection.Stop();
}

bool RoomManager::PushRequest(const std::string &name, const std::string &data, AckFunction ack,
			      RoomRequest::UnconfirmedFunction unconfirmed)
{
	// May be called from outside the GUI thread. The result is the queue's answer and tells
	// nothing about delivery; that is reported later through ack or unconfirmed. Both functions
	// are moved, so the queue owns them from here on.
	return helpers->queue.Push(name, data, std::move(ack), std::move(unconfirmed));
}

std::string RoomManager::FormatSocketLog(int code, const std::string &text)
{
	return RoomConnection::FormatSocketLog(code, text);
}

SharedUserPtr RoomManager::ParseUser(const std::string &id, json_t *user)
{
	return helpers->participants.ParseUser(id, user);
}

SharedUserPtr RoomManager::FindUser(const std::string &uniqueId) const
{
	// The pointer is empty when the id is unknown. The key is the user's unique id, not the RTC
	// uid that the main view uses.
	return helpers->participants.FindUser(uniqueId);
}

void RoomManager::RemoveUser(const std::string &uniqueId)
{
	helpers->participants.RemoveUser(uniqueId);
}

void RoomManager::GetUsers(std::vector<SharedUserPtr> &users, std::string &mainView) const
{
	// The answer is put together from two helpers: the participants fill the list and the commands
	// know the main view. mainView receives a copy of an RTC uid, so match it against GetRtcUid,
	// not against the unique id.
	helpers->participants.GetUsers(users);
	mainView = GetMainViewUid();
}

const std::vector<std::string> &RoomManager::GetSearchHits() const
{
	// A reference to the helper's own list; copy it if it has to survive another search or a
	// clearing of the marks.
	return helpers->participants.SearchHits();
}

int32_t RoomManager::GetRoomStatus() const
{
	// Despite the name, the number returned is the count of online users, not a state code.
	return helpers->participants.OnlineUserCount();
}

bool RoomManager::IsConnectLimitReached() const
{
	return helpers->participants.IsConnectLimitReached();
}

bool RoomManager::IsManualMicTeacher() const
{
	return helpers->participants.IsManualMicTeacher();
}

void RoomManager::RequestConnectList()
{
	helpers->connectList.RequestConnectList();
}

void RoomManager::SearchUser(const std::string &text)
{
	helpers->participants.SearchUser(text);
}

void RoomManager::ClearSearchMarks()
{
	helpers->participants.ClearSearchMarks();
}

void RoomManager::RequestConnect(SharedUserPtr user, bool flag)
{
	// Here and in the similar calls below, the user pointer is moved into the helper, so the local
	// parameter must not be used after the call.
	helpers->stage.RequestConnect(std::move(user), flag);
}

void RoomManager::SendConnect(SharedUserPtr user, bool flag)
{
	helpers->stage.SendConnect(std::move(user), flag);
}

void RoomManager::AnswerConnect(SharedUserPtr user, bool accept)
{
	helpers->stage.AnswerConnect(std::move(user), accept);
}

void RoomManager::HangupConnect(SharedUserPtr user)
{
	helpers->stage.HangupConnect(std::move(user));
}

void RoomManager::CloseConnect(SharedUserPtr user)
{
	helpers->stage.CloseConnect(std::move(user));
}

void RoomManager::SwitchRtcClientRole(SharedUserPtr user, int voice)
{
	helpers->stage.SwitchRtcClientRole(std::move(user), voice);
}

void RoomManager::UpdateMixLayout()
{
	helpers->stage.UpdateMixLayout();
}

void RoomManager::SendMainView(SharedUserPtr user)
{
	helpers->commands.SendMainView(std::move(user));
}

void RoomManager::CheckMainView(const std::string &rtcUid)
{
	helpers->commands.CheckMainView(rtcUid);
}

void RoomManager::SetUserDrawAccess(SharedUserPtr user, bool on)
{
	helpers->commands.SetUserDrawAccess(std::move(user), on);
}

void RoomManager::SetUserMasterAccess(SharedUserPtr user, bool on)
{
	helpers->commands.SetUserMasterAccess(std::move(user), on);
}

void RoomManager::ApplyDrawAccess(SharedUserPtr user, bool on)
{
	// ApplyAccess takes two flags after the value: the first picks the right (false for drawing,
	// true for master), the second forces the event. Here that means the drawing right, announced
	// only if it changed.
	helpers->commands.ApplyAccess(std::move(user), on, false, false);
}

void RoomManager::ApplyMasterAccess(SharedUserPtr user, bool on)
{
	// The master right, announced only if it changed.
	helpers->commands.ApplyAccess(std::move(user), on, true, false);
}

void RoomManager::UpdateDrawAccess(SharedUserPtr user, bool on)
{
	// The drawing right, announced even if it already had this value. The acknowledgement path
	// needs this so that the window hears of the result.
	helpers->commands.ApplyAccess(std::move(user), on, false, true);
}

void RoomManager::UpdateMasterAccess(SharedUserPtr user, bool on)
{
	// The master right, announced in any case.
	helpers->commands.ApplyAccess(std::move(user), on, true, true);
}

void RoomManager::SetSpeakerUser(const std::string &uniqueId, bool on)
{
	helpers->commands.SetSpeakerUser(uniqueId, on);
}

void RoomManager::ForbitUser(SharedUserPtr user, bool forbid)
{
	helpers->commands.ForbitUser(std::move(user), forbid);
}

void RoomManager::KickUser(SharedUserPtr user)
{
	helpers->commands.KickUser(std::move(user));
}

void RoomManager::MuteUserAudio(SharedUserPtr user, bool mute)
{
	helpers->commands.MuteUserAudio(std::move(user), mute);
}

void RoomManager::MuteUserVideo(SharedUserPtr user, bool mute)
{
	helpers->commands.MuteUserVideo(std::move(user), mute);
}

void RoomManager::MuteUserAudio(bool mute)
{
	// The overload without a user; the one above addresses a single participant. The argument list
	// alone decides which is called.
	helpers->commands.MuteUserAudio(mute);
}

void RoomManager::MuteLocalPlayback(bool mute)
{
	helpers->commands.MuteLocalPlayback(mute);
}

void RoomManager::MuteLocalVideo(bool mute)
{
	helpers->commands.MuteLocalVideo(mute);
}

void RoomManager::ResetLocalMutes()
{
	helpers->commands.ResetLocalMutes();
}

void RoomManager::MuteRoomVideoAudio(int mode, bool mute)
{
	helpers->commands.MuteRoomVideoAudio(mode, mute);
}

void RoomManager::SendOpenMicrophone(int type, bool open, bool acknowledged)
{
	helpers->commands.SendOpenMicrophone(type, open, acknowledged);
}

bool RoomManager::SendVideoPptPosition(int status)
{
	// The helper's result is returned, unlike in the neighbouring send methods, so the caller can
	// react to it.
	return helpers->commands.SendVideoPptPosition(status);
}

void RoomManager::SendFinishClass()
{
	helpers->commands.SendFinishClass();
}

void RoomManager::FinishClass()
{
	helpers->commands.FinishClass();
}

void RoomManager::ResetAccess()
{
	helpers->commands.ResetAccess();
}

void RoomManager::NotifyStreamEnd()
{
	helpers->commands.NotifyStreamEnd();
}

void RoomManager::StartLive()
{
	helpers->live.StartLive();
}

void RoomManager::StopLive()
{
	helpers->live.StopLive();
}

void RoomManager::NotifyStreamStart()
{
	helpers->live.NotifyStreamStart();
}

uint64_t RoomManager::GetVideoFrameTimeMs() const
{
	return helpers->live.GetVideoFrameTimeMs();
}

uint64_t RoomManager::GetElapsedTimeMs() const
{
	return helpers->live.GetElapsedTimeMs();
}

void RoomManager::OnStreamingStart()
{
	helpers->live.OnStreamingStart();
}

void RoomManager::OnStreamingStop(int code)
{
	helpers->live.OnStreamingStop(code);
}

void RoomManager::OnQueryStreamComplete(bool success, const QString &result)
{
	helpers->live.OnQueryStreamComplete(success, result);
}

void RoomManager::OnNotifyStreamComplete(bool success, const QString &result)
{
	helpers->live.OnNotifyStreamComplete(success, result);
}

const std::string &RoomManager::GetMainViewUid() const
{
	// A reference to the commands helper's own string. It changes with the main view, so take a
	// copy to compare before and after.
	return helpers->commands.MainViewUid();
}

int32_t RoomManager::GetLiveDuration() const
{
	return helpers->commands.LiveDuration();
}

int32_t RoomManager::GetConnectMediaType() const
{
	// Read straight from the shared state, without going through a helper method.
	return helpers->shared.connectMediaType;
}

// Slots.

void RoomManager::OnLoginResult(bool success, const QString &result)
{
	helpers->signIn.OnLoginResult(success, result);
}

void RoomManager::OnUpdateRTCToken(bool success, const QString &result)
{
	helpers->rtc.OnUpdateRTCToken(success, result);
}

void RoomManager::OnRTCTokenComplete(bool success, const QString &result)
{
	helpers->rtc.OnRTCTokenComplete(success, result);
}

void RoomManager::OnSocketTokenComlete(bool success, const QString &result)
{
	// The misspelt name is part of the interface: anything that invokes the slot by its name must
	// use the same spelling.
	helpers->connection.OnSocketTokenComlete(success, result);
}

void RoomManager::OnClientLogin()
{
	helpers->connection.OnClientLogin();
}

void RoomManager::OnClientFailed()
{
	helpers->connection.OnClientFailed();
}

void RoomManager::OnClientReconnecting()
{
	helpers->connection.OnClientReconnecting();
}

void RoomManager::OnClientReconnect(unsigned attempts, unsigned delay)
{
	helpers->connection.OnClientReconnect(attempts, delay);
}

void RoomManager::OnClientClose(int reason)
{
	helpers->connection.OnClientClose(reason);
}

void RoomManager::OnLoginSuccess(bool success1, const QString &userList, bool success2,
				 const QString &connectList)
{
	// Two replies arrive together, the user list and the connect list, each with its own success
	// flag, so one can fail while the other is usable.
	helpers->connection.OnLoginSuccess(success1, userList, success2, connectList);
}

void RoomManager::OnUsersListComplete(bool success, const QString &result)
{
	helpers->participants.OnUsersListComplete(success, result);
}

void RoomManager::OnConnectListComplete(bool success, const QString &result)
{
	helpers->connectList.OnConnectListComplete(success, result);
}

void RoomManager::OnSearchUserComplete(bool success, const QString &result)
{
	helpers->participants.OnSearchUserComplete(success, result);
}

void RoomManager::OnRecoverUserInfo(bool success, const QString &result,
				    const QString &findRtcUid)
{
	// findRtcUid travels with the reply and tells the helper which RTC user the lookup was made
	// for.
	helpers->connectList.OnRecoverUserInfo(success, result, findRtcUid);
}

void RoomManager::OnJoinRequest(const QString &message)
{
	// The room event bindings refer to this slot by a text name and one QString argument. Renaming
	// it or changing its signature still compiles, but the event no longer arrives. The same holds
	// for the other slots bound to room events.
	helpers->stage.OnJoinRequest(message);
}

void RoomManager::OnJoinLeave(const QString &message)
{
	helpers->stage.OnJoinLeave(message);
}

void RoomManager::OnJoinResponse(const QString &message)
{
	helpers->stage.OnJoinResponse(message);
}

void RoomManager::OnJoinAnswer(const QString &message)
{
	helpers->stage.OnJoinAnswer(message);
}

void RoomManager::OnRtcUserJoin(const QString &rtcId)
{
	helpers->stage.OnRtcUserJoin(rtcId);
}

void RoomManager::OnRtcUserLeave(const QString &rtcId)
{
	helpers->stage.OnRtcUserLeave(rtcId);
}

void RoomManager::OnRtcMuteAudio(const QString &rtcId, bool muted)
{
	// Audio and video mutes share one helper method; its last argument is false for audio and true
	// for video.
	helpers->stage.OnRtcMute(rtcId, muted, false);
}

void RoomManager::OnRtcMuteVideo(const QString &rtcId, bool muted)
{
	// True marks this as the video mute.
	helpers->stage.OnRtcMute(rtcId, muted, true);
}

void RoomManager::OnRtcAudioVolume(const QString &rtcId, unsigned int volume)
{
	helpers->stage.OnRtcAudioVolume(rtcId, volume);
}

void RoomManager::OnClearRtcUsers()
{
	helpers->stage.OnClearRtcUsers();
}

void RoomManager::OnSetMainView(const QString &rtcUid)
{
	helpers->commands.OnSetMainView(rtcUid);
}

void RoomManager::OnSetDrawSuccess(const QString &uniqueId, bool draw)
{
	helpers->commands.OnSetDrawSuccess(uniqueId, draw);
}

void RoomManager::OnSetMasterSuccess(const QString &uniqueId, bool master)
{
	helpers->commands.OnSetMasterSuccess(uniqueId, master);
}

void RoomManager::OnForbitUser(const QString &uniqueId, bool value)
{
	helpers->commands.OnForbitUser(uniqueId, value);
}

void RoomManager::OnKickUser(const QString &uniqueId)
{
	// Counted first, because OnKickUser removes the user, and after that the participants could no
	// longer find the id in their list.
	helpers->participants.CountKickedOut(uniqueId.toStdString());
	helpers->commands.OnKickUser(uniqueId);
}

void RoomManager::OnResetAccessComplete(bool success, const QString &result)
{
	helpers->commands.OnResetAccessComplete(success, result);
}

void RoomManager::OnQueryDocStatusComplete(bool success, const QString &result)
{
	helpers->commands.OnQueryDocStatusComplete(success, result);
}

void RoomManager::OnMessage(const QString &message)
{
	helpers->inbound.OnMessage(message);
}

void RoomManager::OnMuteUserMedia(const QString &message)
{
	helpers->inbound.OnMuteUserMedia(message);
}

void RoomManager::OnSwicthView(const QString &message)
{
	// The spelling must match the name in the binding of the "switchView" event, or the event is
	// lost at run time.
	helpers->inbound.OnSwicthView(message);
}

void RoomManager::OnSwitchPage(const QString &message)
{
	helpers->inbound.OnSwitchPage(message);
}

// Does nothing with the text, but has to exist: the "customMessage" event is bound to it by name.
void RoomManager::OnCustomMessage(const QString &) {}
