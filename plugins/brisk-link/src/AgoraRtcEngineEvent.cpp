// Every method here runs on the Agora SDK's callback thread.

#include "AgoraRtcEngineEvent.h"

#include "AgoraMetadataObserver.h"
#include "AgoraRtcEngine.h"
#include "BriskRules.h"

#include <RtcOutputContract.h>

#include <obs.h>

#include <chrono>
#include <string>
#include <thread>

using RtcOutput::EventCall;
using namespace agora::rtc;

namespace
{

const char *Text(const char *text)
{
	return text ? text : "";
}

// Errors that end a join the start waits for.
bool JoinError(int err)
{
	switch (err) {
	case ERR_JOIN_CHANNEL_REJECTED:
	case ERR_INVALID_APP_ID:
	case ERR_INVALID_CHANNEL_NAME:
	case ERR_TOKEN_EXPIRED:
	case ERR_INVALID_TOKEN:
		return true;
	default:
		return false;
	}
}

} // namespace

// The proc handler belongs to the output and is fetched once here, so the output has to outlive
// this object.
AgoraRtcEngineEvent::AgoraRtcEngineEvent(AgoraRtcEngine *owner, obs_output *out)
    : engine(owner), output(out), handler(obs_output_get_proc_handler(out))
{
}

void AgoraRtcEngineEvent::onWarning(int warn, const char *msg)
{
	blog(LOG_WARNING, "[RTCEngine]:warning %d:%s ", warn, Text(msg));
}

void AgoraRtcEngineEvent::onError(int err, const char *msg)
{
	// The camera authorization error is kept out of the log. It is no join error either, so the
	// method returns below without touching the engine.
	if (err != ERR_VDM_CAMERA_NOT_AUTHORIZED)
		blog(LOG_ERROR, "[RTCEngine]:error %d:%s ", err, Text(msg));
	if (!JoinError(err))
		return;
	// On true the output stops because of the refused join; on false the error is handled as the
	// loss of a channel, through OnLeftChannel.
	if (engine->OnJoinFailed())
		blog(LOG_ERROR, "[RTCEngine]:join failed, the output stops");
	else
		engine->OnLeftChannel("the channel refused to take it back");
}

void AgoraRtcEngineEvent::onJoinChannelSuccess(const char *, uid_t uid, int)
{
	// The engine records the join before the event goes out. In LocalJoinLeave and
	// RemoteUserJoinLeave the parameter false means joined and true means left.
	engine->OnJoined();
	EventCall(InteractEvent::LocalJoinLeave)
	    .Uid(std::to_string(uid).c_str())
	    .Param(false)
	    .Send(handler);
	blog(LOG_INFO, "[RTCEngine]:join success:%u", uid);
}

void AgoraRtcEngineEvent::onRejoinChannelSuccess(const char *, uid_t uid, int)
{
	// State 0 takes back the 1 that onConnectionLost sent. OnJoined is not called again.
	EventCall(InteractEvent::ConnectionState).Param(int64_t(0)).Send(handler);
	blog(LOG_INFO, "[RTCEngine]:re join success:%u", uid);
}

void AgoraRtcEngineEvent::onLeaveChannel(const RtcStats &stats)
{
	// The reverse order of the join: the event with the engine's own uid goes out first and OnLeft
	// runs last.
	EventCall(InteractEvent::LocalJoinLeave)
	    .Uid(std::to_string(engine->OwnUid()).c_str())
	    .Param(true)
	    .Send(handler);
	blog(LOG_INFO, "[RTCEngine]:leave success duration %u", stats.duration);
	engine->OnLeft();
}

void AgoraRtcEngineEvent::onClientRoleChanged(CLIENT_ROLE_TYPE oldRole, CLIENT_ROLE_TYPE newRole)
{
	blog(LOG_INFO, "[RTCEngine]:User ClientRole changed %d-%d", int(oldRole), int(newRole));
}

void AgoraRtcEngineEvent::onUserJoined(uid_t uid, int)
{
	EventCall(InteractEvent::RemoteUserJoinLeave)
	    .Uid(std::to_string(uid).c_str())
	    .Param(false)
	    .Send(handler);
	blog(LOG_INFO, "[RTCEngine]:User join  %u", uid);
}

