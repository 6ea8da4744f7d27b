// Every handler here runs on the UCloud RTC SDK's callback thread.

#include "URTCEngineEvent.h"

#include "URTCEngine.h"

#include <RtcOutputContract.h>

#include <obs.h>

#include <algorithm>
#include <chrono>
#include <thread>

using RtcOutput::EventCall;

namespace
{

// Besides 0, the codes that count as success differ from one SDK request to the next, so each
// handler passes its own list.
bool OneOf(int code, std::initializer_list<int> codes)
{
	return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Blocks the SDK's callback thread: no other handler runs until the time is up, and a Destroy that
// joins this thread has to wait as well.
void Wait(int milliseconds)
{
	std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// A null string from the SDK becomes "" here, because neither a std::string nor a %s in the log
// may be given a null pointer.
const char *Text(const char *text)
{
	return text ? text : "";
}

} // namespace

int64_t QualityBucket(int quality)
{
	return RtcOutput::QualityBucket(quality, 5);
}

// Clamping to 99 before the division keeps the result in 0..9: 100 becomes 99 and gives 9, 57
// gives 5, and a negative volume gives 0.
int64_t VolumeLevel(int volume)
{
	return std::clamp(volume, 0, 99) / 10;
}

// The proc handler belongs to the output and is fetched once, so the output has to outlive this
// listener.
URTCEngineEvent::URTCEngineEvent(URTCEngine *owner, obs_output *out)
    : engine(owner), output(out), handler(obs_output_get_proc_handler(out))
{
}

void URTCEngineEvent::UserJoinLeave(const std::string &uid, bool left)
{
	EventCall(InteractEvent::RemoteUserJoinLeave).Uid(uid.c_str()).Param(left).Send(handler);
}

void URTCEngineEvent::onServerDisconnect()
{
	blog(LOG_INFO, "[UCloudEngine]: connection-lost");
	// The value 1 reports the connection as lost; onReJoinRoomResult sends the 0 that ends this
	// state.
	EventCall(InteractEvent::ConnectionState).Param(int64_t(1)).Send(handler);
}

void URTCEngineEvent::onJoinRoom(int code, const char *msg, const char *uid, const char *roomId)
{
	blog(LOG_INFO, "[UCloudEngine]: join result:%s_%d_%s", Text(uid), code, Text(msg));
	if (!OneOf(code, {0, 5004, 5006})) {
		engine->OnJoinFailed();
		return;
	}
	engine->OnJoined();
	EventCall(InteractEvent::LocalJoinLeave).Uid(uid).Param(false).Send(handler);
}

void URTCEngineEvent::onLeaveRoom(int code, const char *msg, const char *uid, const char *roomId)
{
	blog(LOG_INFO, "[UCloudEngine]: leave result:%s_%d_%s", Text(uid), code, Text(msg));
	// A leave that failed changes nothing: the engine still counts as joined and the host gets no
	// event.
	if (!OneOf(code, {0, 5004, 5005}))
		return;
	engine->SetJoined(false);
	EventCall(InteractEvent::LocalJoinLeave).Uid(uid).Param(true).Send(handler);
}

void URTCEngineEvent::onRejoining(const char *uid, const char *roomId)
{
	// The link is lost and the SDK tries to get back: nothing has succeeded yet.
	blog(LOG_INFO, "[UCloudEngine]: connection lost, rejoining:%s", Text(uid));
	// Bucket 3 is what QualityBucket gives for the SDK value 5, so the host sees the lost link in
	// its network quality as well as in its connection state.
	EventCall event(InteractEvent::NetworkQuality);
	event.Param(int64_t(3)).Send(handler);
	event.Code(InteractEvent::ConnectionState).Param(int64_t(1)).Send(handler);
}

void URTCEngineEvent::onReJoinRoomResult(const char *uid, const char *roomId)
{
	blog(LOG_INFO, "[UCloudEngine]: re join success:%s", Text(uid));
	// Back in the room: the host's "connection lost" state ends here.
	EventCall(InteractEvent::ConnectionState).Param(int64_t(0)).Send(handler);
}

// A publish result means different things before and after the host's CDN push has begun. Before
// it, success starts the push and code 5016 ends the output. Afterwards, or for a user who is not
// the host, success only brings the local mutes back and 5016 leads to another publish. Other
// codes are just logged.
void URTCEngineEvent::onLocalPublish(int code, const char *msg, const UCloudRtcStreamInfo &info)
{
	blog(LOG_INFO, "[UCloudEngine]: local publish result:%s_%d_%s", Text(info.userId), code,
	     Text(msg));
	// Read before the branches because FirstPush moves the state to Starting. A later publish
	// result then finds the state no longer Idle and does not start a second push.
	const bool firstPushPending =
	    engine->IsHost() && engine->GetPushState() == int(PushState::Idle);
	if (OneOf(code, {0, 5004, 5009})) {
		if (firstPushPending)
			engine->FirstPush();
		// Done after every successful publish, so a mute chosen earlier also holds for a stream
		// that was published again.
		engine->ReapplyLocalMutes();
	} else if (code == 5016) {
		if (firstPushPending) {
			// The taps come off before the stop is signalled, and the room is left last, once the
			// output has its stop reason.
			engine->RemoveTaps();
			SignalOutputStop(output, OBS_OUTPUT_CONNECT_FAILED,
					 RtcOutput::StopReason::PublishRefused);
			engine->LeaveChannel();
		} else {
			blog(LOG_INFO, "[UCloudEngine]: publish error! republish!");
			Wait(400);
			engine->Publish();
		}
	}
}

void URTCEngineEvent::onLocalUnPublish(int code, const char *msg, const UCloudRtcStreamInfo &info)
{
	blog(LOG_INFO, "[UCloudEngine]: local unpublish result:%s_%d_%s", Text(info.userId), code,
	     Text(msg));
}

void URTCEngineEvent::onRemoteUserJoin(const char *uid)
{
	blog(LOG_INFO, "[UCloudEngine]: user join:%s", Text(uid));
}

void URTCEngineEvent::onRemoteUserLeave(const char *uid, int reason)
{
	blog(LOG_INFO, "[UCloudEngine]: user leave:%s_%d", Text(uid), reason);
	std::string user = Text(uid);
	// The result is ignored because the user is gone whatever was being sent. The two calls clear
	// both stream flags but keep the entry with its view, so a later SetUserView can still stop
	// that view. A user who is not in the table causes no leave event.
	engine->UpdateRemoteStream(user, UCLOUD_RTC_MEDIATYPE_VIDEO, false);
	if (engine->ClearScreenStream(user))
		UserJoinLeave(user, true);
}

void URTCEngineEvent::onRemotePublish(const UCloudRtcStreamInfo &info) {}

// Restarts the user's view in the window it already has, so that it shows the stream SetUserView
// now prefers. Example: a camera is shown in window 7 and the user adds a screen share;
// GetUserView gives 7, and SetUserView stops the camera there and starts the screen in its place.
// The host's mix is rebuilt too, since it chooses between the same two streams.
void URTCEngineEvent::MoveViewAfterStreamChange(const std::string &uid)
{
	int64_t window = engine->GetUserView(uid);
	if (!window)
		return;
	engine->SetUserView(uid, window);
	if (engine->IsHost())
		engine->UpdateTranscodeConfig();
}

void URTCEngineEvent::onRemoteUnPublish(const UCloudRtcStreamInfo &info)
{
	blog(LOG_INFO, "[UCloudEngine]: user unpublish:%s", Text(info.userId));
	std::string user = Text(info.userId);
	// Result 2 means another stream is left to fill the user's view, 1 is reported to the host as
	// a leave, and 0 (a user not in the table) needs nothing.
	int result = engine->UpdateRemoteStream(user, info.mediaType, false);
	if (result == 1)
		UserJoinLeave(user, true);
	else if (result == 2)
		MoveViewAfterStreamChange(user);
}

void URTCEngineEvent::onSubscribeResult(int code, const char *msg, const UCloudRtcStreamInfo &info)
{
	blog(LOG_INFO, "[UCloudEngine]: subscribe result:%s_%d_%s", Text(info.userId), code,
	     Text(msg));
	std::string user = Text(info.userId);
	if (OneOf(code, {0, 5004, 5012})) {
		int result = engine->UpdateRemoteStream(user, info.mediaType, true);
		if (result == 1) {
			UserJoinLeave(user, false);
			// Mute notifications can arrive before the user is announced, so the stored ones are
			// sent again after the join event. Only mutes are repeated; a track that is not muted
			// sends nothing.
			auto known = RemoteMuteStates.find(user);
			if (known != RemoteMuteStates.end()) {
				if (known->second.videoMuted)
					EventCall(InteractEvent::RemoteVideoMuted)
					    .Uid(user.c_str())
					    .Param(true)
					    .Send(handler);
				if (known->second.audioMuted)
					EventCall(InteractEvent::RemoteAudioMuted)
					    .Uid(user.c_str())
					    .Param(true)
					    .Send(handler);
			}
		} else if (result == 2) {
			MoveViewAfterStreamChange(user);
		}
		return;
	}
	// These codes end the attempt without a retry; every other failure waits and subscribes again,
	// and the answer to that comes back to this handler.
	if (OneOf(code, {5014, 5015, 5016}))
		return;
	blog(LOG_INFO, "[UCloudEngine]: Auto subscribe failed! Manual retry!");
	Wait(400);
	engine->Subscribe(user, info.mediaType);
}

void URTCEngineEvent::onUnSubscribeResult(int code, const char *msg,
					  const UCloudRtcStreamInfo &info)
{
}

void URTCEngineEvent::onLocalStreamMuteRsp(int code, const char *msg, int trackType, bool mute)
{
	blog(LOG_INFO, "[UCloudEngine]: local mute result:track:%d,mute:%d,code:%d,msg:%s",
	     trackType, mute, code, Text(msg));
}

void URTCEngineEvent::onRemoteStreamMuteRsp(int code, const char *msg, const char *uid,
					    int trackType, bool mute)
{
	blog(LOG_INFO, "[UCloudEngine]: remote mute result:uid:%s,track:%d,mute:%d,code:%d,msg:%s",
	     Text(uid), trackType, mute, code, Text(msg));
}

void URTCEngineEvent::onRemoteTrackNotify(const char *uid, int mediaType, int trackType,
					  bool mute)
{
	blog(LOG_INFO, "[UCloudEngine]: remote mute status:uid:%s,track:%d,mute:%d", Text(uid),
	     trackType, mute);
	if (trackType != UCLOUD_RTC_TRACKTYPE_AUDIO && trackType != UCLOUD_RTC_TRACKTYPE_VIDEO)
		return;
	// Creates the entry when this is the first news of the user. The state is kept for
	// onSubscribeResult and also sent on at once.
	MuteState &state = RemoteMuteStates[Text(uid)];
	bool audio = trackType == UCLOUD_RTC_TRACKTYPE_AUDIO;
	(audio ? state.audioMuted : state.videoMuted) = mute;
	EventCall(audio ? InteractEvent::RemoteAudioMuted : InteractEvent::RemoteVideoMuted)
	    .Uid(uid)
	    .Param(mute)
	    .Send(handler);
}

void URTCEngineEvent::onRemoteAudioLevel(const char *uid, int volume)
{
	EventCall(InteractEvent::VolumeLevel).Uid(uid).Param(VolumeLevel(volume)).Send(handler);
}

void URTCEngineEvent::onNetworkQuality(const char *uid, int kind, int quality)
{
	// Only the uplink of the local user is reported; values for other users or for the downlink
	// are dropped.
	if (engine->RtcUid() != Text(uid) || kind != UCLOUD_RTC_QUALITY_UP)
		return;
	EventCall(InteractEvent::NetworkQuality).Param(QualityBucket(quality)).Send(handler);
}

void URTCEngineEvent::onRtmpStreamingStateChanged(int state, const char *url, int code)
{
	blog(LOG_INFO, "[UCloudEngine]: rtmp stream state:%d, url:%s, code:%d", state, Text(url),
	     code);
	// One reading serves all the branches. When the push comes up from Starting, the state is set
	// to Running, yet the test before the event still sees Starting and sends the event as well.
	const int pushState = engine->GetPushState();
	const bool failed = state == UCLOUD_RTC_RTMP_STATE_FAILURE ||
			    state == UCLOUD_RTC_RTMP_STATE_LOST;
	if (state == UCLOUD_RTC_RTMP_STATE_IDLE) {
		// Back to Idle only after a stop, which lets the next successful publish of the host start
		// a first push again.
		if (pushState == int(PushState::Stopped))
			engine->SetPushState(PushState::Idle);
	} else if (state == UCLOUD_RTC_RTMP_STATE_RUNNING) {
		if (pushState == int(PushState::Starting)) {
			engine->SetPushState(PushState::Running);
			// For the host, data capture begins only once the push runs. A push that recovers
			// later finds the state already Running and does not begin capture a second time.
			obs_output_begin_data_capture(output, 0);
		}
		if (pushState == int(PushState::Starting) || pushState == int(PushState::Running))
			EventCall(InteractEvent::CdnPushState).Param(int64_t(3)).Send(handler);
	} else if (failed && pushState == int(PushState::Starting)) {
		// The push never ran: the output cannot deliver what it promised.
		engine->RemoveTaps();
		obs_output_signal_stop(output, OBS_OUTPUT_INVALID_STREAM);
		engine->SetPushState(PushState::Stopped);
		engine->LeaveChannel();
	} else if (failed && pushState == int(PushState::Running)) {
		EventCall(InteractEvent::CdnPushState).Param(int64_t(2)).Send(handler);
		// The address is removed and added again with the mix last built. The state stays Running
		// meanwhile, so the next running report sends the value 3 that follows this 2.
		engine->RemovePublishStreamUrl();
		Wait(1000);
		engine->AddPublishStreamUrl();
	}
}

void URTCEngineEvent::onRtmpUpdateMixStreamRes(int cmd, int code, const char *msg)
{
	blog(LOG_INFO, "[UCloudEngine]: update mix stream result, cmd:%d,code:%d,msg:%s", cmd, code,
	     Text(msg));
}

void URTCEngineEvent::onLocalAudioLevel(int volume)
{
	// The local user's level goes out under the fixed id "0" instead of the room's user id.
	EventCall(InteractEvent::VolumeLevel).Uid("0").Param(VolumeLevel(volume)).Send(handler);
}

void URTCEngineEvent::onKickoff(int code)
{
	blog(LOG_INFO, "[UCloudEngine]: kickoff:%d", code);
	engine->OnLeftRoom("removed from the room", RtcOutput::StopReason::RemovedFromRoom);
}

void URTCEngineEvent::onWarning(int code)
{
	blog(LOG_WARNING, "[UCloudEngine]: onWarning:%d", code);
}

void URTCEngineEvent::onError(int code)
{
	blog(LOG_ERROR, "[UCloudEngine]: onError:%d", code);
}
