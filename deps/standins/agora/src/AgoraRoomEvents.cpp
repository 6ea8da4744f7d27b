// The room side of the stand-in engine: what the local service's RTC room says, turned into
// Agora handler calls. On the room session's network thread.

#include "AgoraEngineImpl.h"

#include "RoomJson.h"

#include <cstdlib>

using namespace agora::rtc;

namespace
{

// The room's relay states: 0 idle, 1 running, 2 failed, 4 lost.
RTMP_STREAM_PUBLISH_STATE RelayState(int roomState)
{
	// State 2 and unknown numbers share the default, so a state such as 9 is reported as a
	// failure.
	switch (roomState) {
	case 0:
		return RTMP_STREAM_PUBLISH_STATE_IDLE;
	case 1:
		return RTMP_STREAM_PUBLISH_STATE_RUNNING;
	case 4:
		return RTMP_STREAM_PUBLISH_STATE_RECOVERING;
	default:
		return RTMP_STREAM_PUBLISH_STATE_FAILURE;
	}
}

} // namespace

bool AgoraEngineImpl::RoomUid(const std::string &text, uid_t *uid)
{
	char *end = nullptr;
	unsigned long value = text.empty() ? 0 : strtoul(text.c_str(), &end, 10);
	// The whole text must be a number from 1 to 4294967295. Empty text, "0" and "12a" are refused,
	// the last because parsing stops before the end, and the output is left unset.
	if (!value || !end || *end || value > 0xFFFFFFFFul) {
		log.Write("room user '%s' has no numeric id: left out", text.c_str());
		return false;
	}
	*uid = uid_t(value);
	return true;
}

void AgoraEngineImpl::OnRoomJoined(bool rejoin)
{
	std::string name;
	uid_t uid;
	bool broadcaster;
	int elapsed;
	{
		// The values are copied out so that logging, publishing and queuing run without the lock.
		// Elapsed time is in milliseconds on the same steady clock that stamped joinedAtMs.
		std::lock_guard<std::mutex> lock(mutex);
		channel = Channel::In;
		name = channelId;
		uid = ownUid;
		broadcaster = role == CLIENT_ROLE_BROADCASTER;
		elapsed = int(std::chrono::duration_cast<std::chrono::milliseconds>(
				  std::chrono::steady_clock::now().time_since_epoch())
				  .count() -
			      int64_t(joinedAtMs));
	}
	log.Write("%s channel %s", rejoin ? "back in" : "joined", name.c_str());
	// A rejoin has its own handler call and returns before the publish step below.
	if (rejoin) {
		Notify([name, uid, elapsed](IRtcEngineEventHandler *h) {
			h->onRejoinChannelSuccess(name.c_str(), uid, elapsed);
		});
		return;
	}
	// A broadcaster role chosen before or during the join takes effect here, because setClientRole
	// publishes only when already in the channel.
	if (broadcaster)
		session.Publish(1, true, true);
	Notify([name, uid, elapsed](IRtcEngineEventHandler *h) {
		h->onJoinChannelSuccess(name.c_str(), uid, elapsed);
	});
}

void AgoraEngineImpl::OnRoomJoinFailed(int code, const std::string &why)
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		// Back to Out, so the host may call joinChannel again without leaving first.
		channel = Channel::Out;
	}
	log.Write("join failed: %d %s", code, why.c_str());
	// Code 5002 is reported as a bad token; another code, such as 5003, becomes a rejected join.
	const int error = code == 5002 ? ERR_INVALID_TOKEN : ERR_JOIN_CHANNEL_REJECTED;
	Notify([error, why](IRtcEngineEventHandler *h) { h->onError(error, why.c_str()); });
}

void AgoraEngineImpl::OnRoomLeft()
{
	unsigned duration;
	{
		// leaveChannel has already reset the channel and the streams, so only the duration is
		// worked out here, in whole seconds.
		std::lock_guard<std::mutex> lock(mutex);
		duration = unsigned((std::chrono::duration_cast<std::chrono::milliseconds>(
					 std::chrono::steady_clock::now().time_since_epoch())
					 .count() -
				     int64_t(joinedAtMs)) /
				    1000);
	}
	Notify([duration](IRtcEngineEventHandler *h) {
		RtcStats stats;
		stats.duration = duration;
		h->onLeaveChannel(stats);
	});
}

