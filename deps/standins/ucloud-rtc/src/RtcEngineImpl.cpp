/*
 * Carries out the engine's public calls. Apart from the media pushes, a call that changes
 * something goes through Begin first, which records it and may hand back an injected failure; then
 * arguments and state are checked. With a room address the request leaves as a JSON message and
 * the room's answer arrives later on the network thread; without one, auto mode queues a
 * successful answer itself. Shared state is touched in short blocks under one mutex, which is not
 * recursive, so a block has to end before Online, InRoom or another locking method is called.
 */
#include "RtcEngineImpl.h"

#include "RemoteViewRenderer.h"
#include "StandinState.h"
#include "TranscodeText.h"

#include <jansson.h>

namespace
{

// Size in bytes of a picture of this type, or 0 for an unknown type.
size_t PictureSize(int frameType, int width, int height)
{
	// Checked before the casts: a negative width turned into size_t would give a huge size instead
	// of an error.
	if (width <= 0 || height <= 0)
		return 0;
	size_t luma = size_t(width) * height;
	// Each chroma plane has half the width and height, rounded up so that odd sizes keep their
	// last column and row. A 5x3 picture has 15 luma bytes and 3 * 2 = 6 per chroma plane, 27 in
	// all.
	size_t chroma = size_t((width + 1) / 2) * ((height + 1) / 2);
	switch (frameType) {
	case UCLOUD_RTC_FRAME_TYPE_I420:
	case UCLOUD_RTC_FRAME_TYPE_NV12:
		return luma + 2 * chroma;
	case UCLOUD_RTC_FRAME_TYPE_RGBA:
		return luma * 4;
	default:
		return 0;
	}
}

const char *const sdkVersion = UCloudRtcEngine::getSdkVersion();

std::string Text(const char *text)
{
	// Building a std::string from a null pointer is undefined, so null becomes the empty string.
	return text ? text : "";
}

bool Empty(const char *text)
{
	return !text || !*text;
}

} // namespace

// The renderer is made here, and the destructor defined in this file, because the header only
// forward-declares RemoteViewRenderer and unique_ptr needs the full type to delete it.
RtcEngineImpl::RtcEngineImpl(const UCloudRtcInitContext &context)
    : renderer(std::make_unique<RemoteViewRenderer>())
{
	log.Open(context.logDir, context.logName);
	log.Write("sdk %s started, log limit %d bytes", sdkVersion, context.logMaxBytes);
}

RtcEngineImpl::~RtcEngineImpl()
{
	// Queued listener calls and link tasks hold a bare pointer to this object, so they have to end
	// before its members go.
	Shutdown();
}

std::mutex &RtcEngineImpl::RegistryMutex()
{
	// A local static is built on first use, and in a thread-safe way, so it does not depend on the
	// order in which globals are set up.
	static std::mutex registry;
	return registry;
}

RtcEngineImpl *&RtcEngineImpl::Current()
{
	// Returned by reference so that the caller can set and clear the pointer; hold RegistryMutex
	// while reading or changing it.
	static RtcEngineImpl *engine = nullptr;
	return engine;
}

void RtcEngineImpl::Shutdown()
{
	callbacks.Stop();
	if (link) {
		// InRoom is also true while joining or leaving, so the leave message is tried in those
		// states too. It has to go before the link stops.
		if (InRoom())
			SendRoom(json_pack("{s:s}", "op", "leave"));
		link->Stop();
	}
	renderer->Shutdown();
	// Locked only now: the link's handlers take this mutex, and a Stop that waited for one of them
	// with the lock held would not return.
	std::lock_guard<std::mutex> lock(mutex);
	state = RoomState::Out;
	listener = nullptr;
}

int RtcEngineImpl::Begin(const char *name, std::vector<std::string> args)
{
	// Recorded before the failure is looked up, so a call that fails on purpose is in the record
	// too. Callers pass on a nonzero result before they change any state.
	Standin().calls.Add(name, std::move(args));
	int failure = Standin().InjectedFailure(name);
	if (failure)
		log.Write("%s fails on purpose: %d", name, failure);
	return failure;
}

