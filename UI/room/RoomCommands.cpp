/*
 * Turns the host's actions into room messages, HTTP requests and engine calls, and applies their
 * outcome. A command aimed at the room builds a JSON payload and queues it through PushRequest
 * with two handlers, one for the acknowledgement and one for a request left unconfirmed; the On...
 * slots then look the user up again, change the record and post the event. Local mutes send no
 * message and go straight to LiveCoreEngine. The end of the class and the reset of rights run as
 * HTTP tasks whose ids are kept, so a repeated call can find the earlier one. Login data, session
 * id, local user and event handler are shared through RoomShared.
 */
#include "RoomCommands.h"
#include "EngineEventObserve.h"
#include "HttpManager.h"
#include "HttpTask.h"
#include "JsonAccessors.h"
#include "NullParameter.h"
#include "RoomConnection.h"
#include "RoomHttpCompletions.h"
#include "RoomMessageJson.h"
#include "RoomRequestAcks.h"
#include "RoomShared.h"
#include "SignedRequests.h"
#include "UpdateCheck.h"

#include <obs.h>

// All three are held by reference and have to outlive this object.
RoomCommands::RoomCommands(RoomManager &room, RoomShared &shared, RoomConnection &connection)
    : room(room), s(shared), connection(connection)
{
}

// Posts the main view only when it changes. mainViewUid starts empty, so an empty id on the first
// call posts nothing. Without an event handler the id is not stored either, so the same id still
// counts as a change later.
void RoomCommands::CheckMainView(const std::string &rtcUid)
{
	if (IsNullParameter(s.eventHandler, "CheckMainView"))
		return;
	if (rtcUid == mainViewUid)
		return;
	mainViewUid = rtcUid;
	s.eventHandler->PostEngineMainView(rtcUid);
}

// Only asks for the change: mainViewUid stays as it is until CheckMainView gets the new id.
void RoomCommands::SendMainView(SharedUserPtr user)
{
	if (!user)
		return;
	std::string payload = user->GenSetMainViewMsg(s.loginData.channelId);
	blog(LOG_INFO, "[Socket.io]:send  user mainview %s", payload.c_str());
	room.PushRequest("switchView", payload, RequestAcks::SendMainView(&room, user->GetRtcUid()),
			 RequestAcks::Unconfirmed(&room, "MainView", user));
}

void RoomCommands::OnSetMainView(const QString &rtcUid)
{
	// CheckMainView does not say whether anything changed, so the layout is updated each time.
	CheckMainView(rtcUid.toStdString());
	room.UpdateMixLayout();
}

void RoomCommands::SetUserDrawAccess(SharedUserPtr user, bool on)
{
	if (!user)
		return;
	// The acknowledgement handler gets the id, not the record, so OnSetDrawSuccess searches the
	// room afresh and skips a user who has left by then.
	std::string uniqueId = user->UserUniqueId();
	std::string payload = user->GenAccessMsg(s.loginData.channelId, s.sessionId, "paint", on);
	blog(LOG_INFO, "[Socket.io]:send user permisson %s", payload.c_str());
	room.PushRequest("message", payload, RequestAcks::SetUserDrawAccess(&room, uniqueId, on),
			 RequestAcks::Unconfirmed(&room, on ? "DrawOn" : "DrawOff", user));
}

// Same path as the drawing right, with "speaker" as the right's name. The acknowledgement leads to
// a main view change, not to a change of the right.
void RoomCommands::SetUserMasterAccess(SharedUserPtr user, bool on)
{
	if (!user)
		return;
	std::string uniqueId = user->UserUniqueId();
	std::string payload = user->GenAccessMsg(s.loginData.channelId, s.sessionId, "speaker", on);
	blog(LOG_INFO, "[Socket.io]:send master permisson %s", payload.c_str());
	room.PushRequest("message", payload, RequestAcks::SetUserMasterAccess(&room, uniqueId, on),
			 RequestAcks::Unconfirmed(&room, on ? "MasterOn" : "MasterOff", user));
}

