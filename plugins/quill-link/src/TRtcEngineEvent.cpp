// Every method here runs on the TRTC SDK's callback thread.

#include "TRtcEngineEvent.h"

#include "QuillRules.h"
#include "TRtcEngine.h"

#include <RtcOutputContract.h>

#include <obs.h>

#include <atomic>
#include <chrono>
#include <thread>

using RtcOutput::EventCall;

namespace
{

// Stands in for a null SDK string, because passing null to a %s in blog is undefined.
const char *Text(const char *text)
{
	return text ? text : "";
}

// Warning 2105 (video stutter) comes in floods: every twentieth is logged.
std::atomic<unsigned> stutterWarnings{0};

} // namespace

// The output's proc handler is fetched once here and receives every event this class sends. None
// of the three pointers is owned, so the engine and the output have to outlive the listener.
TRtcEngineEvent::TRtcEngineEvent(TRtcEngine *owner, obs_output *out)
    : engine(owner), output(out), handler(obs_output_get_proc_handler(out))
{
}

// Only the privilege error on a host changes anything. Other codes, and the same code on a guest,
// end with the log line.
void TRtcEngineEvent::onError(trtc::TXLiteAVError errCode, const char *errMsg, void *)
{
	blog(LOG_ERROR, "[TRTCEngine]: onError! code:%d, msg:%s", int(errCode), Text(errMsg));
	// The room does not take what the host publishes: the live cannot reach anyone.
	if (errCode == trtc::ERR_SERVER_INFO_PRIVILEGE_FLAG_ERROR && engine->IsHost())
		engine->OnPublishRefused();
}

void TRtcEngineEvent::onWarning(int warningCode, const char *warningMsg, void *)
{
	// The post-increment lets the 1st, 21st, 41st and so on through. The code is tested first, so
	// other warnings neither advance the counter nor get dropped.
	if (warningCode == 2105 && stutterWarnings++ % 20 != 0)
		return;
	blog(LOG_WARNING, "[TRTCEngine]: onWarning! code:%d, msg:%s", warningCode, Text(warningMsg));
}

void TRtcEngineEvent::onEnterRoom(int result)
{
	blog(LOG_INFO, "[TRTCEngine]: onEnterRoom! result:%d", result);
	// Zero and negative results are refusals. They go to the engine alone, and no join event is
	// sent for them.
	if (result <= 0) {
		engine->OnEntryFailed();
		return;
	}
	// The engine handles the entry before the event goes out, so a receiver of the join event
	// finds OnEntered already done. Param(false) means joined.
	engine->OnEntered();
	EventCall(InteractEvent::LocalJoinLeave).Uid(engine->RtcUid().c_str()).Param(false).Send(handler);
}

// The left event is sent from here only for reason 0. The other exits were not asked for, so they
// go through OnLeftRoom, which ends the output. Removal also passes a stop reason from the
// contract, while a dismissed room leaves stopReason null.
void TRtcEngineEvent::onExitRoom(int reason)
{
	blog(LOG_INFO, "[TRTCEngine]: onExitRoom! reason:%d", reason);
	// 0: the exit asked for; 1: removed from the room; 2: the room was dismissed.
	if (reason == 0)
		EventCall(InteractEvent::LocalJoinLeave)
		    .Uid(engine->RtcUid().c_str())
		    .Param(true)
		    .Send(handler);
	else if (reason == 1)
		engine->OnLeftRoom("removed from the room", RtcOutput::StopReason::RemovedFromRoom);
	else
		engine->OnLeftRoom("the room was dismissed");
}

void TRtcEngineEvent::onSwitchRole(trtc::TXLiteAVError errCode, const char *errMsg)
{
	blog(LOG_INFO, "[TRTCEngine]: onSwitchRole! code:%d, msg:%s", int(errCode), Text(errMsg));
}

void TRtcEngineEvent::onRemoteUserEnterRoom(const char *userId)
{
	blog(LOG_INFO, "[TRTCEngine]: onRemoteUserEnterRoom! user:%s", Text(userId));
	EventCall(InteractEvent::RemoteUserJoinLeave).Uid(userId).Param(false).Send(handler);
	// A newcomer counts as muted until the SDK reports its streams available.
	EventCall(InteractEvent::RemoteVideoMuted).Uid(userId).Param(true).Send(handler);
	// Both mute events follow the join event, so the uid is announced before its state.
	// onUserVideoAvailable and onUserAudioAvailable later clear the two separately.
	EventCall(InteractEvent::RemoteAudioMuted).Uid(userId).Param(true).Send(handler);
}

void TRtcEngineEvent::onRemoteUserLeaveRoom(const char *userId, int reason)
{
	blog(LOG_INFO, "[TRTCEngine]: onRemoteUserLeaveRoom! user:%s, reason:%d", Text(userId),
	     reason);
	EventCall(InteractEvent::RemoteUserJoinLeave).Uid(userId).Param(true).Send(handler);
}

// The SDK reports availability and the event carries mute, hence the negation: available true
// sends param 0, not muted.
void TRtcEngineEvent::onUserVideoAvailable(const char *userId, bool available)
{
	blog(LOG_INFO, "[TRTCEngine]: onUserVideoAvailable! user:%s,available:%d", Text(userId),
	     available);
	EventCall(InteractEvent::RemoteVideoMuted).Uid(userId).Param(!available).Send(handler);
}

// Sub streams are only logged. They must not send RemoteVideoMuted, which describes the user's
// main video.
void TRtcEngineEvent::onUserSubStreamAvailable(const char *userId, bool available)
{
	blog(LOG_INFO, "[TRTCEngine]: onUserSubStreamAvailable! user:%s,available:%d",
	     Text(userId), available);
}