void AgoraRtcEngineEvent::onUserOffline(uid_t uid, int reason)
{
	EventCall(InteractEvent::RemoteUserJoinLeave)
	    .Uid(std::to_string(uid).c_str())
	    .Param(true)
	    .Send(handler);
	blog(LOG_INFO, "[RTCEngine]:User off line %u:%d", uid, reason);
}

void AgoraRtcEngineEvent::Quality(int quality)
{
	EventCall(InteractEvent::NetworkQuality).Param(RtcOutput::QualityBucket(quality)).Send(handler);
}

void AgoraRtcEngineEvent::onLastmileQuality(int quality)
{
	Quality(quality);
}

void AgoraRtcEngineEvent::onConnectionInterrupted()
{
	// Only logged; the ConnectionState event waits for onConnectionLost.
	blog(LOG_INFO, "[RTCEngine]:connection-interrupted");
}

void AgoraRtcEngineEvent::onConnectionLost()
{
	EventCall(InteractEvent::ConnectionState).Param(int64_t(1)).Send(handler);
	blog(LOG_INFO, "[RTCEngine]:connection-lost");
}

void AgoraRtcEngineEvent::onConnectionBanned()
{
	blog(LOG_INFO, "[RTCEngine]:connection-banned");
	engine->OnLeftChannel("removed from the channel", RtcOutput::StopReason::RemovedFromRoom);
}

void AgoraRtcEngineEvent::onRequestToken()
{
	EventCall(InteractEvent::TokenRequest).Send(handler);
	blog(LOG_INFO, "[RTCEngine]:request-channelKey");
}

void AgoraRtcEngineEvent::onNetworkQuality(uid_t uid, int txQuality, int)
{
	// The SDK reports the local user as uid 0 here. Reports on other users are dropped, and of the
	// local one only the uplink value is used.
	if (uid == 0)
		Quality(txQuality);
}

void AgoraRtcEngineEvent::onAudioVolumeIndication(const AudioVolumeInfo *speakers,
						  unsigned int count, int)
{
	for (unsigned i = 0; speakers && i < count; ++i) {
		// The local user can appear as 0 or under its own uid; both are skipped so that only
		// remote levels are sent.
		if (speakers[i].uid == 0 || speakers[i].uid == engine->OwnUid())
			continue;
		// VolumeLevel divides by 27, so a volume of 100 is sent as 3 and 255 as 9.
		EventCall(InteractEvent::VolumeLevel)
		    .Uid(std::to_string(speakers[i].uid).c_str())
		    .Param(VolumeLevel(speakers[i].volume))
		    .Send(handler);
	}
}

void AgoraRtcEngineEvent::onActiveSpeaker(uid_t uid)
{
	EventCall(InteractEvent::ActiveSpeaker).Uid(std::to_string(uid).c_str()).Send(handler);
}

void AgoraRtcEngineEvent::onUserMuteAudio(uid_t uid, bool muted)
{
	EventCall(InteractEvent::RemoteAudioMuted)
	    .Uid(std::to_string(uid).c_str())
	    .Param(muted)
	    .Send(handler);
	blog(LOG_INFO, "[RTCEngine]:User audio mute %u:%d", uid, muted);
}

void AgoraRtcEngineEvent::onUserMuteVideo(uid_t uid, bool muted)
{
	EventCall(InteractEvent::RemoteVideoMuted)
	    .Uid(std::to_string(uid).c_str())
	    .Param(muted)
	    .Send(handler);
	blog(LOG_INFO, "[RTCEngine]:User video mute %u:%d", uid, muted);
}

void AgoraRtcEngineEvent::onAudioDeviceStateChanged(const char *deviceId, int, int)
{
	blog(LOG_INFO, "[RTCEngine]:AudioDeviceStateChanged %s", Text(deviceId));
}

