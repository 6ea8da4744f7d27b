/*
 * Carries the join and invitation exchange in both directions and arranges who is mixed where.
 * Outgoing steps let the user record build the payload and queue it with PushRequest. Incoming
 * texts are parsed and checked, the needed values are copied out and the JSON is released before a
 * user's status changes and the event handler is told. waitingUsers, keyed by RTC id, is filled by
 * a join request and searched by a leave. Role switches and the mix layout go to the engine.
 */
#include "RoomManager.h"
#include "EngineEventObserve.h"
#include "JsonAccessors.h"
#include "RoomMessageJson.h"
#include "RoomRequestAcks.h"

#include <obs.h>

// The stage: join requests, invitations, answers, hang-ups and closes, the local RTC
// client role and the mix layout. GUI thread.

void RoomManager::RequestConnect(SharedUserPtr user, bool flag)
{
	if (!user)
		return;
	std::string payload = user->GenRequestConnectMsg(flag);
	blog(LOG_INFO, "[Socket.io]:joinRequest request connect-%s", payload.c_str());
	PushRequest("joinRequest", payload, RequestAcks::RequestConnect());
}

void RoomManager::SendConnect(SharedUserPtr user, bool flag)
{
	if (!user)
		return;
	// Set when the invitation is queued, not when it is answered: IsConnectLimitReached counts an
	// invited user as taking a place.
	user->SetConnectStaus(ConnectInvited);
	std::string payload =
		user->GenSendConnectMsg(loginData.channelId, loginData.account, flag);
	blog(LOG_INFO, "[Socket.io]:send create user connect-%s", payload.c_str());
	PushRequest("joinResponse", payload, RequestAcks::SendConnect());
}

void RoomManager::AnswerConnect(SharedUserPtr user, bool accept)
{
	if (!user)
		return;
	std::string payload = user->GenAnswerConnectMsg(accept);
	blog(LOG_INFO, "[Socket.io]:joinAnswer answer connect-%s", payload.c_str());
	PushRequest("joinAnswer", payload, RequestAcks::AnswerConnect());
}

void RoomManager::HangupConnect(SharedUserPtr user)
{
	if (!user)
		return;
	std::string payload = user->GenHangupConnectMsg(loginData.channelId);
	blog(LOG_INFO, "[Socket.io]:joinLeave hangup connect-%s", payload.c_str());
	PushRequest("joinLeave", payload, RequestAcks::HangupConnect());
	// Has an effect only if the user is the local one, and does not wait for the hang-up to be
	// acknowledged.
	SwitchRtcClientRole(user, 0);
}

void RoomManager::CloseConnect(SharedUserPtr user)
{
	if (!user)
		return;
	user->SetConnectStaus(ConnectClosing);
	std::string payload = user->GenCloseConnectMsg(loginData.channelId, connectMediaType == 1);
	blog(LOG_INFO, "[Socket.io]:send close connect-%s", payload.c_str());
	PushRequest("message", payload, RequestAcks::CloseConnect());
	// If the closed user holds the main view, it is handed to the local user.
	if (user->GetRtcUid() == mainViewUid && localUser)
		SendMainView(localUser);
}

void RoomManager::SwitchRtcClientRole(SharedUserPtr user, int voice)
{
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "SwitchRtcClientRole", "eventHandler");
		return;
	}
	if (!user || !user->IsSelf())
		return;
	int role = voice == 1 ? ClientBroadcaster : ClientAudience;
	if (!user->CheckRtcClientRole(role))
		return;
	LiveCoreEngine::GetEngine()->SetRTCClientRole(role);
	eventHandler->PostLocalRtcRole(role);
	// Only the local guest's stage status follows the role: voice 1 gives ConnectOnStage, anything
	// else ConnectWaiting.
	if (user == localUser && user->GetUserRole() == RoleGuest) {
		int status = voice == 1 ? ConnectOnStage : ConnectWaiting;
		user->SetGuestWait(false);
		user->SetConnectStaus(status);
		eventHandler->PostConnectStatusChanged(user, status);
	}
}

void RoomManager::UpdateMixLayout()
{
	if (!localUser || localUser->GetUserRole() != RoleMaster)
		return;
	// Slot 0 is the main view, and the local user starts there. A remote user who holds the main
	// view swaps places with the local user. Example: local "t", remote "a" and "b" visited in
	// that order, mainViewUid "b": {"t","",""} becomes {"t","a",""} and then {"b","a","t"}.
	std::vector<std::string> layout(rtcUsers.size() + 1);
	layout[0] = localUser->GetRtcUid();
	size_t slot = 1;
	for (const auto &entry : rtcUsers) {
		const SharedUserPtr &user = entry.second;
		if (user) {
			// With no main view chosen, a remote master gets slot 0.
			bool mainByRole = mainViewUid.empty() && user->GetUserRole() == RoleMaster;
			if (mainByRole || mainViewUid == user->GetRtcUid()) {
				layout[0] = user->GetRtcUid();
				layout[slot] = localUser->GetRtcUid();
			} else {
				layout[slot] = user->GetRtcUid();
			}
		}
		// Advances for a null record as well, leaving its slot an empty string.
		slot += 1;
	}
	LiveCoreEngine::GetEngine()->UpdateMixStreamLayout(layout);
}

