/*
 * Carries a user on and off the stage, between the room's socket messages and the RTC channel.
 * Outgoing calls turn a user record into a payload and push it through RoomManager with an
 * acknowledgement and an unconfirmed handler; incoming messages are parsed, checked for their
 * members and matched to a record before a status changes. RTC joins and leaves then move that
 * record between the room, waiting, RTC and pending maps of RoomParticipants, which this code
 * shares with the rest of the room. The mix layout is computed from the RTC map and the main view
 * id, so it is updated after both have changed.
 */
#include "RoomStage.h"
#include "EngineEventObserve.h"
#include "JsonAccessors.h"
#include "NullParameter.h"
#include "RoomMessageJson.h"
#include "RoomParticipants.h"
#include "RoomRequestAcks.h"
#include "RoomShared.h"

#include <obs.h>

#include <enginekit/EngineHelpers.h>

RoomStage::RoomStage(RoomManager &room, RoomShared &shared, RoomParticipants &participants)
    : room(room), s(shared), participants(participants)
{
}

// A null user sends nothing, here and in the other outgoing calls. The local status stays as it
// is: a request only asks, and the change comes with a later message or RTC event.
void RoomStage::RequestConnect(SharedUserPtr user, bool flag)
{
	if (!user)
		return;
	std::string payload = user->GenRequestConnectMsg(flag);
	blog(LOG_INFO, "[Socket.io]:joinRequest request connect-%s", payload.c_str());
	room.PushRequest("joinRequest", payload, RequestAcks::RequestConnect(),
			 RequestAcks::Unconfirmed(&room, "RequestConnect"));
}

void RoomStage::SendConnect(SharedUserPtr user, bool flag)
{
	if (!user)
		return;
	// The status becomes ConnectInvited before the payload is built and before any
	// acknowledgement, so the record already counts as invited while the push is under way.
	user->SetConnectStaus(ConnectInvited);
	std::string payload =
		user->GenSendConnectMsg(s.loginData.channelId, s.loginData.account, flag);
	blog(LOG_INFO, "[Socket.io]:send create user connect-%s", payload.c_str());
	room.PushRequest("joinResponse", payload, RequestAcks::SendConnect(),
			 RequestAcks::Unconfirmed(&room, "Invite", user));
}

void RoomStage::AnswerConnect(SharedUserPtr user, bool accept)
{
	if (!user)
		return;
	std::string payload = user->GenAnswerConnectMsg(accept);
	blog(LOG_INFO, "[Socket.io]:joinAnswer answer connect-%s", payload.c_str());
	room.PushRequest("joinAnswer", payload, RequestAcks::AnswerConnect(),
			 RequestAcks::Unconfirmed(&room, accept ? "Accept" : "Decline"));
}

void RoomStage::HangupConnect(SharedUserPtr user)
{
	if (!user)
		return;
	std::string payload = user->GenHangupConnectMsg(s.loginData.channelId);
	blog(LOG_INFO, "[Socket.io]:joinLeave hangup connect-%s", payload.c_str());
	room.PushRequest("joinLeave", payload, RequestAcks::HangupConnect(),
			 RequestAcks::Unconfirmed(&room, "Hangup", user));
	// Has an effect only when the user hung up is the local one, because SwitchRtcClientRole
	// returns for anyone else. The local client then drops to the audience role without waiting
	// for the acknowledgement.
	SwitchRtcClientRole(user, 0);
}

void RoomStage::CloseConnect(SharedUserPtr user)
{
	if (!user)
		return;
	user->SetConnectStaus(ConnectClosing);
	std::string payload = user->GenCloseConnectMsg(s.loginData.channelId, s.connectMediaType == 1);
	blog(LOG_INFO, "[Socket.io]:send close connect-%s", payload.c_str());
	room.PushRequest("message", payload, RequestAcks::CloseConnect(),
			 RequestAcks::Unconfirmed(&room, "CloseConnect", user));
	// A user being closed may not keep the main view: if it is the one shown there, the room is
	// told to show the local user instead.
	if (user->GetRtcUid() == room.GetMainViewUid() && s.localUser)
		room.SendMainView(s.localUser);
}