void RtcEngineImpl::Notify(std::function<void(UCloudRtcEventListener *)> call, int delayMs)
{
	// The listener is looked up when the task runs, not when it is queued: an event queued before
	// regRtcEventListener goes to the listener set by the time it is delivered.
	callbacks.Post(
	    [this, call = std::move(call)] {
		    UCloudRtcEventListener *target;
		    {
			    // The lock covers the read alone. A listener may call back into the engine, whose
			    // methods take the same mutex and would deadlock if it were still held.
			    std::lock_guard<std::mutex> lock(mutex);
			    target = listener;
		    }
		    // With no listener set the event is dropped, not kept for a later one.
		    if (target)
			    call(target);
	    },
	    delayMs);
}

bool RtcEngineImpl::Online()
{
	// Tells whether the latest join was given an address, not whether the connection is up: it is
	// true while the link is still opening or being made again.
	std::lock_guard<std::mutex> lock(mutex);
	return !roomAddress.empty();
}

bool RtcEngineImpl::InRoom()
{
	std::lock_guard<std::mutex> lock(mutex);
	// Joining, Rejoining and Leaving count as in the room here; Joined() is the strict test.
	return state != RoomState::Out;
}

void RtcEngineImpl::SendRoom(json_t *message)
{
	// Takes over the caller's reference to the message. json_pack gives null when it cannot build
	// one, for example from a string that is not UTF-8, and such a message is dropped here.
	if (!message)
		return;
	// json_dumps allocates the text with malloc, hence the free below, which accepts null as well.
	// Without a link the message is released unsent.
	char *text = json_dumps(message, JSON_COMPACT);
	json_decref(message);
	if (text && link)
		link->Send(text);
	free(text);
}

// ---- listeners and set-up -----------------------------------------------------------------

int RtcEngineImpl::regRtcEventListener(UCloudRtcEventListener *newListener)
{
	// Begin's result is not used, so the listener is set and 0 returned even when a failure is
	// injected for this name.
	Begin("regRtcEventListener", {newListener ? "listener" : "null"});
	std::lock_guard<std::mutex> lock(mutex);
	// Null takes the listener away; events still waiting in the queue are then dropped by Notify.
	listener = newListener;
	return 0;
}

int RtcEngineImpl::regDeviceChangeCallback(UcloudRtcDeviceChanged *callback)
{
	Begin("regDeviceChangeCallback", {callback ? "callback" : "null"});
	std::lock_guard<std::mutex> lock(mutex);
	deviceListener = callback;
	return 0;
}

int RtcEngineImpl::setChannelType(int channelType)
{
	// Recorded and nothing more: the value is not kept, and the result is 0 or the injected
	// failure. The other one-line setters here work the same way, with a bool recorded as 0 or 1.
	return Begin("setChannelType", {std::to_string(channelType)});
}

int RtcEngineImpl::setAutoPublish(bool autoPublish)
{
	return Begin("setAutoPublish", {std::to_string(autoPublish)});
}

int RtcEngineImpl::setStreamRole(int role)
{
	if (int failure = Begin("setStreamRole", {std::to_string(role)}))
		return failure;
	// The test relies on the role constants being consecutive from PUB to BOTH. A value outside
	// them leaves the old role in place.
	if (role < UCLOUD_RTC_USER_STREAM_ROLE_PUB || role > UCLOUD_RTC_USER_STREAM_ROLE_BOTH)
		return UCLOUD_RTC_RET_INVALID_ARGUMENT;
	std::lock_guard<std::mutex> lock(mutex);
	// Read by publish, which refuses the SUB role; streams published before the change are left as
	// they are.
	streamRole = role;
	return 0;
}

int RtcEngineImpl::setTokenSecKey(const char *key)
{
	// The key is a secret: the log shows only whether one came.
	if (int failure = Begin("setTokenSecKey", {Empty(key) ? "empty" : "set"}))
		return failure;
	std::lock_guard<std::mutex> lock(mutex);
	appKey = Text(key);
	return 0;
}

int RtcEngineImpl::setAudioOnlyMode(bool audioOnly)
{
	return Begin("setAudioOnlyMode", {std::to_string(audioOnly)});
}

