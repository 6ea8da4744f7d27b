/*
 * Parses the JSON text of room messages and applies it to the users, the online count, the room
 * and the host's event handler. OnMessage dispatches on "EVENT"; a permission change goes on to
 * ApplyPermission, and a guest's raised hand from there to ApplyRaiseHand. Muting, view switches
 * and page switches arrive through entry points of their own. Required fields are checked before
 * anything changes, and a message that fails its check is only logged.
 */
#include "RoomInbound.h"
#include "EngineEventObserve.h"
#include "JsonAccessors.h"
#include "NullParameter.h"
#include "RoomMessageJson.h"
#include "RoomParticipants.h"
#include "RoomShared.h"

#include <obs.h>

#include <cstring>

// Room messages from the service, posted to the room client's slots by the socket's
// listeners.

namespace
{

// Callers pass a userId they have already found present. Without a local user nobody counts as
// local.
bool IsLocal(const SharedUserPtr &localUser, const char *userId)
{
	return localUser && localUser->UserUniqueId() == userId;
}

// The "userId" text of the object member key, or null when either is missing.
const char *NestedUserId(json_t *root, const char *key)
{
	json_t *object = JsonGetObject(root, key);
	return JsonHasString(object, "userId") ? JsonGetString(object, "userId") : nullptr;
}

// The same five kinds that ApplyPermission handles. A kind added only there would still be logged
// as malformed, one added only here would pass and do nothing.
bool IsPermissionType(const std::string &type)
{
	return type == "voice" || type == "speaker" || type == "paint" ||
	       type == "specialRaiseHand" || type == "inWaitVoice";
}

// A permission change names its user and a known kind; a "status" that is there is text
// (a missing one reads as 0).
bool IsPermissionChange(json_t *root)
{
	return JsonHasString(root, "userId") && IsPermissionType(JsonGetString(root, "type")) &&
	       JsonStringOrMissing(root, "status");
}

} // namespace

RoomInbound::RoomInbound(RoomManager &room, RoomShared &shared, RoomParticipants &participants)
    : room(room), s(shared), participants(participants)
{
}

