#include "RoomLive.h"
#include "EngineEventObserve.h"
#include "HttpManager.h"
#include "HttpTask.h"
#include "NullParameter.h"
#include "RoomHttpCompletions.h"
#include "RoomManager.h"
#include "RoomParticipants.h"
#include "RoomShared.h"
#include "SignedRequests.h"
#include "UpdateCheck.h"

#include <obs.h>
#include <util/platform.h>

#include <enginekit/LiveCoreEngine.h>

#include <utility>

namespace
{

uint32_t ProfileUint(const char *section, const char *name)
{
	config_t *profile = LiveCoreEngine::GetEngine()->Config();
	return profile ? uint32_t(config_get_uint(profile, section, name)) : 0;
}

int64_t MsSince(uint64_t startNs)
{
	return int64_t((os_gettime_ns() - startNs) / 1000000);
}

} // namespace

RoomLive::RoomLive(RoomManager &room, RoomShared &shared, RoomParticipants &participants)
    : room(room), s(shared), participants(participants)
{
}

int RoomLive::LocalRole() const
{
	return s.localUser ? s.localUser->GetUserRole() : RoleUnknown;
}

bool RoomLive::MayStart(int role, int mode) const
{
	switch (mode) {
	case OutputModeCDN:
		return role == RoleMaster || role == RoleAssistant;
	case OutputModeRTC:
	case OutputModeRecord:
		return role == RoleMaster;
	default:
		return false;
	}
}

void RoomLive::StartLive()
{
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	const int mode = engine->GetOutputMode();
	if (!MayStart(LocalRole(), mode)) {
		// The output control waits for a stop with its button disabled: a refused
		// start ends as a normal stop.
		blog(LOG_INFO, "StartLive: role %d may not start in output mode %d", LocalRole(),
		     mode);
		if (s.eventHandler)
			s.eventHandler->PostRoomStop(0);
		return;
	}
	if (mode == OutputModeRecord) {
		StartOutput();
		return;
	}
	NotifyStreamStart();
	if (config_t *profile = engine->Config())
		config_set_default_string(profile, "SimpleOutput", "CDNStreamPath",
					  s.loginData.streamPath.c_str());
}

void RoomLive::StopLive()
{
	// The roles that may start a mode's output are those that may stop it.
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	if (!MayStart(LocalRole(), engine->GetOutputMode()))
		return;
	if (awaitingNotify && !engine->StreamingActive()) {
		// Nothing runs yet: the start ends here, as a refused one does, and the
		// notification's answer starts nothing when it comes.
		blog(LOG_INFO, "StopLive: the start is called off before the output starts");
		startCalledOff = true;
		if (s.eventHandler)
			s.eventHandler->PostRoomStop(0);
		return;
	}
	// A stream still connecting to its server is stopped as well.
	engine->StopStreamOutput();
}

void RoomLive::NotifyStreamStart()
{
	const bool rtc = LiveCoreEngine::GetEngine()->GetOutputMode() == OutputModeRTC;
	const char *section = rtc ? "RtcOutput" : "SimpleOutput";
	const uint32_t width = ProfileUint(section, "OutputCX");
	const uint32_t height = ProfileUint(section, "OutputCY");
	const uint32_t rate = ProfileUint(section, "VBitrate");

	// The notification before still runs: its reply starts the output (or reports the
	// stop) for both clicks.
	HttpManager *http = HttpManager::Instance();
	// An answer still on its way serves this start, even after an earlier one was called
	// off.
	startCalledOff = false;
	awaitingNotify = true;
	if (!http->RemoveTask(notifyStartTask, false))
		return;
	std::string url = MakeNotifyStreamUrl(s.loginData.account, s.loginData.stream,
					      int32_t(rate), int32_t(width), int32_t(height),
					      s.loginData.rtcRecordFileEnabled, ClientVersion);
	notifyStartTask =
	    http->AddTask(new HttpTask(url, HttpMethod::Get), NotifyStreamCompletion, &room);
}

void RoomLive::OnNotifyStreamComplete(bool success, const QString &result)
{
	const std::string text = result.toStdString();
	blog(LOG_INFO, "NotifyStreamStart:success:%d, result:%s", success ? 1 : 0, text.c_str());
	awaitingNotify = false;
	serviceHeardStart = success;
	if (startCalledOff) {
		startCalledOff = false;
		// The service marked the stream live for a start that no longer comes.
		if (std::exchange(serviceHeardStart, false))
			room.NotifyStreamEnd();
		return;
	}
	if (success)
		s.sessionId = text;
	if (s.loginData.liveSceneKind == LiveScenePpt && !success) {
		if (s.eventHandler)
			s.eventHandler->PostRoomStop(0);
		return;
	}
	StartOutput();
}

void RoomLive::StartOutput()
{
	// A started engine reports a refused start as the output's stop, possibly from inside
	// this call: nothing may follow it here. An engine that never started reports nothing.
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	if (engine->StartStreamOutput() || engine->IsStarted())
		return;
	if (std::exchange(serviceHeardStart, false))
		room.NotifyStreamEnd();
	if (s.eventHandler)
		s.eventHandler->PostRoomStop(OBS_OUTPUT_ERROR);
}

void RoomLive::OnStreamingStart()
{
	if (IsNullParameter(s.eventHandler, "OnStreamingStart"))
		return;
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	engine->UpdateInputAudioSource();
	streamStarted = true;
	const uint64_t began = os_gettime_ns();
	s.liveStartTime = obs_initialized() ? obs_get_video_frame_time() : 0;

	const bool rtc = engine->GetOutputMode() == OutputModeRTC;
	const int role = LocalRole();
	if (!rtc) {
		s.eventHandler->PostRoomStart(true, 0);
	} else {
		StartRtcStage(role);
		s.eventHandler->PostPlaybackMuted(false);
		room.RequestConnectList();
	}
	blog(LOG_INFO, "OnStreamingStart:%lld", (long long)MsSince(began));
}