// A voice of 1 asks for the broadcaster role, any other value for the audience role. Only the
// local user's own record gets past the checks, since the engine holds a single client role for
// this machine.
void RoomStage::SwitchRtcClientRole(SharedUserPtr user, int voice)
{
	if (IsNullParameter(s.eventHandler, "SwitchRtcClientRole"))
		return;
	if (!user || !user->IsSelf())
		return;
	int role = voice == 1 ? ClientBroadcaster : ClientAudience;
	if (!user->CheckRtcClientRole(role))
		return;
	LiveCoreEngine::GetEngine()->SetRTCClientRole(role);
	s.eventHandler->PostLocalRtcRole(role);
	// A guest's stage status follows its role: voice 1 gives ConnectOnStage, otherwise
	// ConnectWaiting. Its wait flag is cleared in both cases, so a later invitation is not
	// accepted automatically by OnJoinResponse on the strength of an old request.
	if (user == s.localUser && user->GetUserRole() == RoleGuest) {
		int status = voice == 1 ? ConnectOnStage : ConnectWaiting;
		user->SetGuestWait(false);
		user->SetConnectStaus(status);
		s.eventHandler->PostConnectStatusChanged(user, status);
	}
}

void RoomStage::UpdateMixLayout()
{
	if (!s.localUser || s.localUser->GetUserRole() != RoleMaster)
		return;
	// Slot 0 is the main picture and each RTC map entry owns one later slot. The local master
	// starts in slot 0 and trades places with whoever holds the main view. With local user M, RTC
	// users A and B in that order and B in the main view, the result is B, A, M.
	std::vector<std::string> layout(participants.RtcUsers().size() + 1);
	layout[0] = s.localUser->GetRtcUid();
	size_t slot = 1;
	for (const auto &entry : participants.RtcUsers()) {
		const SharedUserPtr &user = entry.second;
		if (user) {
			// While no main view is chosen, a remote user with the master role takes the main
			// picture; without one, the local user keeps it.
			bool mainByRole = room.GetMainViewUid().empty() && user->GetUserRole() == RoleMaster;
			if (mainByRole || room.GetMainViewUid() == user->GetRtcUid()) {
				layout[0] = user->GetRtcUid();
				layout[slot] = s.localUser->GetRtcUid();
			} else {
				layout[slot] = user->GetRtcUid();
			}
		}
		// Advances for a null record too, which leaves an empty id in that slot and keeps the
		// others matched to their map positions.
		slot += 1;
	}
	LiveCoreEngine::GetEngine()->UpdateMixStreamLayout(layout);
}

void RoomStage::OnJoinRequest(const QString &message)
{
	if (IsNullParameter(s.eventHandler, "OnJoinRequest"))
		return;
	JsonRef root = ParseRoomText(message);
	json_t *user = JsonGetObject(root.get(), "user");
	// The message carries two ids: loginId finds the room's record, userId is the id the user will
	// have in the RTC channel. Both must be strings, or the message is logged and ignored.
	if (!user || !JsonHasString(user, "loginId") || !JsonHasString(user, "userId")) {
		LogIgnoredRoomText("joinRequest", message.toStdString());
		return;
	}
	std::string rtcId = JsonGetString(user, "userId");
	SharedUserPtr record = room.FindUser(JsonGetString(user, "loginId"));
	if (!record || rtcId.empty())
		return;
	// The waiting map is keyed by RTC id, so the record's earlier entry is dropped before the id
	// changes. A repeated request thus ends as one entry under the new id, added at the end.
	participants.DropWaitingEntry(record);
	record->SetRtcUid(rtcId);
	record->SetConnectStaus(ConnectWaiting);
	s.eventHandler->PostConnectStatusChanged(record, ConnectWaiting);
	s.eventHandler->PostJoinRequest(record);
	if (s.localUser && s.localUser->GetUserRole() == RoleMaster)
		s.eventHandler->PostUserActive(record, "WAIT");
	participants.WaitingUsers()[rtcId] = record;
}