void AgoraRtcEngineEvent::onRtmpStreamingStateChanged(const char *url,
						      RTMP_STREAM_PUBLISH_STATE state,
						      RTMP_STREAM_PUBLISH_ERROR errCode)
{
	// Taken once before the switch, so the cases test the state found when the callback began,
	// even after they change it.
	const int push = engine->GetPushState();
	switch (state) {
	case RTMP_STREAM_PUBLISH_STATE_IDLE:
		// Only a Stopped push returns to Idle. An IDLE that arrives during a republish finds
		// Running and changes nothing.
		if (push == int(PushState::Stopped)) {
			engine->SetPushStart(0);
			engine->SetPushState(PushState::Idle);
		}
		blog(LOG_INFO, "stream publish Idle %s-%d", Text(url), int(errCode));
		break;
	case RTMP_STREAM_PUBLISH_STATE_CONNECTING:
		blog(LOG_INFO, "stream publish connecting %s-%d", Text(url), int(errCode));
		break;
	case RTMP_STREAM_PUBLISH_STATE_RUNNING:
		// Capture begins on the RUNNING that ends Starting. A later one, after a recovery or a
		// republish, finds Running and skips this block, so capture is not begun twice.
		if (push == int(PushState::Starting)) {
			engine->SetPushState(PushState::Running);
			engine->SetPushStart(AgoraMetadataObserver::NowMs());
			obs_output_begin_data_capture(output, 0);
		}
		// Read again instead of using push, which still says Starting on the first RUNNING; that
		// way the first one sends 3 as well.
		if (engine->GetPushState() == int(PushState::Running))
			EventCall(InteractEvent::CdnPushState).Param(int64_t(3)).Send(handler);
		blog(LOG_INFO, "stream publish runing %s-%d", Text(url), int(errCode));
		break;
	case RTMP_STREAM_PUBLISH_STATE_RECOVERING:
		EventCall(InteractEvent::CdnPushState).Param(int64_t(1)).Send(handler);
		blog(LOG_INFO, "stream publish recovering %s-%d", Text(url), int(errCode));
		break;
	case RTMP_STREAM_PUBLISH_STATE_FAILURE:
		if (push == int(PushState::Starting)) {
			// The push never ran: the output cannot deliver what it promised.
			engine->StopOnItsOwn(OBS_OUTPUT_INVALID_STREAM);
			if (engine->IsHost()) {
				// Stopped is set before the removal so that an IDLE callback for it can bring the
				// state back to Idle.
				engine->SetPushState(PushState::Stopped);
				engine->RemovePublishStreamUrl();
			}
			engine->RemoveTaps();
			engine->LeaveChannel();
		} else if (push == int(PushState::Running)) {
			// A push that had been running is tried again: event 2, removal of the address, a
			// one-second pause, then PublishToCdn. The state stays Running, so the next RUNNING
			// sends 3 without beginning capture again.
			EventCall(InteractEvent::CdnPushState).Param(int64_t(2)).Send(handler);
			engine->RemovePublishStreamUrl();
			std::this_thread::sleep_for(std::chrono::milliseconds(1000));
			engine->PublishToCdn();
			blog(LOG_INFO, " stream republish stream :%s", Text(url));
		}
		blog(LOG_INFO, " stream publish failure :%s-%d", Text(url), int(errCode));
		break;
	}
}

void AgoraRtcEngineEvent::onTranscodingUpdated()
{
	blog(LOG_INFO, "TranscodingUpdated-success");
}

void AgoraRtcEngineEvent::onAudioPublishStateChanged(const char *, STREAM_PUBLISH_STATE oldState,
						     STREAM_PUBLISH_STATE newState, int)
{
	blog(LOG_INFO, "[RTCEngine]:audio publish state %d-%d", int(oldState), int(newState));
	PublishStateChanged(oldState, newState);
}

void AgoraRtcEngineEvent::onVideoPublishStateChanged(const char *, STREAM_PUBLISH_STATE oldState,
						     STREAM_PUBLISH_STATE newState, int)
{
	blog(LOG_INFO, "[RTCEngine]:video publish state %d-%d", int(oldState), int(newState));
	PublishStateChanged(oldState, newState);
}

// Fed by both the audio and the video callback with their own states, so a refusal of both streams
// calls OnPublishRefused twice.
void AgoraRtcEngineEvent::PublishStateChanged(STREAM_PUBLISH_STATE oldState,
					      STREAM_PUBLISH_STATE newState)
{
	// A publish that fails on its way, not one the host ended: the channel refused it.
	if (oldState == PUB_STATE_PUBLISHING && newState == PUB_STATE_NO_PUBLISHED &&
	    engine->IsHost())
		engine->OnPublishRefused();
}
