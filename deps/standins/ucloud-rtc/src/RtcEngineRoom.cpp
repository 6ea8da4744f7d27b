// The room side of the stand-in engine: what the local service's RTC room says, turned into
// listener calls, and the reconnection after the room went away. Network thread unless said.

#include "RtcEngineImpl.h"

#include "RemoteViewRenderer.h"
#include "RoomJson.h"
#include "StandinState.h"

namespace
{

bool JoinSucceeded(int code)
{
	// A repeated join and a re-join count as success, since the client is in the room either way.
	return code == UCLOUD_RTC_CODE_OK || code == UCLOUD_RTC_CODE_REPEATED ||
	       code == UCLOUD_RTC_CODE_REJOINED;
}

// Publish codes the room counts as success: done, done already, or published already.
bool PublishSucceeded(int code)
{
	return code == UCLOUD_RTC_CODE_OK || code == UCLOUD_RTC_CODE_REPEATED ||
	       code == UCLOUD_RTC_CODE_PUBLISHED;
}

bool SubscribeSucceeded(int code)
{
	// Being subscribed already counts as success, so the stream is still marked live.
	return code == UCLOUD_RTC_CODE_OK || code == UCLOUD_RTC_CODE_REPEATED ||
	       code == UCLOUD_RTC_CODE_SUBSCRIBED;
}

} // namespace

bool RtcEngineImpl::RoomConnected()
{
	std::lock_guard<std::mutex> lock(mutex);
	// Leaving counts because the link stays open until the room answers the leave. Joining and
	// Rejoining do not, as the room has not accepted the client yet.
	return link && !roomAddress.empty() &&
	       (state == RoomState::Joined || state == RoomState::Leaving);
}

void RtcEngineImpl::OnRoomOpen()
{
	std::lock_guard<std::mutex> lock(mutex);
	// leaveChannel may have set Out while the link was opening; no join must follow then.
	if (state != RoomState::Joining && state != RoomState::Rejoining)
		return;
	// Packed under the lock because joinChannel writes these strings under it; json_pack copies
	// them. The rejoin field is true only when an earlier connection of this join was lost.
	json_t *join = json_pack("{s:s,s:s,s:s,s:s,s:s,s:b,s:s}", "op", "join", "appId",
				 appId.c_str(), "roomId", roomId.c_str(), "userId", userId.c_str(),
				 "token", token.c_str(), "rejoin", state == RoomState::Rejoining,
				 "sdk", UCloudRtcEngine::getSdkVersion());
	char *text = join ? json_dumps(join, JSON_COMPACT) : nullptr;
	// json_decref and free both accept null, so a failed pack or dump needs no branch of its own.
	json_decref(join);
	if (text)
		link->Send(text);
	free(text);
}

void RtcEngineImpl::OnRoomFail(const std::string &why)
{
	std::string uid, room;
	RoomState was;
	{
		std::lock_guard<std::mutex> lock(mutex);
		was = state;
		uid = userId;
		room = roomId;
		// Rejoining is left as it is on purpose: Reconnect gives up in any other state, so the
		// retry below would do nothing.
		if (was == RoomState::Joining || was == RoomState::Leaving)
			state = RoomState::Out;
	}
	log.Write("room connection failed: %s", why.c_str());
	if (was == RoomState::Joining) {
		std::string message = "room unreachable: " + why;
		Notify([uid, room, message](UCloudRtcEventListener *l) {
			l->onJoinRoom(UCLOUD_RTC_CODE_NETWORK, message.c_str(), uid.c_str(),
				      room.c_str());
		});
	} else if (was == RoomState::Rejoining) {
		// Tries again a second later, with no limit on attempts: it goes on until the room answers
		// the join or something else, such as leaveChannel, changes the state.
		link->Post([this] { Reconnect(); }, 1000);
	}
}

