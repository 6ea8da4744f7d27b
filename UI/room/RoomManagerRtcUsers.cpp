#include "RoomManager.h"
#include "EngineEventObserve.h"

#include <obs.h>

// Users of the RTC channel as the RTC output reports them (queued by its callback).

void RoomManager::OnRtcUserJoin(const QString &rtcIdText)
{
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "OnRtcUserJoin", "eventHandler");
		return;
	}
	std::string rtcId = rtcIdText.toStdString();
	SharedUserPtr user;
	if (auto known = roomUsers.find(rtcId); known != roomUsers.end()) {
		user = known->second;
		waitingUsers.erase(rtcId);
	} else if (auto waiting = waitingUsers.find(rtcId); waiting != waitingUsers.end()) {
		user = waiting->second;
		roomUsers[user->UserUniqueId()] = user;
		waitingUsers.erase(waiting);
	} else if (auto pending = pendingRtcUsers.find(rtcId); pending != pendingRtcUsers.end()) {
		user = pending->second;
		if (auto existing = roomUsers.find(user->UserUniqueId());
		    existing != roomUsers.end()) {
			existing->second->SetRtcUid(user->GetRtcUid());
			user = existing->second;
		} else {
			roomUsers[user->UserUniqueId()] = user;
		}
		pendingRtcUsers.erase(pending);
	} else {
		user = CreateLiveUser();
		user->SetUniqueId(rtcId);
		user->SetRtcUid(rtcId);
		roomUsers[rtcId] = user;
	}
	rtcUsers[rtcId] = user;
	user->SetConnectStaus(ConnectOnStage);
	user->SetAudioMute(false);
	user->SetVideoMute(false);
	eventHandler->PostConnectStatusChanged(user, ConnectOnStage);
	eventHandler->PostAddLiveUser(user);
	eventHandler->PostAddRtcUser(user);
}

void RoomManager::OnRtcUserLeave(const QString &rtcIdText)
{
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "OnRtcUserLeave", "eventHandler");
		return;
	}
	std::string rtcId = rtcIdText.toStdString();
	auto found = rtcUsers.find(rtcId);
	if (found == rtcUsers.end())
		return;
	SharedUserPtr user = found->second;
	user->SetVideoMute(false);
	user->SetAudioMute(false);
	user->SetConnectStaus(user->GetUserRole() == RoleAudience ? ConnectNone : ConnectWaiting);
	eventHandler->PostConnectStatusChanged(user, user->UserConnectStatus());
	eventHandler->PostRemoveRtcUser(user);
	if (!user->GetUserType().empty())
		pendingRtcUsers[rtcId] = user;
	rtcUsers.erase(found);
}

void RoomManager::OnRtcMuteAudio(const QString &rtcId, bool muted)
{
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "OnRtcMuteAudio", "eventHandler");
		return;
	}
	auto found = rtcUsers.find(rtcId.toStdString());
	if (found == rtcUsers.end())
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
	if (found == rtcUsers.end())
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
	if (found != rtcUsers.end())
		eventHandler->PostRemoteAudioVolume(found->second, volume);
}

void RoomManager::OnClearRtcUsers()
{
	for (const auto &entry : rtcUsers) {
		if (entry.second && !entry.second->GetUserType().empty())
			pendingRtcUsers[entry.first] = entry.second;
	}
	rtcUsers.clear();
	if (eventHandler)
		eventHandler->PostClearRtcUsers();
}
