/*
 * Implements the cloud interface on top of a room session, a renderer and a callback queue. Except
 * for media frames and the version query, SDK calls first go through Begin, which logs them and
 * may return an injected failure. An entry with a room address hands room, publish and relay work
 * to the session; without one the code answers by itself through Notify. The mutex guards the room
 * state, listeners, views and relay settings, and it is released before a listener is called.
 */
#include "TrtcCloudImpl.h"

#include "TrtcDeviceManager.h"
#include "TrtcMixText.h"

#include <algorithm>
#include <chrono>

namespace
{

const char sdkVersion[] = "9.5.standin";

// Building a std::string from a null pointer is undefined, so optional SDK strings pass through
// here and null becomes empty.
std::string Text(const char *text)
{
	return text ? text : "";
}

// Steady clock: good for measuring elapsed time, unaffected by changes of the system time, and not
// a calendar date.
uint64_t NowMs()
{
	return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
			    std::chrono::steady_clock::now().time_since_epoch())
			    .count());
}

} // namespace

// Made on first use and kept until the process ends, so switches and logs carry over from one
// cloud to the next.
StandinControl &TrtcControl()
{
	static StandinControl control;
	return control;
}

TrtcCloudImpl::TrtcCloudImpl()
    : devices(std::make_unique<TrtcDeviceManager>()), session(this, TrtcControl().media, "trtc-network")
{
}

TrtcCloudImpl::~TrtcCloudImpl()
{
	Shutdown();
}

// The callback queue stops first, so that no listener runs while the session and renderer go down.
// The mutex is taken only afterwards, because a queued callback locks it too and would block if
// this thread held it while waiting.
void TrtcCloudImpl::Shutdown()
{
	callbacks.Stop();
	session.Stop();
	renderer.Shutdown();
	std::lock_guard<std::mutex> lock(mutex);
	listeners.clear();
	room = Room::Out;
}

int TrtcCloudImpl::Begin(const char *name, std::vector<std::string> args)
{
	return TrtcControl().Begin(name, std::move(args), log);
}

// Queues the call for the callback thread. The listeners are read when the task runs, not when it
// is posted, so one added in between is told as well.
void TrtcCloudImpl::Notify(std::function<void(trtc::ITRTCCloudCallback *)> call, int delayMs)
{
	callbacks.Post(
	    [this, call = std::move(call)] {
		    std::vector<trtc::ITRTCCloudCallback *> targets;
		    {
			    std::lock_guard<std::mutex> lock(mutex);
			    // Works on a copy with the lock released, since a listener may call back into the
			    // cloud, for example removeCallback, which takes the same mutex.
			    targets = listeners;
		    }
		    for (trtc::ITRTCCloudCallback *target : targets)
			    call(target);
	    },
	    delayMs);
}

// The result says that the call was queued, not that a listener has already run.
bool TrtcCloudImpl::Emit(std::function<void(trtc::ITRTCCloudCallback *)> call)
{
	if (!callbacks.Running())
		return false;
	Notify(std::move(call));
	return true;
}

// Tells whether the last accepted entry had a room address. It is not a sign of being joined: it
// is already true while entering, and exitRoom keeps the address.
bool TrtcCloudImpl::Online()
{
	std::lock_guard<std::mutex> lock(mutex);
	return !roomAddress.empty();
}

bool TrtcCloudImpl::Joined()
{
	std::lock_guard<std::mutex> lock(mutex);
	return room == Room::In;
}

// ---- set-up -------------------------------------------------------------------------------

void TrtcCloudImpl::addCallback(trtc::ITRTCCloudCallback *callback)
{
	Begin("addCallback", {callback ? "callback" : "null"});
	std::lock_guard<std::mutex> lock(mutex);
	// Duplicates are not filtered: a callback added twice is called twice, and a single
	// removeCallback takes out both entries.
	if (callback)
		listeners.push_back(callback);
}

void TrtcCloudImpl::removeCallback(trtc::ITRTCCloudCallback *callback)
{
	Begin("removeCallback", {callback ? "callback" : "null"});
	{
		std::lock_guard<std::mutex> lock(mutex);
		listeners.erase(std::remove(listeners.begin(), listeners.end(), callback),
				listeners.end());
	}
}

const char *TrtcCloudImpl::getSDKVersion()
{
	return sdkVersion;
}