void RtcEngineImpl::OnRoomClosed(const std::string &why)
{
	std::string uid, room;
	RoomState was;
	{
		std::lock_guard<std::mutex> lock(mutex);
		was = state;
		uid = userId;
		room = roomId;
		// The next state depends on the old one: Joined becomes Rejoining, Rejoining stays, and
		// the rest end at Out. The old value is kept in was, which picks the callback below.
		if (was == RoomState::Joined) {
			state = RoomState::Rejoining;
			// Starts a new round, so that Reconnect announces this drop once.
			rejoinAnnounced = false;
			// Subscriptions end with the connection. remoteUsers is kept, because TakeGoneUsers
			// compares it with the room's list after the re-join.
			remoteStreams.clear();
		} else if (was != RoomState::Rejoining) {
			state = RoomState::Out;
		}
	}
	log.Write("room connection closed: %s", why.c_str());
	switch (was) {
	case RoomState::Joined:
		renderer->SetAllStreamsGone();
		Notify([](UCloudRtcEventListener *l) { l->onServerDisconnect(); });
		// The first attempt comes after half a second, later ones a second apart.
		link->Post([this] { Reconnect(); }, 500);
		break;
	case RoomState::Rejoining:
		link->Post([this] { Reconnect(); }, 1000);
		break;
	case RoomState::Joining:
		// Captured by value: the strings have to live until the callback thread runs this.
		Notify([uid, room, why](UCloudRtcEventListener *l) {
			l->onJoinRoom(UCLOUD_RTC_CODE_NETWORK, ("room closed: " + why).c_str(),
				      uid.c_str(), room.c_str());
		});
		break;
	// The connection closed before a leave_result came; the client is out all the same, so this
	// reports the leave as done.
	case RoomState::Leaving:
		Notify([uid, room](UCloudRtcEventListener *l) {
			l->onLeaveRoom(0, "left", uid.c_str(), room.c_str());
		});
		break;
	// Whoever set Out also reports the reason, for example a refused join or a kickoff, so a
	// callback here would be one too many.
	case RoomState::Out:
		break;
	}
}

void RtcEngineImpl::Reconnect()
{
	std::string uid, room, address;
	bool announce;
	{
		std::lock_guard<std::mutex> lock(mutex);
		// The task waited for its delay, and leaveChannel may have ended the stay meanwhile.
		if (state != RoomState::Rejoining)
			return;
		// onRejoining comes once for each drop: the first attempt finds the flag false and sets
		// it, and further attempts stay silent.
		announce = !rejoinAnnounced;
		rejoinAnnounced = true;
		uid = userId;
		room = roomId;
		address = roomAddress;
	}
	if (announce)
		Notify([uid, room](UCloudRtcEventListener *l) {
			l->onRejoining(uid.c_str(), room.c_str());
		});
	log.Write("joining room %s again", room.c_str());
	// The outcome arrives as OnRoomOpen or OnRoomFail, and the latter plans the next attempt.
	link->Connect(address);
}

void RtcEngineImpl::OnRoomTick()
{
	bool report, audioLive;
	{
		std::lock_guard<std::mutex> lock(mutex);
		// No statistics go out unless something is published and the join is complete.
		if (state != RoomState::Joined || published.empty())
			return;
		audioLive = !micMuted;
		for (auto &stream : published)
			audioLive = audioLive && stream.second.second;
		report = volumeIndication;
	}
	SendRoom(MediaStatsMessage(Standin().media));
	int peak = Standin().media.TakeAudioPeak();
	if (report && audioLive) {
		// Scales a 16-bit peak to 0 to 100. Multiplying first matters in integer arithmetic: 16384
		// * 100 / 32767 gives 50, while 16384 / 32767 alone would be 0.
		int level = peak * 100 / 32767;
		Notify([level](UCloudRtcEventListener *l) { l->onLocalAudioLevel(level); });
	}
}

// After a re-join the room knows nothing of us: publish, mutes, profile and pushes again,
// whose mixes no longer hold the users who left while the client was away.
void RtcEngineImpl::SendPublished(const std::vector<std::string> &gone)
{
	// Messages are built under the lock, from maps the host's threads change, and sent after it is
	// released. The first join uses this too, with gone empty, to send what was published while
	// joining.
	std::vector<json_t *> messages;
	{
		std::lock_guard<std::mutex> lock(mutex);
		messages.push_back(json_pack("{s:s,s:i,s:i,s:i,s:i}", "op", "profile", "width",
					     videoConfig.width, "height", videoConfig.height, "fps",
					     videoConfig.frameRate, "bitrate",
					     videoConfig.bitrateKbps));
		for (auto &stream : published)
			messages.push_back(json_pack("{s:s,s:i,s:b,s:b}", "op", "publish",
						     "mediaType", stream.first, "video",
						     stream.second.first, "audio",
						     stream.second.second));
		// The mutes follow the publishes they apply to, and are left out when there is no stream.
		if (!published.empty()) {
			messages.push_back(json_pack("{s:s,s:i,s:b}", "op", "mute", "track",
						     UCLOUD_RTC_TRACKTYPE_AUDIO, "mute", micMuted));
			messages.push_back(json_pack("{s:s,s:i,s:b}", "op", "mute", "track",
						     UCLOUD_RTC_TRACKTYPE_VIDEO, "mute", videoMuted));
		}
		for (auto &push : pushes) {
			json_t *mix = MixWithout(push.second, gone);
			// JsonTextOf gets a reference of its own through json_incref, as the original one goes
			// into the message below. Storing the shortened mix means that a further re-join does
			// not bring the gone users back; a null mix leaves the stored text alone.
			if (!json_is_null(mix))
				push.second = JsonTextOf(json_incref(mix));
			messages.push_back(json_pack("{s:s,s:s,s:o}", "op", "push_add", "url",
						     push.first.c_str(), "mix", mix));
		}
	}
	// SendRoom releases each message and skips a null left by a failed json_pack.
	for (json_t *message : messages)
		SendRoom(message);
}