void RoomCommands::OnSetDrawSuccess(const QString &uniqueId, bool draw)
{
	if (SharedUserPtr user = room.FindUser(uniqueId.toStdString()))
		room.UpdateDrawAccess(user, draw);
}

// The master right itself changes when the server's permission message arrives.
void RoomCommands::OnSetMasterSuccess(const QString &uniqueId, bool master)
{
	SharedUserPtr user = room.FindUser(uniqueId.toStdString());
	if (!user)
		return;
	// The main view follows the speaker: a grant moves it to that user, a withdrawal brings it
	// back to the local user. If the user is no longer found, neither is sent.
	if (master)
		SendMainView(user);
	else if (s.localUser)
		SendMainView(s.localUser);
}

void RoomCommands::ApplyAccess(SharedUserPtr user, bool on, bool master, bool always)
{
	if (!user)
		return;
	// The setter runs before the checks on always and the handler, so the record is up to date
	// even when no event goes out. Its result tells whether the right really changed.
	bool changed = master ? user->SetMasterAccess(on) : user->SetDrawAccess(on);
	if (!changed && !always)
		return;
	if (!s.eventHandler)
		return;
	// Read after the setter, so the event carries the level with the new right already counted in.
	int level = user->UserAccessLevel();
	if (user->IsSelf()) {
		if (master)
			s.eventHandler->PostLocalMasterAccess(level);
		else
			s.eventHandler->PostLocalDrawAccess(level);
	} else {
		if (master)
			s.eventHandler->PostRemoteMasterAccess(user, level);
		else
			s.eventHandler->PostRemoteDrawAccess(user, level);
	}
}

// Keeps at most one speaker.
void RoomCommands::SetSpeakerUser(const std::string &uniqueId, bool on)
{
	if (speakerUserId.empty()) {
		if (SharedUserPtr user = room.FindUser(uniqueId))
			room.UpdateMasterAccess(user, on);
		speakerUserId = uniqueId;
		return;
	}
	// The same speaker again: the right can go on or off, and the id stays recorded either way.
	if (speakerUserId == uniqueId) {
		if (SharedUserPtr user = room.FindUser(uniqueId))
			room.UpdateMasterAccess(user, on);
		return;
	}
	// The previous speaker loses the right before the new one gets it. With "a" recorded and "b"
	// switched on, "a" is set to false, "b" to true, and "b" becomes the recorded id.
	if (SharedUserPtr previous = room.FindUser(speakerUserId))
		room.UpdateMasterAccess(previous, false);
	if (SharedUserPtr user = room.FindUser(uniqueId)) {
		room.UpdateMasterAccess(user, on);
		speakerUserId = uniqueId;
	}
}

// The record is not touched here; OnForbitUser sets the ban once the room has answered.
void RoomCommands::ForbitUser(SharedUserPtr user, bool forbid)
{
	if (!user)
		return;
	std::string payload =
		user->GenForbitSpeakMsg(s.loginData.channelId, s.loginData.account, forbid);
	blog(LOG_INFO, "[Socket.io]:send user forbit %s", payload.c_str());
	room.PushRequest("message", payload,
			 RequestAcks::ForbitUser(&room, user->UserUniqueId(), forbid),
			 RequestAcks::Unconfirmed(&room, forbid ? "Forbid" : "Unforbid", user));
}

void RoomCommands::OnForbitUser(const QString &uniqueId, bool value)
{
	if (IsNullParameter(s.eventHandler, "OnForbitUser"))
		return;
	SharedUserPtr user = room.FindUser(uniqueId.toStdString());
	if (!user)
		return;
	// The event goes out even if the ban already had this value, so a host that asked for it gets
	// an answer each time.
	user->SetForbitSpeak(value);
	s.eventHandler->PostForbitSpeak(user, value);
}

void RoomCommands::KickUser(SharedUserPtr user)
{
	if (!user)
		return;
	std::string payload = user->GenKickMsg(s.loginData.channelId, s.loginData.account);
	blog(LOG_INFO, "[Socket.io]:send kick user %s-%s", user->UserUniqueId().c_str(),
	     payload.c_str());
	room.PushRequest("message", payload, RequestAcks::KickUser(&room, user->UserUniqueId()),
			 RequestAcks::Unconfirmed(&room, "Kick", user));
}

