/*
 * Sends the host's commands to the room and applies their results. A command method builds a
 * message text from the target user and the login data, queues it with PushRequest and attaches an
 * acknowledgement function, mostly one that carries the user's id. The matching slot finds the
 * user again by that id, changes the user, the user list or the main view, and an event goes out
 * through eventHandler. Remote mutes differ: their flag is set before sending. Access rights are
 * written through ApplyAccess, while mainViewUid and speakerUserId remember the current main view
 * and speaker.
 */
#include "RoomManager.h"
#include "EngineEventObserve.h"
#include "RoomMessageJson.h"
#include "RoomRequestAcks.h"

#include <obs.h>

// Room commands of the host: main view, rights, chat ban, kick, remote mutes. GUI thread.
// The state a command changes is applied when its acknowledgement comes back: the
// acknowledgement functions post to the slots below.

void RoomManager::CheckMainView(const std::string &rtcUid)
{
	// Without a handler the uid is not stored either, so the same uid still counts as new, and is
	// announced, once a handler exists.
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "CheckMainView", "eventHandler");
		return;
	}
	if (rtcUid == mainViewUid)
		return;
	mainViewUid = rtcUid;
	eventHandler->PostEngineMainView(rtcUid);
}

void RoomManager::SendMainView(SharedUserPtr user)
{
	if (!user)
		return;
	std::string payload = user->GenSetMainViewMsg(loginData.channelId);
	blog(LOG_INFO, "[Socket.io]:send  user mainview %s", payload.c_str());
	// mainViewUid is left alone here; it follows in OnSetMainView.
	PushRequest("switchView", payload, RequestAcks::SendMainView(this, user->GetRtcUid()));
}

void RoomManager::OnSetMainView(const QString &rtcUid)
{
	CheckMainView(rtcUid.toStdString());
	// The layout is refreshed even when CheckMainView found the same uid and posted nothing.
	UpdateMixLayout();
}

void RoomManager::SetUserDrawAccess(SharedUserPtr user, bool on)
{
	if (!user)
		return;
	// The acknowledgement gets the id, not the user object: the user may have left by the time it
	// arrives, and OnSetDrawSuccess then finds nobody and does nothing.
	std::string uniqueId = user->UserUniqueId();
	std::string payload = user->GenAccessMsg(loginData.channelId, sessionId, "paint", on);
	blog(LOG_INFO, "[Socket.io]:send user permisson %s", payload.c_str());
	PushRequest("message", payload, RequestAcks::SetUserDrawAccess(this, uniqueId, on));
}

void RoomManager::SetUserMasterAccess(SharedUserPtr user, bool on)
{
	if (!user)
		return;
	std::string uniqueId = user->UserUniqueId();
	std::string payload = user->GenAccessMsg(loginData.channelId, sessionId, "speaker", on);
	blog(LOG_INFO, "[Socket.io]:send master permisson %s", payload.c_str());
	PushRequest("message", payload, RequestAcks::SetUserMasterAccess(this, uniqueId, on));
}

void RoomManager::OnSetDrawSuccess(const QString &uniqueId, bool draw)
{
	if (SharedUserPtr user = FindUser(uniqueId.toStdString()))
		UpdateDrawAccess(user, draw);
}

// The master right itself changes when the server's permission message arrives.
void RoomManager::OnSetMasterSuccess(const QString &uniqueId, bool master)
{
	// A granted right asks for this user's view as the main view, a withdrawn one for the local
	// user's. Either is a new request with its own acknowledgement.
	SharedUserPtr user = FindUser(uniqueId.toStdString());
	if (!user)
		return;
	if (master)
		SendMainView(user);
	else if (localUser)
		SendMainView(localUser);
}

// Sets one of the two rights, picked by master, and posts the resulting access level. The setter
// tells whether the value changed; an unchanged value is announced only if always is true. For
// example, granting drawing to a user who already has it posts nothing through ApplyDrawAccess but
// does post through UpdateDrawAccess.
void RoomManager::ApplyAccess(SharedUserPtr user, bool on, bool master, bool always)
{
	if (!user)
		return;
	bool changed = master ? user->SetMasterAccess(on) : user->SetDrawAccess(on);
	if (!changed && !always)
		return;
	// Tested after the setter, so the right is stored even when there is nobody to tell.
	if (!eventHandler)
		return;
	// Read after the setter has run, so that the event carries the new level.
	int level = user->UserAccessLevel();
	if (user->IsSelf()) {
		if (master)
			eventHandler->PostLocalMasterAccess(level);
		else
			eventHandler->PostLocalDrawAccess(level);
	} else {
		if (master)
			eventHandler->PostRemoteMasterAccess(user, level);
		else
			eventHandler->PostRemoteDrawAccess(user, level);
	}
}

