// The room side of the stand-in cloud: what the local service's RTC room says, turned into
// TRTC callbacks. On the room session's network thread.

#include "TrtcCloudImpl.h"

#include "RoomJson.h"

namespace
{

// The room's relay states: 0 idle, 1 running, 2 failed, 4 lost.
constexpr int relayIdle = 0, relayRunning = 1;

} // namespace

// Serves both a first entry and a return after a lost link. A return reports only
// onConnectionRecovery: it neither publishes again nor repeats onEnterRoom.
void TrtcCloudImpl::OnRoomJoined(bool rejoin)
{
	uint64_t elapsed;
	bool anchor;
	{
		std::lock_guard<std::mutex> lock(mutex);
		room = Room::In;
		anchor = role == trtc::TRTCRoleAnchor;
		// Milliseconds since enteredAtMs, which has to come from the same steady clock. The floor
		// of 1 keeps an entry within the same millisecond positive, as onEnterRoom takes a
		// positive value for the time spent and a negative one for an error.
		elapsed = std::max<uint64_t>(1, uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
							       std::chrono::steady_clock::now().time_since_epoch())
							       .count()) -
							   enteredAtMs);
	}
	log.Write("%s room", rejoin ? "back in the" : "entered the");
	if (rejoin) {
		Notify([](trtc::ITRTCCloudCallback *c) { c->onConnectionRecovery(); });
		return;
	}
	if (anchor)
		Publish();
	Notify([elapsed](trtc::ITRTCCloudCallback *c) { c->onEnterRoom(int(elapsed)); });
}

void TrtcCloudImpl::OnRoomJoinFailed(int code, const std::string &why)
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		room = Room::Out;
	}
	log.Write("room entry failed: %d %s", code, why.c_str());
	// Code 0 stands for no answer in time and 5002 for refused credentials; another code, such as
	// 5003, becomes the general entry failure.
	const int result = code == 0	      ? trtc::ERR_ROOM_REQUEST_ENTER_ROOM_TIMEOUT
			   : code == 5002 ? trtc::ERR_USER_SIG_INVALID
					  : trtc::ERR_ROOM_ENTER_FAIL;
	// Captured by value, because the lambda runs later on the callback thread, when the caller's
	// string may be gone. Listeners get onError first, then onEnterRoom with the same code.
	Notify([result, why](trtc::ITRTCCloudCallback *c) {
		c->onError(trtc::TXLiteAVError(result), why.c_str(), nullptr);
		c->onEnterRoom(result);
	});
}

void TrtcCloudImpl::OnRoomLeft()
{
	Notify([](trtc::ITRTCCloudCallback *c) { c->onExitRoom(0); });
}

// Leaves room unchanged, since the session may still come back through OnRoomJoined(true); only
// the remote streams are dropped.
void TrtcCloudImpl::OnRoomLost()
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		remoteVideo.clear();
	}
	renderer.SetAllStreamsGone();
	Notify([](trtc::ITRTCCloudCallback *c) { c->onConnectionLost(); });
}

void TrtcCloudImpl::OnRoomRejoining()
{
	Notify([](trtc::ITRTCCloudCallback *c) { c->onTryToReconnect(); });
}

void TrtcCloudImpl::OnRoomKicked(int code)
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		room = Room::Out;
	}
	renderer.SetAllStreamsGone();
	// Reason 1 tells a removal by the room from the ordinary leave, which OnRoomLeft reports as 0.
	Notify([](trtc::ITRTCCloudCallback *c) { c->onExitRoom(1); });
}

void TrtcCloudImpl::Available(const std::string &uid, int mediaType, bool video, bool audio)
{
	// The screen stream is reported on its own and returns early, so remoteVideo and the renderer
	// follow the camera stream only. Its audio flag is not passed on.
	if (mediaType == 2) {
		Notify([uid, video](trtc::ITRTCCloudCallback *c) {
			c->onUserSubStreamAvailable(uid.c_str(), video);
		});
		return;
	}
	{
		std::lock_guard<std::mutex> lock(mutex);
		if (video)
			remoteVideo.insert(uid);
		else
			remoteVideo.erase(uid);
	}
	renderer.SetStreamLive(uid, 1, video);
	// Both states are sent each time, even if just one of them changed.
	Notify([uid, video, audio](trtc::ITRTCCloudCallback *c) {
		c->onUserVideoAvailable(uid.c_str(), video);
		c->onUserAudioAvailable(uid.c_str(), audio);
	});
}