void TrtcCloudImpl::setLogDirPath(const char *path)
{
	Begin("setLogDirPath", {Text(path)});
	// A null or empty path keeps the log file as it is.
	if (path && *path)
		log.OpenFile(std::string(path) + "/liteav.log");
	log.Write("sdk %s started", sdkVersion);
}

void TrtcCloudImpl::setLogLevel(trtc::TRTCLogLevel level)
{
	Begin("setLogLevel", {std::to_string(level)});
}

trtc::ITXDeviceManager *TrtcCloudImpl::getDeviceManager()
{
	Begin("getDeviceManager");
	return devices.get();
}

void TrtcCloudImpl::setDefaultStreamRecvMode(bool autoRecvAudio, bool autoRecvVideo)
{
	Begin("setDefaultStreamRecvMode", {std::to_string(autoRecvAudio), std::to_string(autoRecvVideo)});
	// The session has one switch for both kinds of media, so asking for either turns it on.
	session.SetAutoSubscribe(autoRecvAudio || autoRecvVideo);
	std::lock_guard<std::mutex> lock(mutex);
	autoRecvVideo = autoRecvVideo;
}

void TrtcCloudImpl::enableAudioVolumeEvaluation(uint32_t intervalMs)
{
	Begin("enableAudioVolumeEvaluation", {std::to_string(intervalMs)});
	std::lock_guard<std::mutex> lock(mutex);
	volumeIntervalMs = intervalMs;
}

void TrtcCloudImpl::setAudioQuality(trtc::TRTCAudioQuality quality)
{
	Begin("setAudioQuality", {std::to_string(quality)});
}

void TrtcCloudImpl::setNetworkQosParam(const trtc::TRTCNetworkQosParam &param)
{
	Begin("setNetworkQosParam",
	      {Field("preference", param.preference), Field("controlMode", param.controlMode)});
}

void TrtcCloudImpl::enableCustomVideoCapture(bool enable)
{
	Begin("enableCustomVideoCapture", {std::to_string(enable)});
}

void TrtcCloudImpl::enableCustomAudioCapture(bool enable)
{
	Begin("enableCustomAudioCapture", {std::to_string(enable)});
}

int TrtcCloudImpl::enableSmallVideoStream(bool enable, const trtc::TRTCVideoEncParam &p)
{
	return Begin("enableSmallVideoStream",
		     {std::to_string(enable), Field("videoResolution", p.videoResolution),
		      Field("resMode", p.resMode), Field("videoFps", p.videoFps),
		      Field("videoBitrate", p.videoBitrate),
		      Field("minVideoBitrate", p.minVideoBitrate),
		      Field("enableAdjustRes", p.enableAdjustRes)});
}

void TrtcCloudImpl::callExperimentalAPI(const char *jsonStr)
{
	Begin("callExperimentalAPI", {Text(jsonStr)});
	// The scan follows the exact key order and needs at least one tab or space before
	// "videoWidth". Fields read with %*d are skipped and not counted, so 5 means width, height,
	// rate, bitrate and stream type were all found. Text that stops matching earlier changes
	// nothing, nor does a stream type other than 0.
	int width = 0, height = 0, fps = 0, kbps = 0, stream = -1;
	// The big stream's encoder is what the room is told of.
	if (jsonStr && sscanf(jsonStr, "{\"api\":\"setVideoEncodeParamEx\",\"params\":{\"codecType\":%*d,"
				       "\"softwareCodecParams\":{\"profile\":%*d,\"enableRealTime\":%*d},"
				       "%*[\t ]\"videoWidth\":%d,\"videoHeight\":%d,\"videoFps\":%d,"
				       "\"videoBitrate\":%d,\"streamType\":%d",
			      &width, &height, &fps, &kbps, &stream) == 5 &&
	    stream == 0) {
		TrtcControl().media.SetFrameRate(fps);
		session.Profile(width, height, fps, kbps);
	}
}

// ---- room ---------------------------------------------------------------------------------