void RtcEngineImpl::OnRoomText(const std::string &text)
{
	json_t *message = json_loads(text.c_str(), 0, nullptr);
	// Text that does not parse gives null, which is no object either, so both cases end here. The
	// log line shows at most 80 bytes of it.
	if (!json_is_object(message)) {
		log.Write("room sent something that is no JSON object: %.80s", text.c_str());
		json_decref(message);
		return;
	}
	// The handlers only borrow the message, which is released on return. What a listener call
	// needs must be copied into its lambda.
	HandleRoomEvent(JsonStr(message, "ev"), message);
	json_decref(message);
}

void RtcEngineImpl::HandleJoinResult(json_t *message)
{
	// An answer without a code counts as refused.
	int code = JsonInt(message, "code", UCLOUD_RTC_CODE_BAD_REQUEST);
	std::string msg = JsonStr(message, "msg");
	std::string uid, room;
	bool rejoin;
	{
		std::lock_guard<std::mutex> lock(mutex);
		// A late answer, for example after leaveChannel gave up the join, must not put the client
		// back in the room.
		if (state != RoomState::Joining && state != RoomState::Rejoining)
			return;
		rejoin = state == RoomState::Rejoining;
		state = JoinSucceeded(code) ? RoomState::Joined : RoomState::Out;
		uid = userId;
		room = roomId;
	}
	log.Write("join result %d %s", code, msg.c_str());
	if (!JoinSucceeded(code)) {
		// The state is already Out, so the closing link neither reports nor reconnects. A refused
		// re-join ends here too, and is reported through onJoinRoom below.
		link->Abort();
	} else if (rejoin) {
		// Whoever left while this client was away is gone, as the room tells it.
		const std::vector<std::string> gone = TakeGoneUsers(message);
		// Each gone user is passed on as if the room had sent user_leave, so that the user list,
		// the renderer and the listener are all updated by the same code.
		for (const std::string &uid : gone) {
			json_t *leave = json_pack("{s:s,s:s,s:i}", "ev", "user_leave", "uid",
						  uid.c_str(), "reason", 0);
			HandleRemoteEvent("user_leave", leave);
			json_decref(leave);
		}
		// Sent after the leaves are handled and before the result is queued, with the gone users
		// taken out of the mixes.
		SendPublished(gone);
		Notify([uid, room](UCloudRtcEventListener *l) {
			l->onReJoinRoomResult(uid.c_str(), room.c_str());
		});
		// Returns here so that a re-join gives onReJoinRoomResult and not onJoinRoom as well.
		return;
	} else {
		{
			std::lock_guard<std::mutex> lock(mutex);
			// Users known from an earlier room must not show up as gone after a re-join to this
			// one.
			remoteUsers.clear();
		}
		// Cleared for a fresh join only; the branch for a re-join leaves the media figures alone.
		Standin().media.Clear();
		SendPublished();
	}
	Notify([code, msg, uid, room](UCloudRtcEventListener *l) {
		l->onJoinRoom(code, msg.c_str(), uid.c_str(), room.c_str());
	});
}

std::vector<std::string> RtcEngineImpl::TakeGoneUsers(json_t *joinResult)
{
	// A borrowed reference, owned by joinResult, so it is not released here.
	json_t *listed = json_object_get(joinResult, "users");
	std::vector<std::string> gone;
	// Without a list there is no proof that anybody left, so nobody is reported as gone.
	if (!json_is_array(listed))
		return gone;
	std::set<std::string> present;
	size_t index;
	json_t *uid;
	json_array_foreach (listed, index, uid) {
		if (json_is_string(uid))
			present.insert(json_string_value(uid));
	}
	std::lock_guard<std::mutex> lock(mutex);
	// With a, b and c known and a and c listed, the result is b. Nothing is erased here: the
	// user_leave handling does that, and it takes this mutex, which is why the names are returned
	// as a copy.
	for (const std::string &known : remoteUsers) {
		if (!present.count(known))
			gone.push_back(known);
	}
	return gone;
}