int RtcEngineImpl::enableExtendVideoSource(int trackIndex, bool enable)
{
	return Begin("enableExtendVideoSource", {std::to_string(trackIndex), std::to_string(enable)});
}

int RtcEngineImpl::enableExtendAudioSource(bool enable)
{
	return Begin("enableExtendAudioSource", {std::to_string(enable)});
}

int RtcEngineImpl::setAutoSubscribe(bool on)
{
	if (int failure = Begin("setAutoSubscribe", {std::to_string(on)}))
		return failure;
	std::lock_guard<std::mutex> lock(mutex);
	// Looked at when the room announces a stream, so switching it on does not subscribe to streams
	// announced earlier.
	autoSubscribe = on;
	return 0;
}

int RtcEngineImpl::enableLocalPreview(bool enable)
{
	return Begin("enableLocalPreview", {std::to_string(enable)});
}

int RtcEngineImpl::enableVolumeIndication(bool enable)
{
	if (int failure = Begin("enableVolumeIndication", {std::to_string(enable)}))
		return failure;
	std::lock_guard<std::mutex> lock(mutex);
	// Gates the local level sent on each tick as well as the remote levels the room reports.
	volumeIndication = enable;
	return 0;
}

int RtcEngineImpl::setAudioProfile(int profile)
{
	return Begin("setAudioProfile", {std::to_string(profile)});
}

int RtcEngineImpl::configRemoteVideoRender(int mediaType, bool mirror)
{
	return Begin("configRemoteVideoRender", {std::to_string(mediaType), std::to_string(mirror)});
}

int RtcEngineImpl::configRemoteAudioPlay(int mediaType, bool mute)
{
	return Begin("configRemoteAudioPlay", {std::to_string(mediaType), std::to_string(mute)});
}

int RtcEngineImpl::enableNetworkQualityReport(bool enable)
{
	if (int failure = Begin("enableNetworkQualityReport", {std::to_string(enable)}))
		return failure;
	std::lock_guard<std::mutex> lock(mutex);
	qualityReport = enable;
	return 0;
}

int RtcEngineImpl::setVideoProfile(int profile, const UCloudRtcVideoConfig &config)
{
	if (int failure = Begin("setVideoProfile",
				{std::to_string(profile), Field("width", config.width),
				 Field("height", config.height), Field("frameRate", config.frameRate),
				 Field("bitrateKbps", config.bitrateKbps)}))
		return failure;
	// Only the custom profile has its numbers checked; for the others the config is taken as
	// given.
	if (profile == UCLOUD_RTC_VIDEO_PROFILE_CUSTOM &&
	    (config.width <= 0 || config.height <= 0 || config.frameRate <= 0))
		return UCLOUD_RTC_RET_INVALID_ARGUMENT;
	{
		std::lock_guard<std::mutex> lock(mutex);
		// Kept outside a room too, because SendPublished sends it after a successful join.
		videoConfig = config;
	}
	// Done after the locked block and whatever the room state is; only the message below depends
	// on InRoom.
	Standin().media.SetFrameRate(config.frameRate);
	if (InRoom())
		SendRoom(json_pack("{s:s,s:i,s:i,s:i,s:i}", "op", "profile", "width", config.width,
				   "height", config.height, "fps", config.frameRate, "bitrate",
				   config.bitrateKbps));
	return 0;
}

// ---- room ---------------------------------------------------------------------------------