void TrtcCloudImpl::enterRoom(const trtc::TRTCParams &p, trtc::TRTCAppScene scene)
{
	// The signature is a secret: the log shows its length only.
	if (int failure = Begin("enterRoom",
				{Field("sdkAppId", (long long)p.sdkAppId), Field("userId", p.userId),
				 Field("userSigLength", (long long)Text(p.userSig).size()),
				 Field("roomId", (long long)p.roomId), Field("strRoomId", p.strRoomId),
				 Field("role", p.role), Field("streamId", p.streamId),
				 Field("userDefineRecordId", p.userDefineRecordId),
				 Field("privateMapKey", p.privateMapKey),
				 Field("businessInfo", p.businessInfo), Field("scene", scene)})) {
		// An injected failure is reported as the entry's result and leaves the room state
		// untouched.
		Notify([failure](trtc::ITRTCCloudCallback *c) { c->onEnterRoom(failure); });
		return;
	}
	const std::string address = TrtcControl().RoomAddress();
	// The first failed check decides the code: with sdkAppId 0 and no user the result is -3317,
	// not -3319. A room needs either a text id or a non-zero number.
	int refusal = 0;
	if (!p.sdkAppId)
		refusal = trtc::ERR_SDK_APPID_INVALID;
	else if (Text(p.userId).empty())
		refusal = trtc::ERR_USER_ID_INVALID;
	else if (Text(p.strRoomId).empty() && !p.roomId)
		refusal = trtc::ERR_ROOM_ID_INVALID;
	{
		std::lock_guard<std::mutex> lock(mutex);
		if (room != Room::Out)
			return; // entering again while in a room changes nothing
		// State and identity change under one lock, so a second enterRoom from another thread sees
		// Entering and returns. A refused entry leaves the state at Out and can be tried again.
		if (!refusal) {
			room = Room::Entering;
			userId = p.userId;
			roomId = p.strRoomId ? p.strRoomId : std::to_string(p.roomId);
			role = p.role;
			roomAddress = address;
			enteredAtMs = NowMs();
		}
	}
	if (refusal) {
		Notify([refusal](trtc::ITRTCCloudCallback *c) { c->onEnterRoom(refusal); });
		return;
	}
	log.Write("enter room %s as %s %s", roomId.c_str(), userId.c_str(),
		  address.empty() ? "without a room service" : ("at " + address).c_str());
	if (!address.empty()) {
		// No result is posted here; the outcome arrives later through the session's events.
		session.Join(address, {std::to_string(p.sdkAppId), roomId, userId, Text(p.userSig),
				       std::string("trtc/") + sdkVersion});
		return;
	}
	// With auto mode off the state stays Entering and no callback is posted; a test can script one
	// through Emit.
	if (!TrtcControl().AutoMode())
		return;
	// Positive results are milliseconds taken, so 1 means success. An empty signature gives -3320
	// and puts the room back to Out, which allows another try.
	const int result = Text(p.userSig).empty() ? int(trtc::ERR_USER_SIG_INVALID) : 1;
	{
		std::lock_guard<std::mutex> lock(mutex);
		room = result > 0 ? Room::In : Room::Out;
	}
	Notify([result](trtc::ITRTCCloudCallback *c) { c->onEnterRoom(result); });
}

// Uses media type 1 with video and audio, the same type switchRole withdraws. The session
// remembers it and sends it again after a drop.
void TrtcCloudImpl::Publish()
{
	session.Publish(1, true, true);
}

void TrtcCloudImpl::exitRoom()
{
	// An injected failure ends the call here: the user stays in the room and no onExitRoom is
	// posted.
	if (Begin("exitRoom"))
		return;
	Room was;
	bool online;
	{
		std::lock_guard<std::mutex> lock(mutex);
		// The old state is saved before it is overwritten, because it decides below whether there
		// is an exit to report. The views map is kept, while the relay address and the users with
		// video are forgotten.
		was = room;
		online = !roomAddress.empty();
		room = Room::Out;
		pushUrl.clear();
		remoteVideo.clear();
	}
	renderer.SetAllStreamsGone();
	if (was == Room::Out)
		return;
	// If the session is not in a room, Leave returns false and the exit is confirmed from here, so
	// the caller still gets its onExitRoom.
	if (online && session.Leave())
		return; // the room answers
	Notify([](trtc::ITRTCCloudCallback *c) { c->onExitRoom(0); });
}