void RtcEngineImpl::HandleRoomEvent(const std::string &event, json_t *message)
{
	int code = JsonInt(message, "code");
	std::string msg = JsonStr(message, "msg");
	if (event == "join_result") {
		HandleJoinResult(message);
	} else if (event == "leave_result") {
		std::string uid, room;
		{
			std::lock_guard<std::mutex> lock(mutex);
			// If the link closed first, OnRoomClosed has already reported the leave, and a second
			// report is avoided here.
			if (state != RoomState::Leaving)
				return;
			// Out has to be set before Abort: OnRoomClosed would report the leave again if it
			// still found Leaving.
			state = RoomState::Out;
			uid = userId;
			room = roomId;
		}
		link->Abort();
		Notify([code, msg, uid, room](UCloudRtcEventListener *l) {
			l->onLeaveRoom(code, msg.c_str(), uid.c_str(), room.c_str());
		});
	} else if (event == "publish_result" || event == "unpublish_result") {
		int mediaType = JsonInt(message, "mediaType", UCLOUD_RTC_MEDIATYPE_VIDEO);
		const bool publish = event == "publish_result";
		int result = code;
		std::string text = msg, uid;
		{
			std::lock_guard<std::mutex> lock(mutex);
			uid = userId;
			// A stream the room refused is not published: nothing of it is sent again
			// after a drop, and its statistics stop.
			if (publish && !PublishSucceeded(code))
				published.erase(mediaType);
		}
		if (publish && !PublishSucceeded(code)) {
			// Whatever the room's reason, the SDK reports a refused publish as failed.
			result = UCLOUD_RTC_CODE_PUBLISH_FAILED;
			text = "refused by the room: " + msg + " (" + std::to_string(code) + ")";
		}
		// An unpublish result is passed on with the room's own code, whereas a refused publish
		// carries that code only in its text. The stream's entry was removed by unPublish before
		// the request went out.
		Notify([result, text, uid, mediaType, publish](UCloudRtcEventListener *l) {
			UCloudRtcStreamInfo info;
			info.userId = uid.c_str();
			info.mediaType = mediaType;
			if (publish)
				l->onLocalPublish(result, text.c_str(), info);
			else
				l->onLocalUnPublish(result, text.c_str(), info);
		});
	} else if (event == "mute_result") {
		int track = JsonInt(message, "track");
		bool mute = JsonBool(message, "mute");
		Notify([code, msg, track, mute](UCloudRtcEventListener *l) {
			l->onLocalStreamMuteRsp(code, msg.c_str(), track, mute);
		});
	} else if (event == "rtmp_state") {
		int rtmpState = JsonInt(message, "state");
		std::string url = JsonStr(message, "url");
		Notify([rtmpState, url, code](UCloudRtcEventListener *l) {
			l->onRtmpStreamingStateChanged(rtmpState, url.c_str(), code);
		});
	} else if (event == "mix_result") {
		int cmd = JsonInt(message, "cmd");
		Notify([cmd, code, msg](UCloudRtcEventListener *l) {
			l->onRtmpUpdateMixStreamRes(cmd, code, msg.c_str());
		});
	} else if (event == "kickoff") {
		{
			std::lock_guard<std::mutex> lock(mutex);
			// Applies in whatever state the client is. With Joined left in place, the closing link
			// would start a reconnection to the room that has just removed the client.
			state = RoomState::Out;
		}
		link->Abort();
		Notify([code](UCloudRtcEventListener *l) { l->onKickoff(code); });
	} else if (event == "warning") {
		Notify([code](UCloudRtcEventListener *l) { l->onWarning(code); });
	} else if (event == "error") {
		Notify([code](UCloudRtcEventListener *l) { l->onError(code); });
	} else {
		// Names not matched above are tried as events about other users; those unknown there as
		// well are logged.
		HandleRemoteEvent(event, message);
	}
}