int RtcEngineImpl::joinChannel(const UCloudRtcAuth &auth)
{
	// The token is a secret: the log shows its length only.
	if (int failure = Begin("joinChannel",
				{Field("appId", auth.appId), Field("roomId", auth.roomId),
				 Field("userId", auth.userId),
				 Field("tokenLength", long(Text(auth.token).size()))}))
		return failure;
	// An empty token passes this check. It is refused later, by the room or by the auto answer
	// below.
	if (Empty(auth.appId) || Empty(auth.roomId) || Empty(auth.userId))
		return UCLOUD_RTC_RET_INVALID_ARGUMENT;

	// Read once and stored with this join, so a reconnection goes to the same address.
	std::string address = Standin().RoomAddress();
	{
		std::lock_guard<std::mutex> lock(mutex);
		// Only Out may join. A second call while Joining, Joined or still Leaving returns before
		// it can overwrite the ids the network thread is using.
		if (state != RoomState::Out)
			return UCLOUD_RTC_RET_WRONG_STATE;
		appId = auth.appId;
		roomId = auth.roomId;
		userId = auth.userId;
		token = Text(auth.token);
		roomAddress = address;
		state = RoomState::Joining;
		rejoinAnnounced = false;
	}
	log.Write("join room %s as %s %s", auth.roomId, auth.userId,
		  address.empty() ? "without a room service" : ("at " + address).c_str());

	if (!address.empty()) {
		// Made at the first join that has an address and used again by later ones.
		if (!link)
			link = std::make_unique<RoomLink>(static_cast<RoomLinkListener *>(this),
							  "urtc-network");
		// The rest happens on the network thread: OnRoomOpen sends the join, HandleJoinResult
		// reads the answer. The 0 returned here means only that the attempt has begun.
		link->Connect(address);
		return 0;
	}
	// Without auto mode nothing is queued and the state stays Joining, which publish and subscribe
	// accept, as they refuse only Out.
	if (!Standin().AutoMode())
		return 0;
	// No room: the SDK answers as the cloud would, refusing a join without a token.
	int code = token.empty() ? UCLOUD_RTC_CODE_AUTH : UCLOUD_RTC_CODE_OK;
	{
		std::lock_guard<std::mutex> lock(mutex);
		// The code is read as a truth value here and below, so UCLOUD_RTC_CODE_OK has to be 0.
		state = code ? RoomState::Out : RoomState::Joined;
	}
	// Copied because the callback runs later on another thread, when the caller's strings may be
	// gone.
	std::string uid = auth.userId, room = auth.roomId;
	Notify([code, uid, room](UCloudRtcEventListener *l) {
		l->onJoinRoom(code, code ? "token refused" : "ok", uid.c_str(), room.c_str());
	});
	return 0;
}

int RtcEngineImpl::leaveChannel()
{
	if (int failure = Begin("leaveChannel"))
		return failure;
	RoomState was;
	std::string uid, room;
	bool online;
	{
		std::lock_guard<std::mutex> lock(mutex);
		was = state;
		uid = userId;
		room = roomId;
		online = !roomAddress.empty();
		if (was == RoomState::Out || was == RoomState::Leaving)
			return UCLOUD_RTC_RET_NOT_IN_ROOM;
		// Only a joined client with an address waits for the room's answer. From Joining or
		// Rejoining, or without an address, the state goes straight to Out.
		state = was == RoomState::Joined && online ? RoomState::Leaving : RoomState::Out;
		// Streams, pushes and subscriptions belong to one stay in the room. Mutes, role and video
		// profile are kept for the next join.
		published.clear();
		pushes.clear();
		remoteStreams.clear();
	}
	renderer->SetAllStreamsGone();
	if (online && was == RoomState::Joined) {
		SendRoom(json_pack("{s:s}", "op", "leave"));
		return 0; // the room answers, then the link closes
	}
	// The join had not finished, so there is nobody to say goodbye to. The state is already Out,
	// which keeps OnRoomClosed and OnRoomFail from reporting this too.
	if (link)
		link->Abort();
	if (online || Standin().AutoMode())
		Notify([uid, room](UCloudRtcEventListener *l) {
			l->onLeaveRoom(0, "left", uid.c_str(), room.c_str());
		});
	return 0;
}

