/*
 * Keeps the room's user records in step with who is in the RTC channel. A join looks the RTC id up
 * in the room, waiting and pending maps in turn, creates a record if none has it, and enters the
 * result in rtcUsers; mute and volume reports act only on ids found there. Leaving or clearing
 * parks users that have a type in pendingRtcUsers, where a later join can find them. Joins and
 * leaves also recompute the mix layout.
 */
#include "RoomManager.h"
#include "EngineEventObserve.h"

#include <obs.h>

#include <enginekit/EngineHelpers.h>

// Users of the RTC channel as the RTC output reports them (queued by its callback), in
// the order the output reported them. GUI thread.

void RoomManager::OnRtcUserJoin(const QString &rtcIdText)
{
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "OnRtcUserJoin", "eventHandler");
		return;
	}
	int64_t start = GetCurrentTimestampMS();
	std::string rtcId = rtcIdText.toStdString();
	if (rtcId.empty()) {
		blog(LOG_INFO, "[Socket.IO]:RTC user without an id ignored");
		return;
	}
	SharedUserPtr user;
	int tag = -1;
	// roomUsers is keyed by unique id, so this matches a user whose unique id equals the RTC id.
	if (auto known = roomUsers.find(rtcId); known != roomUsers.end() && known->second) {
		user = known->second;
		rtcUsers[rtcId] = user;
		waitingUsers.erase(rtcId);
		tag = 0;
	} else if (auto waiting = waitingUsers.find(rtcId);
		   waiting != waitingUsers.end() && waiting->second) {
		user = waiting->second;
		rtcUsers[rtcId] = user;
		roomUsers[user->UserUniqueId()] = user;
		waitingUsers.erase(waiting);
		tag = 1;
	} else if (auto pending = pendingRtcUsers.find(rtcId);
		   pending != pendingRtcUsers.end() && pending->second) {
		SharedUserPtr record = pending->second;
		// A room record with the same unique id wins over the parked one and takes its RTC id, so
		// one person does not get two records. Example: a record parked under "77" with unique id
		// "u5" gives way to the "u5" already in roomUsers.
		if (auto existing = roomUsers.find(record->UserUniqueId());
		    existing != roomUsers.end() && existing->second) {
			existing->second->SetRtcUid(record->GetRtcUid());
			user = existing->second;
			blog(LOG_INFO, "[Socket.IO]:Find Exist RTC User Info-%s-%d",
			     record->UserUniqueId().c_str(), 0);
		} else {
			user = record;
			roomUsers[user->UserUniqueId()] = user;
		}
		rtcUsers[rtcId] = user;
		pendingRtcUsers.erase(rtcId);
		tag = 3;
	}

	if (user) {
		user->SetConnectStaus(ConnectOnStage);
		user->SetAudioMute(false);
		user->SetVideoMute(false);
		eventHandler->PostConnectStatusChanged(user, ConnectOnStage);
		blog(LOG_INFO, "[Socket.IO]:Find Exist User Info-%s-%d", rtcId.c_str(), tag);
	} else {
		// No map has this id: a provisional record uses the RTC id as its unique id too, and the
		// connect list is asked for.
		user = CreateLiveUser();
		user->SetUniqueId(rtcId);
		user->SetRtcUid(rtcId);
		user->SetAudioMute(false);
		user->SetVideoMute(false);
		rtcUsers[rtcId] = user;
		roomUsers[rtcId] = user;
		user->SetConnectStaus(ConnectOnStage);
		eventHandler->PostConnectStatusChanged(user, ConnectOnStage);
		RequestConnectList();
	}

	eventHandler->PostAddLiveUser(user);
	eventHandler->PostAddRtcUser(user);
	// Reads rtcUsers, so it has to follow the map changes above.
	UpdateMixLayout();
	blog(LOG_DEBUG, "OnRtcUserJoin:%lld", (long long)(GetCurrentTimestampMS() - start));
}

void RoomManager::OnRtcUserLeave(const QString &rtcIdText)
{
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "OnRtcUserLeave", "eventHandler");
		return;
	}
	int64_t start = GetCurrentTimestampMS();
	std::string rtcId = rtcIdText.toStdString();
	auto found = rtcUsers.find(rtcId);
	if (found != rtcUsers.end()) {
		SharedUserPtr user = found->second;
		if (user) {
			user->SetVideoMute(false);
			user->SetAudioMute(false);
			user->SetConnectStaus(user->GetUserRole() == RoleAudience ? ConnectNone
										  : ConnectWaiting);
			eventHandler->PostConnectStatusChanged(user, user->UserConnectStatus());
			eventHandler->PostRemoveRtcUser(user);
			// The roomUsers entry is left alone. Parking the record under its RTC id lets a rejoin
			// find it when that differs from the unique id.
			if (!user->GetUserType().empty())
				pendingRtcUsers[rtcId] = user;
		}
		rtcUsers.erase(found);
	}
	UpdateMixLayout();
	blog(LOG_DEBUG, "OnRtcUserLeave:%lld", (long long)(GetCurrentTimestampMS() - start));
}

void RoomManager::OnRtcMuteAudio(const QString &rtcId, bool muted)
{
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "OnRtcMuteAudio", "eventHandler");
		return;
	}
	// A report for an id that is not in the channel is dropped and not remembered; a later join
	// starts unmuted.
	auto found = rtcUsers.find(rtcId.toStdString());
	if (found == rtcUsers.end() || !found->second)
		return;
	found->second->SetAudioMute(muted);
	eventHandler->PostRemoteMuteAudio(found->second, muted);
}

void RoomManager::OnRtcMuteVideo(const QString &rtcId, bool muted)
{
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "OnRtcMuteVideo", "eventHandler");
		return;
	}
	auto found = rtcUsers.find(rtcId.toStdString());
	if (found == rtcUsers.end() || !found->second)
		return;
	found->second->SetVideoMute(muted);
	eventHandler->PostRemoteMuteVideo(found->second, muted);
}

void RoomManager::OnRtcAudioVolume(const QString &rtcId, unsigned int volume)
{
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "OnRtcAudioVolume", "eventHandler");
		return;
	}
	auto found = rtcUsers.find(rtcId.toStdString());
	if (found != rtcUsers.end() && found->second)
		eventHandler->PostRemoteAudioVolume(found->second, volume);
}

void RoomManager::OnClearRtcUsers()
{
	// Parked before the map is emptied, as in OnRtcUserLeave, but statuses and mute flags stay as
	// they are. This happens without an event handler too.
	for (const auto &entry : rtcUsers) {
		if (entry.second && !entry.second->GetUserType().empty())
			pendingRtcUsers[entry.first] = entry.second;
	}
	rtcUsers.clear();
	if (eventHandler)
		eventHandler->PostClearRtcUsers();
}