void RoomStage::OnJoinLeave(const QString &message)
{
	if (IsNullParameter(s.eventHandler, "OnJoinLeave"))
		return;
	JsonRef root = ParseRoomText(message);
	json_t *user = JsonGetObject(root.get(), "user");
	if (!user || !JsonHasString(user, "userId")) {
		LogIgnoredRoomText("joinLeave", message.toStdString());
		return;
	}
	auto found = participants.WaitingUsers().find(JsonGetString(user, "userId"));
	if (found == participants.WaitingUsers().end() || !found->second)
		return;
	// This copy keeps the record alive once its map entry is erased below. The iterator is used
	// again for that erase, so nothing in between may remove the entry.
	SharedUserPtr record = found->second;
	// The RTC id given by the join request is taken back, and the record's own unique id stands in
	// for it again.
	record->SetRtcUid(record->UserUniqueId());
	record->SetConnectStaus(ConnectNone);
	s.eventHandler->PostConnectStatusChanged(record, ConnectNone);
	s.eventHandler->PostJoinLeave(record);
	participants.WaitingUsers().erase(found);
}

void RoomStage::OnJoinAnswer(const QString &message)
{
	if (IsNullParameter(s.eventHandler, "OnInviteAnswer"))
		return;
	JsonRef root = ParseRoomText(message);
	if (!JsonHasString(root.get(), "userId") || !json_is_integer(json_object_get(root.get(), "status"))) {
		LogIgnoredRoomText("joinAnswer", message.toStdString());
		return;
	}
	SharedUserPtr record = room.FindUser(JsonGetString(root.get(), "userId"));
	json_int_t status = JsonGetInt(root.get(), "status");
	if (!record)
		return;
	// Status 0 puts the user back to waiting, and status 1 is reported as an acceptance. Any other
	// integer is reported as not accepted and leaves the record's status alone.
	if (status == 0) {
		record->SetGuestWait(false);
		record->SetConnectStaus(ConnectWaiting);
		s.eventHandler->PostConnectStatusChanged(record, ConnectWaiting);
	}
	s.eventHandler->PostRemoteInviteAnswer(record, status == 1);
}

void RoomStage::OnJoinResponse(const QString &message)
{
	if (IsNullParameter(s.eventHandler, "OnConnectResponse"))
		return;
	JsonRef root = ParseRoomText(message);
	json_t *user = JsonGetObject(root.get(), "user");
	if (!user || !JsonHasString(user, "userId") ||
	    !json_is_integer(json_object_get(root.get(), "needAnswer"))) {
		LogIgnoredRoomText("joinResponse", message.toStdString());
		return;
	}
	json_int_t needAnswer = JsonGetInt(root.get(), "needAnswer");
	SharedUserPtr record = room.FindUser(JsonGetString(user, "userId"));
	if (!record || !record->IsSelf())
		return;
	// An invitation that needs an answer is accepted without asking when the local user already
	// has a request waiting or is already on stage; otherwise the user is prompted. When no answer
	// is needed, a connect request goes out straight away.
	if (needAnswer == 1) {
		int status = record->UserConnectStatus();
		if ((record->GuestWait() && status == ConnectWaiting) || status == ConnectOnStage)
			AnswerConnect(s.localUser, true);
		else
			s.eventHandler->PostLocalInviteRequest();
		return;
	}
	RequestConnect(record, false);
	s.eventHandler->PostLocalConnectResponse();
}