void TrtcCloudImpl::switchRole(trtc::TRTCRoleType newRole)
{
	if (Begin("switchRole", {std::to_string(newRole)}))
		return;
	bool in;
	{
		std::lock_guard<std::mutex> lock(mutex);
		in = room == Room::In;
		// Stored even outside a room, and onSwitchRole reports success in both cases; publishing
		// changes only while joined.
		role = newRole;
	}
	if (in && newRole == trtc::TRTCRoleAnchor)
		Publish();
	else if (in)
		session.Unpublish(1);
	Notify([](trtc::ITRTCCloudCallback *c) { c->onSwitchRole(trtc::ERR_NULL, ""); });
}

// ---- media --------------------------------------------------------------------------------

// On the caller's media thread: no call log, no allocation.
void TrtcCloudImpl::sendCustomVideoData(trtc::TRTCVideoFrame *frame)
{
	// An I420 frame has a full-size luma plane and two quarter-size chroma planes, hence 3/2 bytes
	// per pixel: 256 x 144 needs 55296 bytes. Shorter buffers are dropped without a word, as are
	// other formats.
	if (!frame || !frame->data || frame->videoFormat != trtc::TRTCVideoPixelFormat_I420 ||
	    frame->bufferType != trtc::TRTCVideoBufferType_Buffer || !frame->width || !frame->height ||
	    frame->length < frame->width * frame->height * 3 / 2)
		return;
	TrtcControl().media.PushVideo(reinterpret_cast<const uint8_t *>(frame->data), frame->length,
				      int(frame->width), int(frame->height), frame->videoFormat,
				      int64_t(frame->timestamp));
}

void TrtcCloudImpl::sendCustomAudioData(trtc::TRTCAudioFrame *frame)
{
	if (!frame || !frame->data || frame->audioFormat != trtc::TRTCAudioFrameFormatPCM ||
	    !frame->channel)
		return;
	// Samples take two bytes each, so 1920 bytes of mono are 960 samples per channel, and the same
	// bytes in stereo are 480. Zero channels were turned away above, which keeps the division
	// valid.
	TrtcControl().media.PushAudio(frame->data, 2, int(frame->length / (2 * frame->channel)),
				      int(frame->channel), int(frame->sampleRate),
				      int64_t(frame->timestamp));
}

// ---- remote users -------------------------------------------------------------------------

void TrtcCloudImpl::startRemoteView(const char *user, trtc::TRTCVideoStreamType streamType,
				    intptr_t view)
{
	// Begin stands first in the condition so that calls with a null view or an empty user are
	// logged too.
	if (Begin("startRemoteView",
		  {Field("userId", user), Field("streamType", streamType), Field("view", (long long)view)}) ||
	    !view || Text(user).empty())
		return;
	bool live;
	{
		std::lock_guard<std::mutex> lock(mutex);
		auto old = views.find(user);
		// A user has one view here, whatever the stream type. Moving to another window stops the
		// old one; naming the same window again does not.
		if (old != views.end() && old->second != view)
			renderer.Stop(old->second);
		views[user] = view;
		// Without a room service every user counts as live once the room is entered. With one, the
		// user must be among those known to send video.
		live = roomAddress.empty() ? room == Room::In : remoteVideo.count(user) > 0;
	}
	renderer.Start(view, user, 1, live);
}

void TrtcCloudImpl::stopRemoteView(const char *user, trtc::TRTCVideoStreamType streamType)
{
	if (Begin("stopRemoteView", {Field("userId", user), Field("streamType", streamType)}))
		return;
	std::lock_guard<std::mutex> lock(mutex);
	// The stream type is logged but not used for the lookup; a user without a view is ignored.
	auto found = views.find(Text(user));
	if (found == views.end())
		return;
	renderer.Stop(found->second);
	views.erase(found);
}

int TrtcCloudImpl::setRemoteVideoStreamType(const char *user, trtc::TRTCVideoStreamType type)
{
	return Begin("setRemoteVideoStreamType", {Field("userId", user), Field("type", type)});
}

void TrtcCloudImpl::muteLocalAudio(bool mute)
{
	// Mute is passed on only when Begin returns 0, so an injected failure leaves the session's
	// track as it was.
	if (!Begin("muteLocalAudio", {std::to_string(mute)}))
		session.Mute(1, mute);
}

void TrtcCloudImpl::muteLocalVideo(bool mute)
{
	if (!Begin("muteLocalVideo", {std::to_string(mute)}))
		session.Mute(2, mute);
}