int RtcEngineImpl::publish(int mediaType, bool hasVideo, bool hasAudio)
{
	if (int failure = Begin("publish", {std::to_string(mediaType), std::to_string(hasVideo),
					    std::to_string(hasAudio)}))
		return failure;
	if (mediaType != UCLOUD_RTC_MEDIATYPE_VIDEO && mediaType != UCLOUD_RTC_MEDIATYPE_SCREEN)
		return UCLOUD_RTC_RET_INVALID_ARGUMENT;
	{
		std::lock_guard<std::mutex> lock(mutex);
		// A publish made while Joining is accepted: it stays in published, and SendPublished sends
		// it once the join succeeds.
		if (state == RoomState::Out)
			return UCLOUD_RTC_RET_NOT_IN_ROOM;
		if (streamRole == UCLOUD_RTC_USER_STREAM_ROLE_SUB)
			return UCLOUD_RTC_RET_WRONG_STATE;
		// Publishing the same media type again replaces its flags.
		published[mediaType] = {hasVideo, hasAudio};
	}
	if (Online()) {
		SendRoom(json_pack("{s:s,s:i,s:b,s:b}", "op", "publish", "mediaType", mediaType,
				   "video", hasVideo, "audio", hasAudio));
	} else if (Standin().AutoMode()) {
		Notify([mediaType](UCloudRtcEventListener *l) {
			UCloudRtcStreamInfo info;
			info.mediaType = mediaType;
			l->onLocalPublish(0, "ok", info);
		});
	}
	return 0;
}

int RtcEngineImpl::unPublish(int mediaType)
{
	if (int failure = Begin("unPublish", {std::to_string(mediaType)}))
		return failure;
	{
		std::lock_guard<std::mutex> lock(mutex);
		if (state == RoomState::Out)
			return UCLOUD_RTC_RET_NOT_IN_ROOM;
		// erase returns 0 when the type was not published, so a second unPublish in a row gets
		// WRONG_STATE.
		if (!published.erase(mediaType))
			return UCLOUD_RTC_RET_WRONG_STATE;
	}
	if (Online()) {
		SendRoom(json_pack("{s:s,s:i}", "op", "unpublish", "mediaType", mediaType));
	} else if (Standin().AutoMode()) {
		Notify([mediaType](UCloudRtcEventListener *l) {
			UCloudRtcStreamInfo info;
			info.mediaType = mediaType;
			l->onLocalUnPublish(0, "ok", info);
		});
	}
	return 0;
}

// Mutes are kept while out of the room and apply to what is published later.
int RtcEngineImpl::muteLocalMic(bool mute, int mediaType)
{
	return MuteTrack("muteLocalMic", UCLOUD_RTC_TRACKTYPE_AUDIO, mute, mediaType, micMuted);
}

int RtcEngineImpl::muteLocalVideo(bool mute, int mediaType)
{
	return MuteTrack("muteLocalVideo", UCLOUD_RTC_TRACKTYPE_VIDEO, mute, mediaType, videoMuted);
}

int RtcEngineImpl::MuteTrack(const char *name, int track, bool mute, int mediaType, bool &flag)
{
	if (int failure = Begin(name, {std::to_string(mute), std::to_string(mediaType)}))
		return failure;
	bool inRoom;
	{
		std::lock_guard<std::mutex> lock(mutex);
		// Set before the state is looked at, since SendPublished reads the flag after a join. The
		// caller passes micMuted or videoMuted by reference without the lock; the value is touched
		// only under it.
		flag = mute;
		// Stricter than InRoom: while joining or rejoining the flag is just kept, as SendPublished
		// will send it.
		inRoom = state == RoomState::Joined;
	}
	if (inRoom && Online())
		SendRoom(json_pack("{s:s,s:i,s:b}", "op", "mute", "track", track, "mute", mute));
	else if (inRoom && Standin().AutoMode())
		Notify([track, mute](UCloudRtcEventListener *l) {
			l->onLocalStreamMuteRsp(0, "ok", track, mute);
		});
	return 0;
}

int RtcEngineImpl::subscribe(const UCloudRtcStreamInfo &info)
{
	if (int failure = Begin("subscribe", {Field("userId", info.userId),
					      Field("mediaType", info.mediaType)}))
		return failure;
	if (Empty(info.userId))
		return UCLOUD_RTC_RET_INVALID_ARGUMENT;
	if (!InRoom())
		return UCLOUD_RTC_RET_NOT_IN_ROOM;
	std::string uid = info.userId;
	int mediaType = info.mediaType;
	if (Online()) {
		SendRoom(json_pack("{s:s,s:s,s:i}", "op", "subscribe", "uid", uid.c_str(),
				   "mediaType", mediaType));
	} else if (Standin().AutoMode()) {
		// Without a room the stream is live at once; with one, that waits for a successful
		// subscribe_result.
		renderer->SetStreamLive(uid, mediaType, true);
		Notify([uid, mediaType](UCloudRtcEventListener *l) {
			UCloudRtcStreamInfo stream;
			// The pointer refers to the lambda's own copy, so the listener may use it only during
			// the call.
			stream.userId = uid.c_str();
			stream.mediaType = mediaType;
			l->onSubscribeResult(0, "ok", stream);
		});
	}
	return 0;
}