void RoomInbound::OnMessage(const QString &message)
{
	// The branches below use eventHandler without a test of their own. Without one, even messages
	// that touch only the room, such as LOGOUT, are dropped.
	if (IsNullParameter(s.eventHandler, "OnMessage"))
		return;
	std::string text = message.toStdString();
	JsonRef root = ParseRoomText(text);
	std::string kind = JsonGetString(root.get(), "EVENT");
	if (kind.empty()) {
		LogIgnoredRoomText("room message", text);
		return;
	}
	bool active = LiveCoreEngine::GetEngine()->IsActive();
	// Stays null for a handled message; otherwise it is the label under which the text is logged
	// at the end.
	const char *malformed = nullptr;

	if (kind == "LOGIN") {
		json_t *user = JsonGetObject(root.get(), "user");
		const char *userId = NestedUserId(root.get(), "user");
		if (!userId || !*userId || !IsUserRecord(user) ||
		    !JsonIntegerOrMissing(root.get(), "onlineUserNumber")) {
			malformed = "LOGIN";
		} else {
			// The count is taken from any valid login, while ParseUser is skipped for a "chatroom"
			// source and for the local user's own login.
			participants.SetOnlineUserCount(int32_t(JsonGetInt(root.get(), "onlineUserNumber")));
			if (strcmp(JsonGetString(user, "userSource"), "chatroom") != 0 &&
			    !IsLocal(s.localUser, userId))
				room.ParseUser(userId, user);
		}
	} else if (kind == "LOGOUT") {
		if (!JsonHasString(root.get(), "userId") ||
		    !JsonIntegerOrMissing(root.get(), "onlineUserNumber")) {
			malformed = "LOGOUT";
		} else {
			participants.SetOnlineUserCount(int32_t(JsonGetInt(root.get(), "onlineUserNumber")));
			room.RemoveUser(JsonGetString(root.get(), "userId"));
		}
	} else if (kind == "LOGOUT_EXCEED") {
		blog(LOG_INFO, "[socket.io]:LOGOUT_EXCEED-%s", text.c_str());
	} else if (kind == "RELOGIN" || kind == "KICK") {
		// A malformed one leaves only the line that says it was ignored.
		const char *userId = NestedUserId(root.get(), "user");
		if (!userId) {
			malformed = kind == "KICK" ? "KICK" : "RELOGIN";
		} else {
			if (kind == "RELOGIN")
				blog(LOG_INFO, "[Socket.io]:RELOGIN-%s", text.c_str());
			// Only a message naming the local user ends the session here: KICK posts 0, RELOGIN
			// posts 1.
			if (IsLocal(s.localUser, userId))
				s.eventHandler->PostRoomExit(kind == "KICK" ? 0 : 1);
		}
	} else if (kind == "TOKEN_EXPIRED") {
		room.RequestSocketToken();
	} else if (kind == "SET_NICK") {
		if (!JsonHasString(root.get(), "userId") || !JsonHasString(root.get(), "nick")) {
			// A well-formed change for a user FindUser does not return is dropped without a log
			// line, as in the shield and activity branches.
			malformed = "SET_NICK";
		} else if (SharedUserPtr user = room.FindUser(JsonGetString(root.get(), "userId"))) {
			std::string nick = JsonGetString(root.get(), "nick");
			user->SetNickName(nick);
			s.eventHandler->PostNicknameChanged(user, nick);
		}
	} else if (kind == "ADD_SHIELD" || kind == "REMOVE_SHIELD") {
		const char *userId = NestedUserId(root.get(), "data");
		bool forbid = kind == "ADD_SHIELD";
		if (!userId) {
			malformed = "shield";
		} else if (SharedUserPtr user = room.FindUser(userId)) {
			user->SetForbitSpeak(forbid);
			s.eventHandler->PostForbitSpeak(user, forbid);
		}
	} else if (kind == "TEACHER_SET_PERMISSION") {
		if (!IsPermissionChange(root.get())) {
			malformed = "permission";
		} else {
			blog(LOG_INFO, "[socket.io]:permisson-%s", text.c_str());
			ApplyPermission(root.get());
		}
	} else if (kind == "SPEAK" || kind == "S_QUESTION" || kind == "T_ANSWER") {
		const char *userId = NestedUserId(root.get(), "user");
		if (!userId)
			malformed = "activity";
		else if (SharedUserPtr user = room.FindUser(userId))
			s.eventHandler->PostUserActive(user, kind);
	} else if (kind == "onSliceID") {
		// Fetched whatever its type, so that missing data can pass while data that is not an
		// object is malformed. Without data the text is still posted, but no centre view.
		json_t *data = json_object_get(root.get(), "data");
		if (data &&
		    (!json_is_object(data) || !JsonIntegerOrMissing(data, "pptAndVedioPosition"))) {
			malformed = "onSliceID";
		} else if (active) {
			s.eventHandler->PostRecvDocSockMsg(text);
			if (data)
				s.eventHandler->PostRoomCenterView(
					int(JsonGetInt(data, "pptAndVedioPosition")));
		}
	} else if (kind == "onSliceStart" || kind == "onSliceOpen") {
		json_t *data = json_object_get(root.get(), "data");
		if (!IsDocumentPosition(data)) {
			malformed = "document";
		} else if (kind == "onSliceStart" || active) {
			// onSliceStart gets here even while the engine is inactive; onSliceOpen is then
			// dropped silently.
			s.eventHandler->PostRecvDocSockMsg(text);
			if (data)
				room.RecvOpenDocuemt(data);
		}
	} else if (kind == "onSliceDraw" || kind == "onSliceControl") {
		if (active)
			s.eventHandler->PostRecvDocSockMsg(text);
	} else if (kind == "changeVideoAndPPTPosition") {
		// Here "status" must be present and a JSON integer, unlike the text "status" of a
		// permission change.
		if (!json_is_integer(json_object_get(root.get(), "status")))
			malformed = "position";
		else
			s.eventHandler->PostRoomCenterView(int(JsonGetInt(root.get(), "status")));
	} else {
		malformed = "unknown EVENT";
	}

	if (malformed)
		LogIgnoredRoomText(malformed, text);
}