void RoomManager::ApplyDrawAccess(SharedUserPtr user, bool on)
{
	ApplyAccess(user, on, false, false);
}

void RoomManager::ApplyMasterAccess(SharedUserPtr user, bool on)
{
	ApplyAccess(user, on, true, false);
}

void RoomManager::UpdateDrawAccess(SharedUserPtr user, bool on)
{
	ApplyAccess(user, on, false, true);
}

void RoomManager::UpdateMasterAccess(SharedUserPtr user, bool on)
{
	ApplyAccess(user, on, true, true);
}

// Keeps at most one speaker.
void RoomManager::SetSpeakerUser(const std::string &uniqueId, bool on)
{
	if (speakerUserId.empty()) {
		if (SharedUserPtr user = FindUser(uniqueId))
			UpdateMasterAccess(user, on);
		speakerUserId = uniqueId;
		return;
	}
	if (speakerUserId == uniqueId) {
		if (SharedUserPtr user = FindUser(uniqueId))
			UpdateMasterAccess(user, on);
		return;
	}
	// Handover, for example from "a" to "b": "a" loses the right first, then "b" receives the
	// value of on and becomes the remembered speaker.
	if (SharedUserPtr previous = FindUser(speakerUserId))
		UpdateMasterAccess(previous, false);
	if (SharedUserPtr user = FindUser(uniqueId)) {
		UpdateMasterAccess(user, on);
		speakerUserId = uniqueId;
	}
}

void RoomManager::ForbitUser(SharedUserPtr user, bool forbid)
{
	if (!user)
		return;
	std::string payload =
		user->GenForbitSpeakMsg(loginData.channelId, loginData.account, forbid);
	blog(LOG_INFO, "[Socket.io]:send user forbit %s", payload.c_str());
	PushRequest("message", payload,
		    RequestAcks::ForbitUser(this, user->UserUniqueId(), forbid));
}

void RoomManager::OnForbitUser(const QString &uniqueId, bool value)
{
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "OnForbitUser", "eventHandler");
		return;
	}
	SharedUserPtr user = FindUser(uniqueId.toStdString());
	if (!user)
		return;
	user->SetForbitSpeak(value);
	eventHandler->PostForbitSpeak(user, value);
}

void RoomManager::KickUser(SharedUserPtr user)
{
	if (!user)
		return;
	std::string payload = user->GenKickMsg(loginData.channelId, loginData.account);
	blog(LOG_INFO, "[Socket.io]:send kick user %s-%s", user->UserUniqueId().c_str(),
	     payload.c_str());
	// The user stays in the list until OnKickUser removes it.
	PushRequest("message", payload, RequestAcks::KickUser(this, user->UserUniqueId()));
}

void RoomManager::OnKickUser(const QString &uniqueId)
{
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "OnKickUser", "eventHandler");
		return;
	}
	RemoveUser(uniqueId.toStdString());
}

void RoomManager::MuteUserAudio(SharedUserPtr user, bool mute)
{
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "MuteUserAudio", "eventHandler");
		return;
	}
	if (!user)
		return;
	// Set at once, because the acknowledgement function below is given neither the room nor the
	// user and so cannot set it later.
	user->SetAudioMute(mute);
	std::string payload = user->GenMuteMediaMsg(loginData.channelId, "audio", mute);
	blog(LOG_INFO, "[Socket.io]:send mute user audio %s-%s", user->UserUniqueId().c_str(),
	     payload.c_str());
	PushRequest("message", payload, RequestAcks::MuteUserAudio());
}

void RoomManager::MuteUserVideo(SharedUserPtr user, bool mute)
{
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "MuteUserVideo", "eventHandler");
		return;
	}
	if (!user)
		return;
	user->SetVideoMute(mute);
	std::string payload = user->GenMuteMediaMsg(loginData.channelId, "video", mute);
	blog(LOG_INFO, "[Socket.io]:send mute user video %s-%s", user->UserUniqueId().c_str(),
	     payload.c_str());
	PushRequest("message", payload, RequestAcks::MuteUserVideo());
}
