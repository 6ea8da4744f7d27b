/*
 * Turns each inbound message text into changes of user records, the online count and local media,
 * and into posts on eventHandler. OnMessage picks its branch by the "EVENT" text, while the other
 * three slots take one kind each. The JSON shape is checked before anything is changed. Each slot
 * owns the document it parsed and has to release it on every way out, so texts and objects
 * borrowed from it are used or copied before that.
 */
#include "RoomManager.h"
#include "EngineEventObserve.h"
#include "JsonAccessors.h"
#include "RoomMessageJson.h"

#include <obs.h>

#include <cstring>

// Room messages from the service ("message", "MuteUserMedia", "switchView",
// "assistantSliceControl"), posted to these slots by the socket's listeners. GUI thread.
// A message without the members its kind needs, or with members of the wrong JSON type,
// is dropped with one log line and changes nothing.

namespace {

// False while there is no local user, so a caller that gets true may use localUser without a check
// of its own, as OnMuteUserMedia does.
bool IsLocal(const SharedUserPtr &localUser, const char *userId)
{
	return localUser && localUser->UserUniqueId() == userId;
}

// The "userId" text of the object member key, or null when either is missing.
const char *NestedUserId(json_t *root, const char *key)
{
	// The text returned is borrowed from root and must not be used after root is released.
	json_t *object = JsonGetObject(root, key);
	return JsonHasString(object, "userId") ? JsonGetString(object, "userId") : nullptr;
}

// These kinds have to match the branches of ApplyPermission: one added only here would be accepted
// and logged, then change nothing.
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

void RoomManager::OnMessage(const QString &message)
{
	// This check lets the branches below, and ApplyPermission and ApplyRaiseHand called from them,
	// post without checking eventHandler again.
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "OnMessage", "eventHandler");
		return;
	}
	std::string text = message.toStdString();
	json_t *root = ParseRoomText(text);
	// Text that does not parse and a document without "EVENT" both end up as an empty kind. The
	// root may then be null, which json_decref accepts.
	std::string kind = JsonGetString(root, "EVENT");
	if (kind.empty()) {
		LogIgnoredRoomText("room message", text);
		json_decref(root);
		return;
	}
	bool active = LiveCoreEngine::GetEngine()->IsActive();
	// A branch that refuses the message names the reason here instead of returning. An early
	// return would skip the single log line and the release of root at the end.
	const char *malformed = nullptr;

	if (kind == "LOGIN") {
		json_t *user = JsonGetObject(root, "user");
		const char *userId = NestedUserId(root, "user");
		// An empty id is refused along with a missing one, since ParseUser would store the record
		// in roomUsers under that id.
		if (!userId || !*userId || !IsUserRecord(user) ||
		    !JsonIntegerOrMissing(root, "onlineUserNumber")) {
			malformed = "LOGIN";
		} else {
			// The count is taken before the filter below. A login with "onlineUserNumber" 12 and
			// "userSource" "chatroom" sets the count to 12 but makes no record, and the same goes
			// for the local user's own login.
			onlineUserCount = int32_t(JsonGetInt(root, "onlineUserNumber"));
			if (strcmp(JsonGetString(user, "userSource"), "chatroom") != 0 &&
			    !IsLocal(localUser, userId))
				ParseUser(userId, user);
		}
	} else if (kind == "LOGOUT") {
		if (!JsonHasString(root, "userId") ||
		    !JsonIntegerOrMissing(root, "onlineUserNumber")) {
			malformed = "LOGOUT";
		} else {
			onlineUserCount = int32_t(JsonGetInt(root, "onlineUserNumber"));
			RemoveUser(JsonGetString(root, "userId"));
		}
	} else if (kind == "LOGOUT_EXCEED") {
		blog(LOG_INFO, "[socket.io]:LOGOUT_EXCEED-%s", text.c_str());
	} else if (kind == "RELOGIN" || kind == "KICK") {
		// A malformed one leaves only the line that says it was ignored.
		const char *userId = NestedUserId(root, "user");
		if (!userId) {
			malformed = kind == "KICK" ? "KICK" : "RELOGIN";
		} else {
			if (kind == "RELOGIN")
				blog(LOG_INFO, "[Socket.io]:RELOGIN-%s", text.c_str());
			// The exit is posted only when the message names the local user, with 0 for KICK and 1
			// for RELOGIN.
			if (IsLocal(localUser, userId))
				eventHandler->PostRoomExit(kind == "KICK" ? 0 : 1);
		}
	} else if (kind == "TOKEN_EXPIRED") {
		RequestSocketToken();
	} else if (kind == "SET_NICK") {
		if (!JsonHasString(root, "userId") || !JsonHasString(root, "nick")) {
			malformed = "SET_NICK";
		} else if (SharedUserPtr user = FindUser(JsonGetString(root, "userId"))) {
			std::string nick = JsonGetString(root, "nick");
			// The setter's result is not looked at here, so the post follows even for an unchanged
			// nick; ParseUser posts only when the setter returns true. A user without a record is
			// passed over without a log line.
			user->SetNickName(nick);
			eventHandler->PostNicknameChanged(user, nick);
		}
	} else if (kind == "ADD_SHIELD" || kind == "REMOVE_SHIELD") {
		const char *userId = NestedUserId(root, "data");
		bool forbid = kind == "ADD_SHIELD";
		if (!userId) {
			malformed = "shield";
		} else if (SharedUserPtr user = FindUser(userId)) {
			user->SetForbitSpeak(forbid);
			eventHandler->PostForbitSpeak(user, forbid);
		}
	} else if (kind == "TEACHER_SET_PERMISSION") {
		if (!IsPermissionChange(root)) {
			malformed = "permission";
		} else {
			blog(LOG_INFO, "[socket.io]:permisson-%s", text.c_str());
			ApplyPermission(root);
		}
	} else if (kind == "SPEAK" || kind == "S_QUESTION" || kind == "T_ANSWER") {
		const char *userId = NestedUserId(root, "user");
		// Only a missing id counts as malformed. A well-formed message about a user who has no
		// record is ignored silently.
		if (!userId)
			malformed = "activity";
		else if (SharedUserPtr user = FindUser(userId))
			eventHandler->PostUserActive(user, kind);
	} else if (kind == "onSliceID") {
		json_t *data = json_object_get(root, "data");
		// A missing "data" is accepted and the text is still forwarded, but a "data" that is there
		// has to be an object. While the engine is not active, a good message is dropped without a
		// log line.
		if (data &&
		    (!json_is_object(data) || !JsonIntegerOrMissing(data, "pptAndVedioPosition"))) {
			malformed = "onSliceID";
		} else if (active) {
			eventHandler->PostRecvDocSockMsg(text);
			if (data)
				eventHandler->PostRoomCenterView(
					int(JsonGetInt(data, "pptAndVedioPosition")));
		}
	} else if (kind == "onSliceStart" || kind == "onSliceOpen") {
		json_t *data = json_object_get(root, "data");
		if (!IsDocumentPosition(data)) {
			// onSliceStart passes whether or not the engine is active; onSliceOpen passes only
			// while it is. The raw text is posted before RecvOpenDocuemt handles the position.
			malformed = "document";
		} else if (kind == "onSliceStart" || active) {
			eventHandler->PostRecvDocSockMsg(text);
			if (data)
				RecvOpenDocuemt(data);
		}
	} else if (kind == "onSliceDraw" || kind == "onSliceControl") {
		if (active)
			eventHandler->PostRecvDocSockMsg(text);
	} else if (kind == "changeVideoAndPPTPosition") {
		// The number is required here, unlike the position in onSliceID: a missing "status", or
		// one sent as text, is refused.
		if (!json_is_integer(json_object_get(root, "status")))
			malformed = "position";
		else
			eventHandler->PostRoomCenterView(int(JsonGetInt(root, "status")));
	} else {
		malformed = "unknown EVENT";
	}

	if (malformed)
		LogIgnoredRoomText(malformed, text);
	json_decref(root);
}