// Copies what it needs out of message before queuing anything, so no queued lambda touches the
// JSON after this call returns. A missing mediaType counts as 1, the camera stream, and an event
// name not matched below is ignored.
void TrtcCloudImpl::OnRoomEvent(const std::string &event, json_t *message)
{
	const std::string uid = JsonStr(message, "uid");
	const int mediaType = JsonInt(message, "mediaType", 1);
	const int code = JsonInt(message, "code");
	const std::string msg = JsonStr(message, "msg");
	if (event == "user_join") {
		Notify([uid](trtc::ITRTCCloudCallback *c) { c->onRemoteUserEnterRoom(uid.c_str()); });
	} else if (event == "user_leave") {
		{
			std::lock_guard<std::mutex> lock(mutex);
			remoteVideo.erase(uid);
		}
		renderer.SetUserGone(uid);
		const int reason = JsonInt(message, "reason");
		Notify([uid, reason](trtc::ITRTCCloudCallback *c) {
			c->onRemoteUserLeaveRoom(uid.c_str(), reason);
		});
	} else if (event == "publish_result") {
		if (!PublishSucceeded(code)) {
			log.Write("the room refused the publish: %d %s", code, msg.c_str());
			// Code 5007 with the message "denied" reads "upstream refused: denied (room code
			// 5007)". A successful publish causes no callback.
			const std::string why = "upstream refused: " + msg + " (room code " +
						std::to_string(code) + ")";
			Notify([why](trtc::ITRTCCloudCallback *c) {
				c->onError(trtc::ERR_SERVER_INFO_PRIVILEGE_FLAG_ERROR, why.c_str(),
					   nullptr);
			});
		}
	} else if (event == "subscribe_result") {
		// Streams arrive without asking; what the room gave is what is available.
		if (code == 0)
			Available(uid, mediaType, JsonBool(message, "video"), JsonBool(message, "audio"));
	} else if (event == "remote_unpublish") {
		// Takes the same path as a subscription that gave nothing: for the camera stream, video
		// and audio are both reported as unavailable.
		Available(uid, mediaType, false, false);
	} else if (event == "remote_mute") {
		const bool mute = JsonBool(message, "mute");
		// Track 2 is video, and other values are treated as audio. A video mute leaves the user in
		// remoteVideo, because the stream is still subscribed and only its picture is withheld.
		// The flag is inverted for the callback: mute true means available false.
		if (JsonInt(message, "track") == 2) {
			renderer.SetVideoMuted(uid, mute);
			Notify([uid, mute](trtc::ITRTCCloudCallback *c) {
				c->onUserVideoAvailable(uid.c_str(), !mute);
			});
		} else {
			Notify([uid, mute](trtc::ITRTCCloudCallback *c) {
				c->onUserAudioAvailable(uid.c_str(), !mute);
			});
		}
	} else if (event == "remote_volume") {
		uint32_t interval;
		{
			std::lock_guard<std::mutex> lock(mutex);
			// An interval of 0 means volume reports are off, and the event is then dropped.
			interval = volumeIntervalMs;
		}
		const uint32_t volume = uint32_t(JsonInt(message, "volume"));
		if (interval)
			Notify([uid, volume](trtc::ITRTCCloudCallback *c) {
				trtc::TRTCVolumeInfo info;
				// Points into the lambda's own copy of uid, so it stays valid while the listener
				// runs.
				info.userId = uid.c_str();
				info.volume = volume;
				c->onUserVoiceVolume(&info, 1, volume);
			});
	} else if (event == "network_quality") {
		const int quality = JsonInt(message, "quality");
		uint32_t interval;
		{
			std::lock_guard<std::mutex> lock(mutex);
			interval = volumeIntervalMs;
		}
		// Taken on every quality event, even while volume reports are off, and outside the lambda
		// so that several listeners get the same peak.
		const int peak = TrtcControl().media.TakeAudioPeak();
		Notify([quality, interval, peak](trtc::ITRTCCloudCallback *c) {
			trtc::TRTCQualityInfo local;
			local.quality = quality;
			c->onNetworkQuality(local, nullptr, 0);
			if (interval) {
				trtc::TRTCVolumeInfo own; // null id: the local user
				// Scales a 16-bit sample peak to 0 to 100: 32767 gives 100 and 16384 gives 50.
				own.volume = uint32_t(peak * 100 / 32767);
				c->onUserVoiceVolume(&own, 1, own.volume);
			}
		});
	} else if (event == "rtmp_state") {
		const int state = JsonInt(message, "state");
		if (state == relayRunning)
			Notify([](trtc::ITRTCCloudCallback *c) { c->onStartPublishCDNStream(0, ""); });
		else if (state == relayIdle)
			Notify([](trtc::ITRTCCloudCallback *c) { c->onStopPublishCDNStream(0, ""); });
		else
			Notify([state](trtc::ITRTCCloudCallback *c) {
				// A state other than 0 or 1 arrives as a failed start, even if the relay had been
				// running before. State 4 reads "relay lost", the rest "relay failed".
				c->onStartPublishCDNStream(trtc::ERR_PUBLISH_CDN_STREAM_SERVER_FAILED,
							   state == 4 ? "relay lost" : "relay failed");
			});
	} else if (event == "mix_result") {
		Notify([code, msg](trtc::ITRTCCloudCallback *c) {
			c->onSetMixTranscodingConfig(code, msg.c_str());
		});
	} else if (event == "warning") {
		Notify([code, msg](trtc::ITRTCCloudCallback *c) {
			c->onWarning(code, msg.c_str(), nullptr);
		});
	} else if (event == "error") {
		// The room's code is passed through by a plain cast, without the mapping that
		// OnRoomJoinFailed applies.
		Notify([code, msg](trtc::ITRTCCloudCallback *c) {
			c->onError(trtc::TXLiteAVError(code), msg.c_str(), nullptr);
		});
	}
}