// ---- remote views -------------------------------------------------------------------------

int RtcEngineImpl::startRemoteView(const UCloudRtcVideoCanvas &canvas)
{
	if (int failure = Begin("startRemoteView",
				{Field("view", canvas.view), Field("userId", canvas.userId),
				 Field("streamId", canvas.streamId),
				 Field("mediaType", canvas.mediaType),
				 Field("renderMode", canvas.renderMode),
				 Field("renderType", canvas.renderType)}))
		return failure;
	if (!canvas.view || Empty(canvas.userId))
		return UCLOUD_RTC_RET_INVALID_ARGUMENT;
	bool live;
	{
		// With a room, a view starts live only if the stream's subscription was confirmed; if that
		// comes later, SetStreamLive tells the renderer then. Without a room, being in any state
		// but Out is enough.
		std::lock_guard<std::mutex> lock(mutex);
		live = !roomAddress.empty() ? remoteStreams.count({canvas.userId, canvas.mediaType}) > 0
					    : state != RoomState::Out;
	}
	renderer->Start(canvas.view, canvas.userId, canvas.mediaType, live);
	return 0;
}

int RtcEngineImpl::stopRemoteView(const UCloudRtcVideoCanvas &canvas)
{
	if (int failure = Begin("stopRemoteView",
				{Field("view", canvas.view), Field("userId", canvas.userId),
				 Field("streamId", canvas.streamId),
				 Field("mediaType", canvas.mediaType),
				 Field("renderMode", canvas.renderMode),
				 Field("renderType", canvas.renderType)}))
		return failure;
	// The view alone decides what stops; the other fields are only recorded.
	renderer->Stop(canvas.view);
	return 0;
}

std::vector<UCloudRtcProbe::RemoteView> RtcEngineImpl::Views()
{
	return renderer->Views();
}

// ---- media --------------------------------------------------------------------------------

// On the caller's media thread: no call log, no allocation.
int RtcEngineImpl::pushExtendVideoFrame(const UCloudRtcVideoFrame &frame)
{
	// A size of 0 stands for bad dimensions as well as an unknown type, so one test covers both.
	// The buffer must hold the full size without row padding: 640x480 in I420 is 307200 + 2 *
	// 76800 = 460800 bytes.
	size_t size = PictureSize(frame.frameType, frame.width, frame.height);
	if (!frame.buffer || !size)
		return UCLOUD_RTC_RET_INVALID_ARGUMENT;
	Standin().media.PushVideo(static_cast<const uint8_t *>(frame.buffer), size, frame.width,
				  frame.height, frame.frameType, frame.timestampMs);
	return 0;
}

int RtcEngineImpl::pushExtendAudioFrame(const UCloudRtcAudioFrame &frame)
{
	// The room state is not looked at, so frames are accepted outside a room as well.
	if (!frame.buffer || frame.frames <= 0 || frame.channels <= 0)
		return UCLOUD_RTC_RET_INVALID_ARGUMENT;
	Standin().media.PushAudio(frame.buffer, frame.bytesPerSample, frame.frames, frame.channels,
				  frame.sampleRate, frame.timestampMs);
	return 0;
}

// ---- CDN relay ----------------------------------------------------------------------------