void RoomManager::ApplyPermission(json_t *root)
{
	SharedUserPtr user = FindUser(JsonGetString(root, "userId"));
	if (!user)
		return;
	std::string type = JsonGetString(root, "type");
	// For "speaker" and "paint" only the value 1 grants; 0 or 2 both withdraw. "voice" hands the
	// number on as it is.
	uint32_t value = ReadStatusNumber(JsonGetString(root, "status"));

	if (type == "voice") {
		ApplyMasterAccess(user, false);
		SwitchRtcClientRole(user, int(value));
	} else if (type == "speaker") {
		SetSpeakerUser(user->UserUniqueId(), value == 1);
	} else if (type == "paint") {
		UpdateDrawAccess(user, value == 1);
	} else if (type == "specialRaiseHand") {
		if (user->GetUserRole() == RoleGuest)
			ApplyRaiseHand(user, JsonGetString(root, "userId"), value);
	} else if (type == "inWaitVoice") {
		// Only 0 has an effect, and only for a guest whose wait flag is set. Clearing the flag
		// means that a repeated message posts nothing.
		if (value == 0 && user->GetUserRole() == RoleGuest && user->GuestWait()) {
			user->SetGuestWait(false);
			eventHandler->PostConnectStatusChanged(user, user->UserConnectStatus());
		}
	}
}