void RoomCommands::OnKickUser(const QString &uniqueId)
{
	if (IsNullParameter(s.eventHandler, "OnKickUser"))
		return;
	// RemoveUser works by id and the kicked user may already be gone, so no lookup is made first.
	room.RemoveUser(uniqueId.toStdString());
}

void RoomCommands::MuteUserAudio(SharedUserPtr user, bool mute)
{
	MuteUserMedia(std::move(user), false, mute);
}

void RoomCommands::MuteUserVideo(SharedUserPtr user, bool mute)
{
	MuteUserMedia(std::move(user), true, mute);
}

// Unlike the rights and the ban, the mute is written to the record at once, before the request is
// queued. That is why the acknowledgement handlers take neither the room nor the user.
void RoomCommands::MuteUserMedia(SharedUserPtr user, bool video, bool mute)
{
	if (IsNullParameter(s.eventHandler, video ? "MuteUserVideo" : "MuteUserAudio") || !user)
		return;
	if (video)
		user->SetVideoMute(mute);
	else
		user->SetAudioMute(mute);
	const char *kind = video ? "video" : "audio";
	std::string payload = user->GenMuteMediaMsg(s.loginData.channelId, kind, mute);
	blog(LOG_INFO, "[Socket.io]:send mute user %s %s-%s", kind, user->UserUniqueId().c_str(),
	     payload.c_str());
	const char *action = video ? (mute ? "MuteVideo" : "UnmuteVideo")
				   : (mute ? "MuteAudio" : "UnmuteAudio");
	room.PushRequest("message", payload,
			 video ? RequestAcks::MuteUserVideo() : RequestAcks::MuteUserAudio(),
			 RequestAcks::Unconfirmed(&room, action, user));
}

namespace
{

// The length is passed on, so a NUL inside the text does not cut it short. json_stringn returns
// null for text that is not valid UTF-8; json_object_set_new then refuses it and the key is left
// out. The object takes over the new string's reference.
void SetText(json_t *object, const char *key, const std::string &value)
{
	json_object_set_new(object, key, json_stringn(value.data(), value.size()));
}

} // namespace

// The message concerns audio alone. The mode is not sent to the room; it only travels to the
// acknowledgement handler.
void RoomCommands::MuteRoomVideoAudio(int mode, bool mute)
{
	if (IsNullParameter(s.eventHandler, "MuteRoomVideoAudio"))
		return;
	JsonRef msg(json_object());
	SetText(msg.get(), "EVENT", "MUTE_USER_MEDIA");
	SetText(msg.get(), "type", "audio");
	json_object_set_new(msg.get(), "mute", json_boolean(mute));
	SetText(msg.get(), "roomId", s.loginData.channelId);
	json_object_set_new(msg.get(), "emitMode", json_integer(0));
	room.PushRequest("message", DumpRoomJson(msg.get()),
			 RequestAcks::MuteRoomVideoAudio(&room, mode, mute),
			 RequestAcks::Unconfirmed(&room, mute ? "RoomMute" : "RoomUnmute"));
}

void RoomCommands::SendOpenMicrophone(int type, bool open, bool acknowledged)
{
	if (!s.localUser || s.localUser->GetUserRole() != RoleMaster)
		return;
	// Recorded for closing as well as opening, and before the send, so it does not wait for the
	// room's answer.
	s.connectMediaType = type;
	JsonRef msg(json_object());
	SetText(msg.get(), "EVENT", "OPEN_MICROPHONE");
	SetText(msg.get(), "roomId", s.loginData.channelId);
	SetText(msg.get(), "teacherId", s.localUser->GetRtcUid());
	// Type 1 is sent as "video", any other value as "audio".
	SetText(msg.get(), "type", type == 1 ? "video" : "audio");
	SetText(msg.get(), "status", open ? "open" : "close");
	std::string payload = DumpRoomJson(msg.get());
	// Without acknowledgement the message bypasses the queue. EmitNow drops it when the room is
	// not connected, and nothing sends it again.
	if (!acknowledged) {
		connection.EmitNow("message", payload);
		return;
	}
	room.PushRequest("message", payload, RequestAcks::SendOpenMicrophone(&room, open),
			 RequestAcks::Unconfirmed(&room, open ? "OpenMicrophone" : "CloseMicrophone"));
}