// Expects a root that passed IsPermissionChange, so the user, the kind and the form of "status"
// are not checked again.
void RoomInbound::ApplyPermission(json_t *root)
{
	SharedUserPtr user = room.FindUser(JsonGetString(root, "userId"));
	if (!user)
		return;
	std::string type = JsonGetString(root, "type");
	// A "speaker" message without "status" gives 0, so value == 1 is false and the speaker is
	// switched off. Only "voice" passes the number itself on; for "speaker" and "paint" a 2 is off
	// as well.
	uint32_t value = ReadStatusNumber(JsonGetString(root, "status"));

	if (type == "voice") {
		room.ApplyMasterAccess(user, false);
		room.SwitchRtcClientRole(user, int(value));
	} else if (type == "speaker") {
		room.SetSpeakerUser(user->UserUniqueId(), value == 1);
	} else if (type == "paint") {
		room.UpdateDrawAccess(user, value == 1);
	} else if (type == "specialRaiseHand") {
		if (user->GetUserRole() == RoleGuest)
			ApplyRaiseHand(user, JsonGetString(root, "userId"), value);
	} else if (type == "inWaitVoice") {
		// Only the end of a wait is acted on. The flag is cleared before posting, so a repeated 0
		// posts nothing more.
		if (value == 0 && user->GetUserRole() == RoleGuest && user->GuestWait()) {
			user->SetGuestWait(false);
			s.eventHandler->PostConnectStatusChanged(user, user->UserConnectStatus());
		}
	}
}

// A value of 1 raises the guest's hand, any other lowers it. Both paths post the connect status
// read at the start; what changes here is the GuestWait flag.
void RoomInbound::ApplyRaiseHand(SharedUserPtr user, const std::string &rtcId, uint32_t value)
{
	int status = user->UserConnectStatus();
	if (value == 1) {
		// A repeated raise is ignored only while the status is still ConnectWaiting; with another
		// status it is applied and posted again.
		if (user->GuestWait() && status == ConnectWaiting)
			return;
		user->SetRtcUid(rtcId);
		user->SetGuestWait(true);
		s.eventHandler->PostConnectStatusChanged(user, status);
		if (s.localUser && s.localUser->GetUserRole() == RoleMaster)
			s.eventHandler->PostUserActive(user, "WAIT");
		return;
	}
	if (!user->GuestWait())
		return;
	user->SetGuestWait(false);
	// Compares the shared pointers, not the ids: only the local user's own object, still waiting,
	// reports a failed connect, and does so ahead of the status change.
	if (status == ConnectWaiting && user == s.localUser)
		s.eventHandler->PostLocalConnectFailed();
	s.eventHandler->PostConnectStatusChanged(user, status);
}

void RoomInbound::OnMuteUserMedia(const QString &message)
{
	std::string text = message.toStdString();
	JsonRef root = ParseRoomText(text);
	std::string type = JsonGetString(root.get(), "type");
	// "mute" must be a JSON boolean, so a 1 or a "true" in quotes is logged and ignored.
	if (!JsonHasString(root.get(), "userId") || !json_is_boolean(json_object_get(root.get(), "mute")) ||
	    (type != "video" && type != "audio")) {
		LogIgnoredRoomText("MuteUserMedia", text);
		return;
	}
	bool mute = JsonGetBool(root.get(), "mute");
	bool local = IsLocal(s.localUser, JsonGetString(root.get(), "userId"));
	if (!local)
		return;
	if (type == "video") {
		// localUser is not null here, since IsLocal returned true. Video is muted in the engine,
		// by nickname, as well as in the room; audio goes through the room alone.
		LiveCoreEngine::GetEngine()->MuteLocalVideoSource(s.localUser->UserNickName(), mute);
		room.MuteLocalVideo(mute);
	} else if (type == "audio") {
		room.MuteUserAudio(mute);
	}
}

void RoomInbound::OnSwicthView(const QString &message)
{
	std::string text = message.toStdString();
	JsonRef root = ParseRoomText(text);
	// No event handler is needed, because this path works through the room only.
	if (!JsonHasString(root.get(), "userId")) {
		LogIgnoredRoomText("switchView", text);
		return;
	}
	std::string rtcUid = JsonGetString(root.get(), "userId");
	room.CheckMainView(rtcUid);
	// The room's CDN mix shows the same user large as the window.
	room.UpdateMixLayout();
}

void RoomInbound::OnSwitchPage(const QString &message)
{
	if (IsNullParameter(s.eventHandler, "OnSwitchDocPage"))
		return;
	std::string text = message.toStdString();
	JsonRef root = ParseRoomText(text);
	json_t *data = JsonGetObject(root.get(), "data");
	// A missing "pageId" passes, but one sent as text, such as "3", is refused.
	if (!data || !JsonIntegerOrMissing(data, "pageId")) {
		LogIgnoredRoomText("assistantSliceControl", text);
		return;
	}
	s.eventHandler->PostSwitchDocPage(int(JsonGetInt(data, "pageId")));
}