void RoomLive::StartRtcStage(int role)
{
	if (role == RoleMaster) {
		room.SendMainView(s.localUser);
		s.eventHandler->PostRoomStart(true, 0);
		s.connectMediaType = 1;
		s.eventHandler->PostAVConnectMode(1);
		for (auto &entry : participants.RoomUsers()) {
			const SharedUserPtr &user = entry.second;
			if (user->GetUserRole() != RoleGuest)
				continue;
			user->SetGuestWait(false);
			user->SetConnectStaus(ConnectWaiting);
			s.eventHandler->PostConnectStatusChanged(user, ConnectWaiting);
		}
		return;
	}
	if (role == RoleGuest) {
		if (s.loginData.colinMicAuto)
			room.SendConnect(s.localUser, false);
		else
			s.eventHandler->PostLocalRtcRole(2);
	}
	s.eventHandler->PostRoomStart(true, qint64(room.GetLiveDuration()));
}

void RoomLive::OnStreamingStop(int code)
{
	if (IsNullParameter(s.eventHandler, "OnStreamingStop"))
		return;
	const int role = LocalRole();
	// A stream that never started (refused, or its output failed to join) ends no class
	// and no live: the room and the service never heard of it.
	const bool started = streamStarted;
	streamStarted = false;
	const bool serviceShowsLive = std::exchange(serviceHeardStart, false);
	if (role == RoleMaster && started) {
		room.ResetAccess();
		room.SendFinishClass();
		room.NotifyStreamEnd();
	} else if (role == RoleMaster) {
		blog(LOG_INFO, "OnStreamingStop: the stream never started (code %d), the class goes on",
		     code);
		// But the service, told of the start, would show it live.
		if (serviceShowsLive)
			room.NotifyStreamEnd();
	}
	const uint64_t began = os_gettime_ns();
	if (started && LiveCoreEngine::GetEngine()->GetOutputMode() == OutputModeRTC)
		StopRtcStage(role);
	s.eventHandler->PostRoomStop(code);
	blog(LOG_INFO, "OnStreamingStop:%lld", (long long)MsSince(began));
}

void RoomLive::StopRtcStage(int role)
{
	// The users are copied first: the calls below may change the room's records.
	std::vector<SharedUserPtr> users;
	for (auto &entry : participants.RoomUsers())
		users.push_back(entry.second);

	if (role == RoleMaster) {
		room.SendOpenMicrophone(s.connectMediaType, false, true);
		if (s.localUser)
			s.localUser->SetMasterAccess(true);
		for (const SharedUserPtr &user : users) {
			if (user->UserConnectStatus() == ConnectOnStage)
				room.CloseConnect(user);
			if (user->IsAudioMute())
				room.MuteUserAudio(user, false);
			if (user->IsVideoMute())
				room.MuteUserVideo(user, false);
			if (user->UserConnectStatus() != ConnectNone) {
				user->SetConnectStaus(ConnectNone);
				s.eventHandler->PostConnectStatusChanged(user, ConnectNone);
			}
		}
		s.connectMediaType = 1;
		s.eventHandler->PostAVConnectMode(1);
		return;
	}

	room.MuteUserAudio(false);
	room.MuteLocalVideo(false);
	room.ApplyMasterAccess(s.localUser, false);
	for (const SharedUserPtr &user : users) {
		if (user->UserConnectStatus() != ConnectNone) {
			user->SetConnectStaus(ConnectNone);
			s.eventHandler->PostConnectStatusChanged(user, ConnectNone);
		}
	}
	SharedUserPtr local = s.localUser;
	if (!s.loginData.colinMicAuto && role == RoleGuest && local) {
		if (local->GuestWait() && local->UserConnectStatus() == ConnectWaiting)
			room.RequestConnect(local, false);
		else if (local->UserConnectStatus() == ConnectOnStage)
			room.HangupConnect(local);
	}
}

void RoomLive::OnQueryStreamComplete(bool success, const QString &result)
{
	const std::string text = result.toStdString();
	if (!success) {
		// An error text says nothing of the live status, whatever words it holds.
		blog(LOG_INFO, "query stream status failed-%s", text.c_str());
		return;
	}
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	const int role = LocalRole();
	if (text.find("end") != std::string::npos && engine->IsActive()) {
		if (role != RoleMaster)
			engine->StopStreamOutput();
	} else if (text.find("live") != std::string::npos && !engine->IsActive()) {
		if (role != RoleMaster)
			engine->StartStreamOutput();
		RequestDocStatus();
	}
}

void RoomLive::RequestDocStatus()
{
	HttpManager *http = HttpManager::Instance();
	if (!http->RemoveTask(docStatusTask, false))
		return;
	std::string url = MakeGetPPTStatusUrl(s.loginData.chatApiDomain, s.loginData.channelId);
	docStatusTask =
	    http->AddTask(new HttpTask(url, HttpMethod::Get), DocStatusCompletion, &room);
}

uint64_t RoomLive::GetVideoFrameTimeMs() const
{
	if (!obs_initialized())
		return 0;
	const uint64_t now = obs_get_video_frame_time();
	return now > s.liveStartTime ? (now - s.liveStartTime) / 1000000 : 0;
}

uint64_t RoomLive::GetElapsedTimeMs() const
{
	const int32_t before = room.GetLiveDuration();
	return GetVideoFrameTimeMs() + uint64_t(before > 0 ? before : 0);
}