// False means nothing was sent, because there is no local user or the access level is not 3. True
// means the request was queued, not that the room accepted it.
bool RoomCommands::SendVideoPptPosition(int status)
{
	if (!s.localUser || s.localUser->UserAccessLevel() != 3)
		return false;
	JsonRef msg(json_object());
	SetText(msg.get(), "EVENT", "changeVideoAndPPTPosition");
	SetText(msg.get(), "roomId", s.loginData.channelId);
	json_object_set_new(msg.get(), "status", json_integer(status));
	json_object_set_new(msg.get(), "emitMode", json_integer(1));
	room.PushRequest("message", DumpRoomJson(msg.get()), RequestAcks::SendVideoPptPosition(status),
			 RequestAcks::Unconfirmed(&room, "CenterView"));
	return true;
}

void RoomCommands::SendFinishClass()
{
	JsonRef msg(json_object());
	// The keys do not match our field names: "roomId" takes loginData.channelId, while "channelId"
	// takes loginData.account.
	SetText(msg.get(), "roomId", s.loginData.channelId);
	SetText(msg.get(), "channelId", s.loginData.account);
	// This can be called without going through FinishClass and its check, so a missing local user
	// gives an empty id.
	SetText(msg.get(), "userId", s.localUser ? s.localUser->UserUniqueId() : std::string());
	SetText(msg.get(), "EVENT", "finishClass");
	SetText(msg.get(), "version", ClientVersion);
	room.PushRequest("message", DumpRoomJson(msg.get()), RequestAcks::SendFinishClass(),
			 RequestAcks::Unconfirmed(&room, "FinishClass"));
}

void RoomCommands::FinishClass()
{
	if (!s.localUser || s.localUser->GetUserRole() != RoleMaster)
		return;
	// Three separate steps are started here: an HTTP request, a room message and another HTTP
	// request. None waits for the one before, so their results may arrive in any order.
	ResetAccess();
	SendFinishClass();
	NotifyStreamEnd();
}

void RoomCommands::NotifyStreamEnd()
{
	HttpManager *http = HttpManager::Instance();
	// RemoveTask with false does not wait for a running request. If the earlier one cannot be
	// removed yet, this call ends and no second request runs beside it.
	if (!http->RemoveTask(liveStatusEndTask, false))
		return;
	std::string url = MakeLiveStatusEndUrl(s.loginData.account, s.loginData.stream, ClientVersion);
	liveStatusEndTask = http->AddTask(new HttpTask(url, HttpMethod::Get),
					  LiveStatusEndCompletion, &room);
}

// A form body sent with the JSON method: the one header line keeps the JSON content type
// from being sent.
void RoomCommands::ResetAccess()
{
	HttpManager *http = HttpManager::Instance();
	if (!http->RemoveTask(resetAccessTask, false))
		return;
	std::string body;
	// The body is an output of this call, which fills it while building the address, so it has to
	// run before the task's body is set.
	std::string url = MakeDeletePermissionUrl(s.loginData.chatApiDomain, s.loginData.channelId, body);
	auto *task = new HttpTask(url, HttpMethod::PostJson);
	task->body = body;
	task->headers = {"Content-Type:application/x-www-form-urlencoded;charset=UTF-8"};
	resetAccessTask = http->AddTask(task, ResetAccessCompletion, &room);
}

void RoomCommands::OnResetAccessComplete(bool success, const QString &result)
{
	std::string text = result.toStdString();
	JsonRef root = success ? ParseRoomText(text) : JsonRef();
	// A reply counts as refused only if it parses and its code is not 200. The outcome is logged
	// and nothing is tried again here.
	bool refused = root && JsonGetInt(root.get(), "code") != 200;
	if (!success || refused)
		blog(LOG_WARNING, "reset access faild:%s", text.c_str());
}