void TRtcEngineEvent::onUserAudioAvailable(const char *userId, bool available)
{
	blog(LOG_INFO, "[TRTCEngine]: onUserAudioAvailable! user:%s,available:%d", Text(userId),
	     available);
	EventCall(InteractEvent::RemoteAudioMuted).Uid(userId).Param(!available).Send(handler);
}

void TRtcEngineEvent::onNetworkQuality(trtc::TRTCQualityInfo localQuality, trtc::TRTCQualityInfo *,
				       uint32_t)
{
	// Only the local quality is reported. QualityBucket runs with its default worst of 6, so
	// quality 0 gives 4, 3 gives 2 and 6 gives 3.
	EventCall(InteractEvent::NetworkQuality)
	    .Param(RtcOutput::QualityBucket(localQuality.quality))
	    .Send(handler);
}

void TRtcEngineEvent::onConnectionLost()
{
	blog(LOG_INFO, "[TRTCEngine]: onConnectionLost!");
	// The int64_t cast selects the overload the contract asks for. A plain int would be ambiguous
	// between Param(bool) and Param(int64_t).
	EventCall(InteractEvent::ConnectionState).Param(int64_t(1)).Send(handler);
}

void TRtcEngineEvent::onConnectionRecovery()
{
	blog(LOG_INFO, "[TRTCEngine]: onConnectionRecovery");
	EventCall(InteractEvent::ConnectionState).Param(int64_t(0)).Send(handler);
}

void TRtcEngineEvent::onUserVoiceVolume(trtc::TRTCVolumeInfo *userVolumes, uint32_t count, uint32_t)
{
	// A null array sends nothing, whatever the count. Each entry otherwise becomes its own event.
	for (uint32_t i = 0; userVolumes && i < count; ++i) {
		// An entry without a user id is taken as the local user and reported under the engine's
		// own uid.
		const char *uid = userVolumes[i].userId;
		if (!uid || !*uid)
			uid = engine->RtcUid().c_str();
		EventCall(InteractEvent::VolumeLevel)
		    .Uid(uid)
		    .Param(VolumeLevel(userVolumes[i].volume))
		    .Send(handler);
	}
}

void TRtcEngineEvent::onDeviceChange(const char *deviceId, int type, int state)
{
	blog(LOG_INFO, "[TRTCEngine]: onDeviceChange! id:%s, type:%d,state:%d", Text(deviceId), type,
	     state);
}

// The SDK's answer to StartPush, read together with the push state. Starting is the first attempt,
// and its result decides whether the output begins or stops. Running means a repeated push. In
// Idle or Stopped the answer is only logged, so one that arrives after a stop revives nothing.
void TRtcEngineEvent::onStartPublishCDNStream(int err, const char *errMsg)
{
	blog(LOG_INFO, "[TRTCEngine]: onStartPublishCDNStream! errCode:%d, errMsg:%s", err,
	     Text(errMsg));
	const int state = engine->GetPushState();
	// Data capture and the app-data worker begin only on this transition. A later success finds
	// Running and takes the next branch, which only reports state 3, so neither is started twice.
	if (err == 0 && state == int(PushState::Starting)) {
		engine->SetPushState(PushState::Running);
		obs_output_begin_data_capture(output, 0);
		engine->StartAppData();
		EventCall(InteractEvent::CdnPushState).Param(int64_t(3)).Send(handler);
	} else if (err == 0 && state == int(PushState::Running)) {
		EventCall(InteractEvent::CdnPushState).Param(int64_t(3)).Send(handler);
	} else if (err != 0 && state == int(PushState::Starting)) {
		// The push never ran: the output cannot deliver what it promised.
		engine->RemoveTaps();
		// The stop code tells the output's owner that the stream failed. The state turns Stopped
		// before the room is left, so a further publish answer matches no branch.
		obs_output_signal_stop(output, OBS_OUTPUT_INVALID_STREAM);
		engine->SetPushState(PushState::Stopped);
		engine->ExitRoom();
	} else if (err != 0 && state == int(PushState::Running)) {
		// The state stays Running through a re-push. Success therefore reports 3 again, and
		// another failure comes back here and retries, with no limit on the attempts.
		EventCall(InteractEvent::CdnPushState).Param(int64_t(2)).Send(handler);
		// Spaces out the retries. The wait holds the SDK's callback thread, so other callbacks are
		// delayed by the same half second.
		std::this_thread::sleep_for(std::chrono::milliseconds(500));
		engine->StartPush();
	}
}

void TRtcEngineEvent::onStopPublishCDNStream(int err, const char *errMsg)
{
	blog(LOG_INFO, "[TRTCEngine]: onStopPublishCDNStream! errCode:%d, errMsg:%s", err,
	     Text(errMsg));
	// A confirmed stop resets the state to Idle from whatever it was. A failed one matters only
	// while Running, where it is treated like a failed push: state 2 is reported and the push is
	// started again after the pause.
	if (err == 0) {
		engine->SetPushState(PushState::Idle);
	} else if (engine->GetPushState() == int(PushState::Running)) {
		EventCall(InteractEvent::CdnPushState).Param(int64_t(2)).Send(handler);
		std::this_thread::sleep_for(std::chrono::milliseconds(500));
		engine->StartPush();
	}
}

// The result of ApplyMix's request. A refusal is only logged; it neither disarms the mix nor sends
// it again.
void TRtcEngineEvent::onSetMixTranscodingConfig(int err, const char *errMsg)
{
	blog(LOG_INFO, "[TRTCEngine]: onSetMixTranscodingConfig! errCode:%d, errMsg:%s", err,
	     Text(errMsg));
}