void TrtcCloudImpl::muteAllRemoteAudio(bool mute)
{
	Begin("muteAllRemoteAudio", {std::to_string(mute)});
}

void TrtcCloudImpl::muteAllRemoteVideoStreams(bool mute)
{
	if (!Begin("muteAllRemoteVideoStreams", {std::to_string(mute)}))
		renderer.SetAllVideoMuted(mute);
}

// ---- CDN relay ----------------------------------------------------------------------------

void TrtcCloudImpl::startPublishCDNStream(const trtc::TRTCPublishCDNParam &p)
{
	if (int failure = Begin("startPublishCDNStream",
				{Field("appId", (long long)p.appId), Field("bizId", (long long)p.bizId),
				 Field("url", p.url)})) {
		Notify([failure](trtc::ITRTCCloudCallback *c) {
			c->onStartPublishCDNStream(failure, "refused on purpose");
		});
		return;
	}
	std::string url = Text(p.url), mix;
	bool in;
	{
		std::lock_guard<std::mutex> lock(mutex);
		in = room == Room::In;
		// The address is remembered only inside a room, for the later stop and for mix updates.
		// The mix is read under the same lock, so a layout set before the relay started goes out
		// with it.
		if (in)
			pushUrl = url;
		mix = mixJson;
	}
	if (!in || url.empty()) {
		Notify([](trtc::ITRTCCloudCallback *c) {
			c->onStartPublishCDNStream(trtc::ERR_PUBLISH_CDN_STREAM_SERVER_FAILED,
						   "not in a room, or no address");
		});
	} else if (Online()) {
		// No callback is posted on this path; the session sends the request to the room.
		session.PushAdd(url, mix);
	} else if (TrtcControl().AutoMode()) {
		// The made-up success comes 50 ms later, not at once.
		Notify([](trtc::ITRTCCloudCallback *c) { c->onStartPublishCDNStream(0, ""); }, 50);
	}
}

void TrtcCloudImpl::stopPublishCDNStream()
{
	if (Begin("stopPublishCDNStream"))
		return;
	std::string url;
	{
		std::lock_guard<std::mutex> lock(mutex);
		// Takes the address and clears it in one step, so a second stop finds nothing to remove.
		url.swap(pushUrl);
	}
	// Without an address to remove, or without a service, success is posted from here. The one
	// silent case is a service entry with no relay while auto mode is off.
	if (!url.empty() && Online())
		session.PushRemove(url);
	else if (TrtcControl().AutoMode() || !Online())
		Notify([](trtc::ITRTCCloudCallback *c) { c->onStopPublishCDNStream(0, ""); });
}

void TrtcCloudImpl::setMixTranscodingConfig(trtc::TRTCTranscodingConfig *config)
{
	std::vector<std::string> args;
	AppendTrtcMixFields(config, args);
	// A refused call returns before mixJson is touched, so the earlier layout stays in force.
	if (int failure = Begin("setMixTranscodingConfig", std::move(args))) {
		Notify([failure](trtc::ITRTCCloudCallback *c) {
			c->onSetMixTranscodingConfig(failure, "refused on purpose");
		});
		return;
	}
	// A null config becomes an empty text, which the session takes as no mix. The text is stored
	// even when no relay runs, for startPublishCDNStream to pick up.
	std::string url, text = config ? TrtcMixJson(*config) : std::string();
	{
		std::lock_guard<std::mutex> lock(mutex);
		mixJson = text;
		url = pushUrl;
	}
	if (!url.empty() && Online())
		session.MixUpdate(url, text);
	else if (TrtcControl().AutoMode() || !Online())
		Notify([](trtc::ITRTCCloudCallback *c) { c->onSetMixTranscodingConfig(0, ""); });
}

bool TrtcCloudImpl::sendSEIMsg(const uint8_t *data, uint32_t dataSize, int32_t repeatCount)
{
	// The message is logged by its length, so zero bytes inside it survive; null data is logged as
	// empty whatever dataSize says.
	if (Begin("sendSEIMsg",
		  {std::string(reinterpret_cast<const char *>(data), data ? dataSize : 0),
		   std::to_string(repeatCount)}))
		return false;
	// From 1 to 1000 bytes are accepted, and only once the room is joined: 1001 bytes, or a call
	// while still entering, return false.
	return data && dataSize > 0 && dataSize <= 1000 && Joined();
}