void AgoraEngineImpl::OnRoomLost()
{
	{
		// The channel stays In while the connection is down. The known streams are dropped, and a
		// later subscribe_result adds them again.
		std::lock_guard<std::mutex> lock(mutex);
		remoteVideo.clear();
	}
	renderer.SetAllStreamsGone();
	Notify([](IRtcEngineEventHandler *h) { h->onConnectionInterrupted(); });
}

void AgoraEngineImpl::OnRoomRejoining()
{
	// Sent when the session starts to rejoin, after onConnectionInterrupted; a successful return
	// is reported by OnRoomJoined with rejoin set.
	Notify([](IRtcEngineEventHandler *h) { h->onConnectionLost(); });
}

void AgoraEngineImpl::OnRoomKicked(int code)
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		channel = Channel::Out;
	}
	renderer.SetAllStreamsGone();
	log.Write("removed from the channel: %d", code);
	Notify([](IRtcEngineEventHandler *h) { h->onConnectionBanned(); });
}

// Matches the event name against one chain of cases, updates the stream state and renderer where
// needed and queues the matching handler calls. Names without a case are ignored. Values are
// copied into the queued calls, since the message may be gone by the time they run.
void AgoraEngineImpl::OnRoomEvent(const std::string &event, json_t *message)
{
	const int code = JsonInt(message, "code");
	uid_t uid = 0;
	const std::string user = JsonStr(message, "uid");
	const bool aboutUser = event == "user_join" || event == "user_leave" ||
			       event == "subscribe_result" || event == "remote_unpublish" ||
			       event == "remote_mute" || event == "remote_volume";
	// These events need a numeric user id, so one from a user without it is dropped before it
	// touches any state.
	if (aboutUser && !RoomUid(user, &uid))
		return;

	if (event == "user_join") {
		Notify([uid](IRtcEngineEventHandler *h) { h->onUserJoined(uid, 0); });
	} else if (event == "user_leave") {
		{
			std::lock_guard<std::mutex> lock(mutex);
			remoteVideo.erase(uid);
		}
		// The renderer knows users by the room's text id, while remoteVideo uses the number.
		renderer.SetUserGone(user);
		const int reason = JsonInt(message, "reason");
		Notify([uid, reason](IRtcEngineEventHandler *h) { h->onUserOffline(uid, reason); });
	} else if (event == "subscribe_result" && code == 0 && JsonInt(message, "mediaType", 1) == 1) {
		const bool video = JsonBool(message, "video") && !JsonBool(message, "muteVideo");
		const bool audio = JsonBool(message, "audio") && !JsonBool(message, "muteAudio");
		{
			std::lock_guard<std::mutex> lock(mutex);
			// Records that a stream exists, even if it is muted, so a view set up later by
			// setupRemoteVideo starts as live.
			if (JsonBool(message, "video"))
				remoteVideo.insert(uid);
		}
		renderer.SetStreamLive(user, 1, JsonBool(message, "video"));
		// Only what is missing or muted is reported. A user with video true, muteVideo true and
		// open audio gives one onUserMuteVideo call and no audio call.
		if (!video)
			Notify([uid](IRtcEngineEventHandler *h) { h->onUserMuteVideo(uid, true); });
		if (!audio)
			Notify([uid](IRtcEngineEventHandler *h) { h->onUserMuteAudio(uid, true); });
	} else if (event == "remote_unpublish" && JsonInt(message, "mediaType", 1) == 1) {
		{
			std::lock_guard<std::mutex> lock(mutex);
			remoteVideo.erase(uid);
		}
		renderer.SetStreamLive(user, 1, false);
		// The SDK interface used here has no separate unpublish call, so the end of a stream is
		// told as both tracks muted.
		Notify([uid](IRtcEngineEventHandler *h) {
			h->onUserMuteVideo(uid, true);
			h->onUserMuteAudio(uid, true);
		});
	} else if (event == "remote_mute") {
		const bool mute = JsonBool(message, "mute");
		// Track 2 is video and other values count as audio. Muting leaves the stream in
		// remoteVideo, as it can be unmuted without a new subscription.
		if (JsonInt(message, "track") == 2) {
			renderer.SetVideoMuted(user, mute);
			Notify([uid, mute](IRtcEngineEventHandler *h) { h->onUserMuteVideo(uid, mute); });
		} else {
			Notify([uid, mute](IRtcEngineEventHandler *h) { h->onUserMuteAudio(uid, mute); });
		}
	} else if (event == "remote_volume") {
		int interval;
		{
			std::lock_guard<std::mutex> lock(mutex);
			interval = volumeIntervalMs;
		}
		// Scales the room's 0 to 100 to the SDK's 0 to 255 in whole numbers: 100 gives 255 and 50
		// gives 127.
		const unsigned volume = unsigned(JsonInt(message, "volume")) * 255 / 100;
		if (interval > 0)
			Notify([uid, volume](IRtcEngineEventHandler *h) {
				// Built inside the queued call, so the pointer given to the handler is valid only
				// during that call. The list holds one speaker, whose volume is also passed as the
				// total.
				AudioVolumeInfo info;
				info.uid = uid;
				info.volume = volume;
				h->onAudioVolumeIndication(&info, 1, int(volume));
				h->onActiveSpeaker(uid);
			});
	} else if (event == "network_quality") {
		const int quality = JsonInt(message, "quality");
		Notify([quality](IRtcEngineEventHandler *h) {
			h->onLastmileQuality(quality);
			// User id 0 stands for the local user, and the one quality value serves for both
			// directions.
			h->onNetworkQuality(0, quality, quality);
		});
	} else if (event == "publish_result" && JsonInt(message, "mediaType", 1) == 1) {
		// The broadcaster's audio and video go out together: both reach the room's answer.
		const STREAM_PUBLISH_STATE now =
		    PublishSucceeded(code) ? PUB_STATE_PUBLISHED : PUB_STATE_NO_PUBLISHED;
		if (now == PUB_STATE_NO_PUBLISHED)
			log.Write("the channel refused the publish: %d %s", code,
				  JsonStr(message, "msg").c_str());
		std::string name;
		{
			// The name is copied under the lock, as a new join could change channelId before the
			// queued call runs.
			std::lock_guard<std::mutex> lock(mutex);
			name = channelId;
		}
		Notify([name, now](IRtcEngineEventHandler *h) {
			h->onAudioPublishStateChanged(name.c_str(), PUB_STATE_PUBLISHING, now, 0);
			h->onVideoPublishStateChanged(name.c_str(), PUB_STATE_PUBLISHING, now, 0);
		});
	} else if (event == "rtmp_state") {
		const std::string url = JsonStr(message, "url");
		const RTMP_STREAM_PUBLISH_STATE state = RelayState(JsonInt(message, "state"));
		// Only FAILURE carries an error. A lost relay, state 4, is reported as RECOVERING with the
		// OK code.
		RtmpState(url, state,
			  state == RTMP_STREAM_PUBLISH_STATE_FAILURE ? RTMP_STREAM_PUBLISH_ERROR_NET_DOWN
								     : RTMP_STREAM_PUBLISH_ERROR_OK);
	} else if (event == "mix_result") {
		Notify([](IRtcEngineEventHandler *h) { h->onTranscodingUpdated(); });
	} else if (event == "warning") {
		const std::string msg = JsonStr(message, "msg");
		Notify([code, msg](IRtcEngineEventHandler *h) { h->onWarning(code, msg.c_str()); });
	} else if (event == "error") {
		const std::string msg = JsonStr(message, "msg");
		Notify([code, msg](IRtcEngineEventHandler *h) { h->onError(code, msg.c_str()); });
	}
}