void RoomCommands::OnQueryDocStatusComplete(bool success, const QString &result)
{
	std::string text = result.toStdString();
	blog(LOG_DEBUG, "OnQueryDocStatusComplete-%s", text.c_str());
	JsonRef root = success ? ParseRoomText(text) : JsonRef();
	if (!success || (root && JsonGetInt(root.get(), "code") != 200)) {
		blog(LOG_INFO, "query doc status failed-%s", text.c_str());
		return;
	}
	if (!root)
		return;
	json_t *data = json_object_get(root.get(), "data");
	json_t *document = json_is_object(data) ? json_object_get(data, "data") : nullptr;
	// Every field is checked before any is applied, so a reply with one field of the wrong type
	// changes neither the document nor the view position. A reply without "data" passes and has no
	// effect.
	if (data && (!json_is_object(data) || !IsDocumentPosition(document) ||
		     !JsonStringOrMissing(document, "sessionId") ||
		     !JsonIntegerOrMissing(document, "duration") ||
		     !JsonIntegerOrMissing(data, "pptAndVedioPosition"))) {
		LogIgnoredRoomText("document status", text);
		return;
	}
	if (json_t *document = JsonGetObject(data, "data")) {
		std::string session = JsonGetString(document, "sessionId");
		// The master keeps its own session id; everyone else, a client without a local user
		// included, takes over the one from the reply.
		if (!s.localUser || s.localUser->GetUserRole() != RoleMaster)
			s.sessionId = session;
		liveDuration = int32_t(JsonGetInt(document, "duration"));
		// The document still belongs to root, which lives until this function returns.
		room.RecvOpenDocuemt(document);
	}
	// The handler is checked only here, so session, duration and document are applied even without
	// one.
	if (data && s.eventHandler) {
		s.eventHandler->PostRoomCenterView(int(JsonGetInt(data, "pptAndVedioPosition")));
		s.eventHandler->PostRecvDocSockMsg(DumpRoomJson(data));
	}
}

// The local counterpart of the overload that takes a user: no message goes to the room. The input
// source is muted in every output mode, the outgoing stream only in RTC mode.
void RoomCommands::MuteUserAudio(bool mute)
{
	if (IsNullParameter(s.eventHandler, "MuteUserAudio"))
		return;
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	engine->MuteInputAudioSource(mute);
	if (engine->GetOutputMode() == OutputModeRTC)
		engine->MuteLocalAudioStream(mute);
	if (s.localUser)
		s.localUser->SetAudioMute(mute);
	s.eventHandler->PostLocalMuteAudio(mute);
}

void RoomCommands::MuteLocalPlayback(bool mute)
{
	if (IsNullParameter(s.eventHandler, "MuteLocalPlayback"))
		return;
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	// One of the two is muted, not both: the playback device in RTC mode, the output source
	// otherwise.
	if (engine->GetOutputMode() == OutputModeRTC)
		engine->MutePlaybackDevice(mute);
	else
		engine->MuteOutputAudioSource(mute);
	if (s.localUser)
		s.localUser->SetPlaybackMute(mute);
	s.eventHandler->PostPlaybackMuted(mute);
}

void RoomCommands::MuteLocalVideo(bool mute)
{
	if (IsNullParameter(s.eventHandler, "MuteLocalVideo"))
		return;
	if (s.localUser)
		s.localUser->SetVideoMute(mute);
	// The stream is muted only in RTC mode, but the record and the event follow in every mode.
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	if (engine->GetOutputMode() == OutputModeRTC)
		engine->MuteLocalVideoStream(mute);
	s.eventHandler->PostLocalMuteVideo(mute);
}

// The three mutes return early without an event handler; the video source call below is made in
// any case.
void RoomCommands::ResetLocalMutes()
{
	MuteUserAudio(false);
	MuteLocalPlayback(false);
	MuteLocalVideo(false);
	LiveCoreEngine::GetEngine()->MuteLocalVideoSource(
	    s.localUser ? s.localUser->UserNickName() : std::string(), false);
}