void RoomStage::OnRtcUserJoin(const QString &rtcIdText)
{
	if (IsNullParameter(s.eventHandler, "OnRtcUserJoin"))
		return;
	int64_t start = GetCurrentTimestampMS();
	std::string rtcId = rtcIdText.toStdString();
	if (rtcId.empty()) {
		blog(LOG_INFO, "[Socket.IO]:RTC user without an id ignored");
		return;
	}
	SharedUserPtr user;
	int tag = -1;
	// The maps are searched from the best known to the least: room users, waiting users, then
	// users who left the RTC channel earlier. The room map is keyed by unique id, so the first
	// test matches only users whose unique id equals the RTC id. The tag goes into the log line to
	// tell which map matched.
	if (auto known = participants.RoomUsers().find(rtcId); known != participants.RoomUsers().end() && known->second) {
		user = known->second;
		participants.RtcUsers()[rtcId] = user;
		participants.WaitingUsers().erase(rtcId);
		tag = 0;
	} else if (auto waiting = participants.WaitingUsers().find(rtcId);
		   waiting != participants.WaitingUsers().end() && waiting->second) {
		user = waiting->second;
		participants.RtcUsers()[rtcId] = user;
		participants.RoomUsers()[user->UserUniqueId()] = user;
		participants.WaitingUsers().erase(waiting);
		tag = 1;
	} else if (auto pending = participants.PendingRtcUsers().find(rtcId);
		   pending != participants.PendingRtcUsers().end() && pending->second) {
		SharedUserPtr record = pending->second;
		// The room may have gained its own record for this person while the old one was pending.
		// The room's record wins and takes over the RTC id, so that one person is not shown
		// through two records.
		if (auto existing = participants.RoomUsers().find(record->UserUniqueId());
		    existing != participants.RoomUsers().end() && existing->second) {
			existing->second->SetRtcUid(record->GetRtcUid());
			user = existing->second;
			blog(LOG_INFO, "[Socket.IO]:Find Exist RTC User Info-%s-%d",
			     record->UserUniqueId().c_str(), 0);
		} else {
			user = record;
			participants.RoomUsers()[user->UserUniqueId()] = user;
		}
		participants.RtcUsers()[rtcId] = user;
		participants.PendingRtcUsers().erase(rtcId);
		tag = 3;
	}

	if (user) {
		user->SetConnectStaus(ConnectOnStage);
		user->SetAudioMute(false);
		user->SetVideoMute(false);
		s.eventHandler->PostConnectStatusChanged(user, ConnectOnStage);
		blog(LOG_INFO, "[Socket.IO]:Find Exist User Info-%s-%d", rtcId.c_str(), tag);
	} else {
		// Nobody is known by this id, so a record is made with the RTC id as its unique id as
		// well. OnRtcUserLeave relies on that equality to recognise such a user. The connect list
		// is requested because the id alone says nothing about who this is.
		user = CreateLiveUser();
		user->SetUniqueId(rtcId);
		user->SetRtcUid(rtcId);
		user->SetAudioMute(false);
		user->SetVideoMute(false);
		participants.RtcUsers()[rtcId] = user;
		participants.RoomUsers()[rtcId] = user;
		user->SetConnectStaus(ConnectOnStage);
		s.eventHandler->PostConnectStatusChanged(user, ConnectOnStage);
		room.RequestConnectList();
	}

	participants.NoteStageEntry(rtcId);
	s.eventHandler->PostAddLiveUser(user);
	s.eventHandler->PostAddRtcUser(user);
	// Runs once the user is in the RTC map, since the layout is built from that map.
	UpdateMixLayout();
	blog(LOG_DEBUG, "OnRtcUserJoin:%lld", (long long)(GetCurrentTimestampMS() - start));
}

// The user in the main view left it: the host takes it back, in this window, the room
// and the mix alike (the mix follows at the caller's update).
void RoomStage::GiveMainViewBack()
{
	// Only the master may announce the main view to the room. Other clients just clear their own
	// choice.
	if (s.localUser && s.localUser->GetUserRole() == RoleMaster) {
		room.CheckMainView(s.localUser->GetRtcUid());
		room.SendMainView(s.localUser);
	} else {
		// The master's tile, whoever it is, until the room says otherwise.
		room.CheckMainView(std::string());
	}
}