int RtcEngineImpl::addPublishStreamUrl(const char *url, const UCloudRtcTranscodeConfig *config)
{
	// The arguments are gathered before they are checked, so that a rejected call is recorded too.
	std::vector<std::string> args{Field("url", url)};
	AppendTranscodeFields(config, args);
	if (int failure = Begin("addPublishStreamUrl", std::move(args)))
		return failure;
	if (Empty(url) || !config)
		return UCLOUD_RTC_RET_INVALID_ARGUMENT;
	std::string address = url;
	{
		std::lock_guard<std::mutex> lock(mutex);
		if (state == RoomState::Out)
			return UCLOUD_RTC_RET_NOT_IN_ROOM;
		// Kept as text so that SendPublished can send the push again after a re-join. Adding the
		// same url again replaces its mix.
		pushes[address] = TranscodeJsonText(*config);
	}
	if (Online()) {
		// The format s:o hands this reference to the new message, so mix is not released here. If
		// the text did not parse, json_pack fails on the null and SendRoom drops the result.
		json_t *mix = json_loads(TranscodeJsonText(*config).c_str(), 0, nullptr);
		SendRoom(json_pack("{s:s,s:s,s:o}", "op", "push_add", "url", url, "mix", mix));
	} else if (Standin().AutoMode()) {
		Notify(
		    [address](UCloudRtcEventListener *l) {
			    l->onRtmpStreamingStateChanged(UCLOUD_RTC_RTMP_STATE_RUNNING,
							   address.c_str(), 0);
		    },
		    50);
	}
	return 0;
}

int RtcEngineImpl::removePublishStreamUrl(const char *url)
{
	if (int failure = Begin("removePublishStreamUrl", {Field("url", url)}))
		return failure;
	if (Empty(url))
		return UCLOUD_RTC_RET_INVALID_ARGUMENT;
	std::string address = url;
	{
		std::lock_guard<std::mutex> lock(mutex);
		if (state == RoomState::Out)
			return UCLOUD_RTC_RET_NOT_IN_ROOM;
		// Removing a url that was not added is no error, and the request is still sent.
		pushes.erase(address);
	}
	if (Online()) {
		SendRoom(json_pack("{s:s,s:s}", "op", "push_remove", "url", url));
	} else if (Standin().AutoMode()) {
		Notify([address](UCloudRtcEventListener *l) {
			l->onRtmpStreamingStateChanged(UCLOUD_RTC_RTMP_STATE_IDLE, address.c_str(), 0);
		});
	}
	return 0;
}

int RtcEngineImpl::updateTranscodeConfig(const char *url, const UCloudRtcTranscodeConfig *config)
{
	std::vector<std::string> args{Field("url", url)};
	AppendTranscodeFields(config, args);
	if (int failure = Begin("updateTranscodeConfig", std::move(args)))
		return failure;
	if (Empty(url) || !config)
		return UCLOUD_RTC_RET_INVALID_ARGUMENT;
	{
		std::lock_guard<std::mutex> lock(mutex);
		if (state == RoomState::Out)
			return UCLOUD_RTC_RET_NOT_IN_ROOM;
		// Only a known push has its stored mix replaced, so a re-join sends the newest one. An
		// unknown url is not added, though the request still goes out.
		auto found = pushes.find(url);
		if (found != pushes.end())
			found->second = TranscodeJsonText(*config);
	}
	if (Online()) {
		json_t *mix = json_loads(TranscodeJsonText(*config).c_str(), 0, nullptr);
		SendRoom(json_pack("{s:s,s:s,s:o}", "op", "mix_update", "url", url, "mix", mix));
	} else if (Standin().AutoMode()) {
		Notify([](UCloudRtcEventListener *l) { l->onRtmpUpdateMixStreamRes(1, 0, "ok"); });
	}
	return 0;
}

// ---- probe --------------------------------------------------------------------------------

bool RtcEngineImpl::Emit(std::function<void(UCloudRtcEventListener *)> call)
{
	// True means queued, not delivered: Notify may still find no listener when the task runs.
	if (!callbacks.Running())
		return false;
	Notify(std::move(call));
	return true;
}

bool RtcEngineImpl::WaitIdle(int timeoutMs)
{
	return callbacks.WaitIdle(timeoutMs);
}

bool RtcEngineImpl::CallbackRunning() const
{
	return callbacks.Running();
}

bool RtcEngineImpl::Joined()
{
	std::lock_guard<std::mutex> lock(mutex);
	return state == RoomState::Joined;
}