void RtcEngineImpl::HandleRemoteEvent(const std::string &event, json_t *message)
{
	std::string uid = JsonStr(message, "uid");
	int mediaType = JsonInt(message, "mediaType", UCLOUD_RTC_MEDIATYPE_VIDEO);
	int code = JsonInt(message, "code");
	std::string msg = JsonStr(message, "msg");
	// Reads the stream's flags now, while the message is still alive, into a struct that the
	// queued lambdas can copy.
	auto stream = [uid, mediaType](json_t *m) {
		UCloudRtcStreamInfo info;
		info.userId = nullptr; // set by the caller on its own copy of uid
		info.mediaType = mediaType;
		info.hasVideo = JsonBool(m, "video");
		info.hasAudio = JsonBool(m, "audio");
		info.muteVideo = JsonBool(m, "muteVideo");
		info.muteAudio = JsonBool(m, "muteAudio");
		return info;
	};

	if (event == "user_join") {
		{
			std::lock_guard<std::mutex> lock(mutex);
			remoteUsers.insert(uid);
		}
		Notify([uid](UCloudRtcEventListener *l) { l->onRemoteUserJoin(uid.c_str()); });
	} else if (event == "user_leave") {
		int reason = JsonInt(message, "reason");
		{
			std::lock_guard<std::mutex> lock(mutex);
			remoteUsers.erase(uid);
			// The event names only the user, so both media types are dropped.
			remoteStreams.erase({uid, UCLOUD_RTC_MEDIATYPE_VIDEO});
			remoteStreams.erase({uid, UCLOUD_RTC_MEDIATYPE_SCREEN});
		}
		renderer->SetUserGone(uid);
		Notify([uid, reason](UCloudRtcEventListener *l) {
			l->onRemoteUserLeave(uid.c_str(), reason);
		});
	} else if (event == "remote_publish") {
		UCloudRtcStreamInfo info = stream(message);
		bool subscribe;
		{
			std::lock_guard<std::mutex> lock(mutex);
			subscribe = autoSubscribe;
		}
		// Queued before the subscribe request goes out, so the listener hears of the stream before
		// it gets the subscription's result.
		Notify([uid, info](UCloudRtcEventListener *l) {
			UCloudRtcStreamInfo copy = info;
			copy.userId = uid.c_str();
			l->onRemotePublish(copy);
		});
		if (subscribe)
			SendRoom(json_pack("{s:s,s:s,s:i}", "op", "subscribe", "uid", uid.c_str(),
					   "mediaType", mediaType));
	} else if (event == "remote_unpublish") {
		{
			std::lock_guard<std::mutex> lock(mutex);
			remoteStreams.erase({uid, mediaType});
		}
		renderer->SetStreamLive(uid, mediaType, false);
		UCloudRtcStreamInfo info = stream(message);
		Notify([uid, info](UCloudRtcEventListener *l) {
			UCloudRtcStreamInfo copy = info;
			copy.userId = uid.c_str();
			l->onRemoteUnPublish(copy);
		});
	} else if (event == "subscribe_result") {
		// A refused subscription leaves the stream off, but the listener is still told below.
		if (SubscribeSucceeded(code)) {
			{
				std::lock_guard<std::mutex> lock(mutex);
				// Recorded here for views started later, which startRemoteView looks up; the
				// renderer call below is for those that exist already.
				remoteStreams.insert({uid, mediaType});
			}
			renderer->SetStreamLive(uid, mediaType, true);
		}
		UCloudRtcStreamInfo info = stream(message);
		Notify([code, msg, uid, info](UCloudRtcEventListener *l) {
			UCloudRtcStreamInfo copy = info;
			copy.userId = uid.c_str();
			l->onSubscribeResult(code, msg.c_str(), copy);
		});
	} else if (event == "remote_mute") {
		int track = JsonInt(message, "track");
		bool mute = JsonBool(message, "mute");
		// Only a video mute changes the picture; a mute of another track is just reported.
		if (track == UCLOUD_RTC_TRACKTYPE_VIDEO)
			renderer->SetVideoMuted(uid, mute);
		Notify([uid, mediaType, track, mute](UCloudRtcEventListener *l) {
			l->onRemoteTrackNotify(uid.c_str(), mediaType, track, mute);
		});
	} else if (event == "remote_volume") {
		int volume = JsonInt(message, "volume");
		// Notify may be called under this lock because it only queues: the task takes the mutex
		// later, on the callback thread.
		std::lock_guard<std::mutex> lock(mutex);
		if (volumeIndication)
			Notify([uid, volume](UCloudRtcEventListener *l) {
				l->onRemoteAudioLevel(uid.c_str(), volume);
			});
	} else if (event == "network_quality") {
		int kind = JsonInt(message, "kind");
		int quality = JsonInt(message, "quality");
		std::lock_guard<std::mutex> lock(mutex);
		// Checked when the event arrives, so a report already queued is still delivered after the
		// switch is turned off.
		if (qualityReport)
			Notify([uid, kind, quality](UCloudRtcEventListener *l) {
				l->onNetworkQuality(uid.c_str(), kind, quality);
			});
	} else {
		log.Write("room event not known: %s", event.c_str());
	}
}