void RoomStage::OnRtcUserLeave(const QString &rtcIdText)
{
	if (IsNullParameter(s.eventHandler, "OnRtcUserLeave"))
		return;
	int64_t start = GetCurrentTimestampMS();
	std::string rtcId = rtcIdText.toStdString();
	auto found = participants.RtcUsers().find(rtcId);
	if (found != participants.RtcUsers().end()) {
		SharedUserPtr user = found->second;
		// The entry goes before anything is posted, so the layout update at the end no longer
		// gives this user a slot. The shared pointer above keeps the record alive.
		participants.RtcUsers().erase(found);
		if (user) {
			// Gone for good: known only to the RTC channel (made from its RTC id and
			// never matched with a room login), or the room said it left while on
			// stage. Its row goes at once; nothing is offered for it.
			const bool rtcOnly =
			    user->GetUserType().empty() && user->UserUniqueId() == rtcId;
			// TakeLeftOnStage stands first so that it is called even when rtcOnly alone would
			// settle the answer.
			const bool departed =
			    participants.TakeLeftOnStage(user->UserUniqueId()) || rtcOnly;
			user->SetVideoMute(false);
			user->SetAudioMute(false);
			// A request it made is answered by its time on stage.
			user->SetGuestWait(false);
			// A departed user or an audience member ends with no connection, while others go back
			// to waiting. Those with a user type who have not departed are also kept as pending
			// below, so a return under the same RTC id finds the same record.
			user->SetConnectStaus(departed || user->GetUserRole() == RoleAudience
						  ? ConnectNone
						  : ConnectWaiting);
			if (rtcId == room.GetMainViewUid())
				GiveMainViewBack();
			s.eventHandler->PostConnectStatusChanged(user, user->UserConnectStatus());
			s.eventHandler->PostRemoveRtcUser(user);
			if (departed)
				participants.RemoveUser(user->UserUniqueId());
			else if (!user->GetUserType().empty())
				participants.PendingRtcUsers()[rtcId] = user;
		}
	}
	UpdateMixLayout();
	blog(LOG_DEBUG, "OnRtcUserLeave:%lld", (long long)(GetCurrentTimestampMS() - start));
}

void RoomStage::OnRtcMute(const QString &rtcId, bool muted, bool video)
{
	if (IsNullParameter(s.eventHandler, video ? "OnRtcMuteVideo" : "OnRtcMuteAudio"))
		return;
	auto found = participants.RtcUsers().find(rtcId.toStdString());
	if (found == participants.RtcUsers().end() || !found->second)
		return;
	if (video) {
		found->second->SetVideoMute(muted);
		s.eventHandler->PostRemoteMuteVideo(found->second, muted);
	} else {
		found->second->SetAudioMute(muted);
		s.eventHandler->PostRemoteMuteAudio(found->second, muted);
	}
}

void RoomStage::OnRtcAudioVolume(const QString &rtcId, unsigned int volume)
{
	if (IsNullParameter(s.eventHandler, "OnRtcAudioVolume"))
		return;
	auto found = participants.RtcUsers().find(rtcId.toStdString());
	if (found != participants.RtcUsers().end() && found->second)
		s.eventHandler->PostRemoteAudioVolume(found->second, volume);
}

void RoomStage::OnClearRtcUsers()
{
	// Users with a user type move to the pending map, where OnRtcUserJoin finds them if the
	// channel comes back. The map is cleared even when there is no event handler to tell.
	for (const auto &entry : participants.RtcUsers()) {
		if (entry.second && !entry.second->GetUserType().empty())
			participants.PendingRtcUsers()[entry.first] = entry.second;
	}
	participants.RtcUsers().clear();
	if (s.eventHandler)
		s.eventHandler->PostClearRtcUsers();
}