// The value 1 raises the hand and every other value lowers it. The connect status is only read
// here; what changes is the wait flag and, on raising, the RTC id.
void RoomManager::ApplyRaiseHand(SharedUserPtr user, const std::string &rtcId, uint32_t value)
{
	int status = user->UserConnectStatus();
	if (value == 1) {
		// A repeated raise is dropped only when both the flag and the status say waiting. If the
		// flag is set but the status differs, the raise is applied and posted again.
		if (user->GuestWait() && status == ConnectWaiting)
			return;
		user->SetRtcUid(rtcId);
		user->SetGuestWait(true);
		eventHandler->PostConnectStatusChanged(user, status);
		if (localUser && localUser->GetUserRole() == RoleMaster)
			eventHandler->PostUserActive(user, "WAIT");
		return;
	}
	if (!user->GuestWait())
		return;
	user->SetGuestWait(false);
	// Compares the record objects, not their ids. A local user whose hand is lowered while still
	// ConnectWaiting gets the failure post before the status post.
	if (status == ConnectWaiting && user == localUser)
		eventHandler->PostLocalConnectFailed();
	eventHandler->PostConnectStatusChanged(user, status);
}

void RoomManager::OnMuteUserMedia(const QString &message)
{
	std::string text = message.toStdString();
	json_t *root = ParseRoomText(text);
	std::string type = JsonGetString(root, "type");
	// "mute" must be a JSON boolean, so 1 or "true" is refused rather than read as a wish to
	// unmute.
	if (!JsonHasString(root, "userId") || !json_is_boolean(json_object_get(root, "mute")) ||
	    (type != "video" && type != "audio")) {
		LogIgnoredRoomText("MuteUserMedia", text);
		json_decref(root);
		return;
	}
	bool mute = JsonGetBool(root, "mute");
	// Both values are taken out before the release, because the id text belongs to root.
	bool local = IsLocal(localUser, JsonGetString(root, "userId"));
	json_decref(root);
	if (!local)
		return;
	if (type == "video") {
		// MuteLocalVideo does not touch the video source, so the source is muted here; the record,
		// the RTC stream and the post are left to that method.
		LiveCoreEngine::GetEngine()->MuteLocalVideoSource(localUser->UserNickName(), mute);
		MuteLocalVideo(mute);
	} else if (type == "audio") {
		MuteUserAudio(mute);
	}
}

void RoomManager::OnSwicthView(const QString &message)
{
	std::string text = message.toStdString();
	json_t *root = ParseRoomText(text);
	if (!JsonHasString(root, "userId")) {
		LogIgnoredRoomText("switchView", text);
		json_decref(root);
		return;
	}
	// A copy, because root is released before CheckMainView uses the id.
	std::string rtcUid = JsonGetString(root, "userId");
	json_decref(root);
	CheckMainView(rtcUid);
}

void RoomManager::OnSwitchPage(const QString &message)
{
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "OnSwitchDocPage", "eventHandler");
		return;
	}
	std::string text = message.toStdString();
	json_t *root = ParseRoomText(text);
	json_t *data = JsonGetObject(root, "data");
	// "data" has to be an object, but "pageId" may be missing; one that is there must be an
	// integer.
	if (!data || !JsonIntegerOrMissing(data, "pageId")) {
		LogIgnoredRoomText("assistantSliceControl", text);
		json_decref(root);
		return;
	}
	eventHandler->PostSwitchDocPage(int(JsonGetInt(data, "pageId")));
	json_decref(root);
}