void RoomManager::OnJoinRequest(const QString &message)
{
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "OnJoinRequest", "eventHandler");
		return;
	}
	json_t *root = ParseRoomText(message);
	json_t *user = JsonGetObject(root, "user");
	if (!user || !JsonHasString(user, "loginId") || !JsonHasString(user, "userId")) {
		LogIgnoredRoomText("joinRequest", message.toStdString());
		json_decref(root);
		return;
	}
	// In this message userId is the RTC id, while loginId is the unique id that FindUser looks up.
	std::string rtcId = JsonGetString(user, "userId");
	SharedUserPtr record = FindUser(JsonGetString(user, "loginId"));
	json_decref(root);
	if (!record || rtcId.empty())
		return;
	// Must come before SetRtcUid: waitingUsers is keyed by RTC id, and the old key is lost once
	// the record has the new one.
	DropWaitingEntry(record);
	record->SetRtcUid(rtcId);
	record->SetConnectStaus(ConnectWaiting);
	eventHandler->PostConnectStatusChanged(record, ConnectWaiting);
	eventHandler->PostJoinRequest(record);
	if (localUser && localUser->GetUserRole() == RoleMaster)
		eventHandler->PostUserActive(record, "WAIT");
	waitingUsers[rtcId] = record;
}

void RoomManager::OnJoinLeave(const QString &message)
{
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "OnJoinLeave", "eventHandler");
		return;
	}
	json_t *root = ParseRoomText(message);
	json_t *user = JsonGetObject(root, "user");
	if (!user || !JsonHasString(user, "userId")) {
		LogIgnoredRoomText("joinLeave", message.toStdString());
		json_decref(root);
		return;
	}
	auto found = waitingUsers.find(JsonGetString(user, "userId"));
	json_decref(root);
	// A user already on stage is not found, since OnRtcUserJoin removes the waiting entry; such a
	// leave changes nothing here.
	if (found == waitingUsers.end() || !found->second)
		return;
	SharedUserPtr record = found->second;
	// Undoes the RTC id given by OnJoinRequest.
	record->SetRtcUid(record->UserUniqueId());
	record->SetConnectStaus(ConnectNone);
	eventHandler->PostConnectStatusChanged(record, ConnectNone);
	eventHandler->PostJoinLeave(record);
	waitingUsers.erase(found);
}

void RoomManager::OnJoinAnswer(const QString &message)
{
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "OnInviteAnswer", "eventHandler");
		return;
	}
	json_t *root = ParseRoomText(message);
	if (!JsonHasString(root, "userId") || !json_is_integer(json_object_get(root, "status"))) {
		LogIgnoredRoomText("joinAnswer", message.toStdString());
		json_decref(root);
		return;
	}
	SharedUserPtr record = FindUser(JsonGetString(root, "userId"));
	json_int_t status = JsonGetInt(root, "status");
	json_decref(root);
	if (!record)
		return;
	// 0 is a refusal and puts the user back to waiting; 1 is reported as accepted. Any other
	// number is reported as not accepted and leaves the status alone.
	if (status == 0) {
		record->SetGuestWait(false);
		record->SetConnectStaus(ConnectWaiting);
		eventHandler->PostConnectStatusChanged(record, ConnectWaiting);
	}
	eventHandler->PostRemoteInviteAnswer(record, status == 1);
}

void RoomManager::OnJoinResponse(const QString &message)
{
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "OnConnectResponse", "eventHandler");
		return;
	}
	json_t *root = ParseRoomText(message);
	json_t *user = JsonGetObject(root, "user");
	if (!user || !JsonHasString(user, "userId") ||
	    !json_is_integer(json_object_get(root, "needAnswer"))) {
		LogIgnoredRoomText("joinResponse", message.toStdString());
		json_decref(root);
		return;
	}
	json_int_t needAnswer = JsonGetInt(root, "needAnswer");
	SharedUserPtr record = FindUser(JsonGetString(user, "userId"));
	json_decref(root);
	if (!record || !record->IsSelf())
		return;
	if (needAnswer == 1) {
		int status = record->UserConnectStatus();
		// A guest who is already waiting with GuestWait set, or anyone on stage, accepts without
		// being asked; otherwise the event handler is told of the invitation.
		if ((record->GuestWait() && status == ConnectWaiting) || status == ConnectOnStage)
			AnswerConnect(localUser, true);
		else
			eventHandler->PostLocalInviteRequest();
		return;
	}
	RequestConnect(record, false);
	eventHandler->PostLocalConnectResponse();
}
