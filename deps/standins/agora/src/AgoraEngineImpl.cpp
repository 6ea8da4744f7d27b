/*
 * Carries out the SDK's engine calls against a local room session or, when no room address is set,
 * answers them itself in auto mode. Host calls other than release and the frame pushes go through
 * Begin, whose non-zero code is handed back negated. State changes happen under the mutex, while
 * handler calls are queued through Notify and run on the callback thread. A channel goes from Out
 * through Joining to In, and publishing and CDN pushes depend on that state. Shutdown ends the
 * threads before the engine is deleted.
 */
#include "AgoraEngineImpl.h"

#include "AgoraDeviceManager.h"
#include "AgoraTranscodingText.h"

#include <chrono>
#include <thread>

using namespace agora::rtc;

namespace
{

const char sdkVersion[] = "2.9.standin";

// Null becomes an empty string, since building a std::string from a null pointer is undefined.
std::string Text(const char *text)
{
	return text ? text : "";
}

// The steady clock keeps durations right when the wall clock is changed.
uint64_t NowMs()
{
	return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
			    std::chrono::steady_clock::now().time_since_epoch())
			    .count());
}

// The parameter interface, bound to the engine that made it.
class EngineParameter final : public IRtcEngineParameter
{
public:
	explicit EngineParameter(AgoraEngineImpl *engine) : engine(engine) {}
	int setParameters(const char *parameters) override { return engine->SetParameters(parameters); }
	void release() override { delete this; }

private:
	// Not owned: the host must not call setParameters once the engine has been released.
	AgoraEngineImpl *engine;
};

} // namespace

StandinControl &AgoraControl()
{
	// Built on the first call and shared by the whole process, so its settings and call log
	// outlive a single engine.
	static StandinControl control;
	return control;
}

AgoraEngineImpl::AgoraEngineImpl() : session(this, AgoraControl().media, "agora-network") {}

AgoraEngineImpl::~AgoraEngineImpl()
{
	// release() has already run Shutdown by now, so the stops in it must tolerate a second call.
	Shutdown();
}

void AgoraEngineImpl::Shutdown()
{
	callbacks.Stop();
	session.Stop();
	renderer.Shutdown();
	// Taken only after the stops: queued callbacks and room events lock this mutex too, so holding
	// it while waiting for their threads could deadlock.
	std::lock_guard<std::mutex> lock(mutex);
	handler = nullptr;
	metadataObserver = nullptr;
	channel = Channel::Out;
}

int AgoraEngineImpl::Begin(const char *name, std::vector<std::string> args)
{
	return AgoraControl().Begin(name, std::move(args), log);
}

void AgoraEngineImpl::Notify(std::function<void(IRtcEngineEventHandler *)> call, int delayMs)
{
	// The handler is looked up when the call runs, not when it is queued, so a call still waiting
	// when the handler is cleared is dropped. The lock is released before the handler runs, which
	// lets the handler call engine methods that lock the same mutex.
	callbacks.Post(
	    [this, call = std::move(call)] {
		    IRtcEngineEventHandler *target;
		    {
			    std::lock_guard<std::mutex> lock(mutex);
			    target = handler;
		    }
		    if (target)
			    call(target);
	    },
	    delayMs);
}

bool AgoraEngineImpl::Emit(std::function<void(IRtcEngineEventHandler *)> call)
{
	// True means the call was queued, not that the handler has received it.
	if (!callbacks.Running())
		return false;
	Notify(std::move(call));
	return true;
}

// Tells whether the latest accepted join used a room address. The address is kept after leaving,
// so this does not say that the room is connected.
bool AgoraEngineImpl::Online()
{
	std::lock_guard<std::mutex> lock(mutex);
	return !roomAddress.empty();
}

bool AgoraEngineImpl::Joined()
{
	std::lock_guard<std::mutex> lock(mutex);
	return channel == Channel::In;
}

// ---- set-up -------------------------------------------------------------------------------

int AgoraEngineImpl::initialize(const RtcEngineContext &context)
{
	if (int failure = Begin("initialize", {Field("eventHandler", context.eventHandler ? "set" : "(null)"),
					       Field("appId", context.appId)}))
		return -failure;
	if (Text(context.appId).empty())
		return -ERR_INVALID_APP_ID;
	std::lock_guard<std::mutex> lock(mutex);
	// Reached only with a non-empty app id, so a refused call leaves the earlier handler and app
	// id in place.
	handler = context.eventHandler;
	appId = context.appId;
	initialized = true;
	return 0;
}

void AgoraEngineImpl::release(bool sync)
{
	AgoraControl().calls.Add("release", {std::to_string(sync)});
	{
		// Unregistering comes first, so createAgoraRtcEngine can make a new engine while this one
		// is still winding down. The inner scope frees engineMutex before Shutdown waits for
		// anything.
		std::lock_guard<std::mutex> lock(AgoraControl().engineMutex);
		if (AgoraControl().engine == this)
			AgoraControl().engine = nullptr;
	}
	if (sync) {
		// When a synchronous release returns, the engine is gone and its pointer must not be used
		// again.
		Shutdown();
		delete this;
		return;
	}
	// The SDK finishes in the background: the handler may still hear from it meanwhile.
	std::thread([this] {
		// The thread owns the engine from here and deletes it after the delay, so the host must
		// treat its pointer as dead as soon as release() returns.
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		Shutdown();
		delete this;
	}).detach();
}

int AgoraEngineImpl::queryInterface(INTERFACE_ID_TYPE iid, void **inter)
{
	Begin("queryInterface", {std::to_string(iid)});
	if (!inter)
		return -ERR_INVALID_ARGUMENT;
	// The device manager and parameter objects are new and belong to the caller, who frees them
	// with release(). The media engine is this very object, so its pointer is valid only as long
	// as the engine.
	switch (iid) {
	case AGORA_IID_AUDIO_DEVICE_MANAGER:
		*inter = static_cast<IAudioDeviceManager *>(new AgoraDeviceManager);
		return 0;
	case AGORA_IID_RTC_ENGINE_PARAMETER:
		*inter = static_cast<IRtcEngineParameter *>(new EngineParameter(this));
		return 0;
	case AGORA_IID_MEDIA_ENGINE:
		*inter = static_cast<agora::media::IMediaEngine *>(this);
		return 0;
	}
	*inter = nullptr;
	return -ERR_NOT_SUPPORTED;
}

int AgoraEngineImpl::SetParameters(const char *parameters)
{
	// Begin gives 0 on success, so negating its result yields 0 or the SDK's negative error code.
	// The plain setters below use the same form.
	return -Begin("setParameters", {Text(parameters)});
}

int AgoraEngineImpl::setChannelProfile(CHANNEL_PROFILE_TYPE profile)
{
	return -Begin("setChannelProfile", {std::to_string(profile)});
}

int AgoraEngineImpl::setClientRole(CLIENT_ROLE_TYPE newRole)
{
	if (int failure = Begin("setClientRole", {std::to_string(newRole)}))
		return -failure;
	CLIENT_ROLE_TYPE old;
	bool in;
	{
		// The old role and the channel state are taken together with the write, so the decision
		// below rests on one consistent moment.
		std::lock_guard<std::mutex> lock(mutex);
		old = role;
		role = newRole;
		in = channel == Channel::In;
	}
	// Outside a channel the role is just stored, and OnRoomJoined publishes later for a
	// broadcaster. Inside, going from audience to broadcaster publishes audio and video and
	// reports the change, while setting the same role again does nothing.
	if (in && newRole != old) {
		if (newRole == CLIENT_ROLE_BROADCASTER)
			session.Publish(1, true, true);
		else
			session.Unpublish(1);
		Notify([old, newRole](IRtcEngineEventHandler *h) { h->onClientRoleChanged(old, newRole); });
	}
	return 0;
}

bool AgoraEngineImpl::registerMediaMetadataObserver(IMetadataObserver *observer,
						    IMetadataObserver::METADATA_TYPE type)
{
	Begin("registerMediaMetadataObserver", {observer ? "observer" : "(null)", std::to_string(type)});
	if (type != IMetadataObserver::VIDEO_METADATA)
		return false;
	std::lock_guard<std::mutex> lock(mutex);
	// A null observer switches the metadata requests off, as AskForMetadata returns early on it.
	metadataObserver = observer;
	return true;
}

int AgoraEngineImpl::enableVideo()
{
	return -Begin("enableVideo");
}

int AgoraEngineImpl::enableAudio()
{
	return -Begin("enableAudio");
}

int AgoraEngineImpl::enableDualStreamMode(bool enabled)
{
	return -Begin("enableDualStreamMode", {std::to_string(enabled)});
}

int AgoraEngineImpl::enableWebSdkInteroperability(bool enabled)
{
	return -Begin("enableWebSdkInteroperability", {std::to_string(enabled)});
}

int AgoraEngineImpl::enableAudioVolumeIndication(int interval, int smooth)
{
	if (int failure = Begin("enableAudioVolumeIndication",
				{std::to_string(interval), std::to_string(smooth)}))
		return -failure;
	std::lock_guard<std::mutex> lock(mutex);
	// Used as a switch rather than a timer: with 0 or less, OnRoomEvent passes no volume reports
	// to the handler.
	volumeIntervalMs = interval;
	return 0;
}

int AgoraEngineImpl::setRemoteDefaultVideoStreamType(REMOTE_VIDEO_STREAM_TYPE type)
{
	return -Begin("setRemoteDefaultVideoStreamType", {std::to_string(type)});
}

int AgoraEngineImpl::setLocalPublishFallbackOption(int option)
{
	return -Begin("setLocalPublishFallbackOption", {std::to_string(option)});
}

int AgoraEngineImpl::setAudioProfile(int profile, int scenario)
{
	return -Begin("setAudioProfile", {std::to_string(profile), std::to_string(scenario)});
}

int AgoraEngineImpl::setExternalAudioSource(bool enabled, int sampleRate, int channels)
{
	if (int failure = Begin("setExternalAudioSource", {std::to_string(enabled),
							   std::to_string(sampleRate),
							   std::to_string(channels)}))
		return -failure;
	std::lock_guard<std::mutex> lock(mutex);
	externalAudio = enabled;
	return 0;
}

int AgoraEngineImpl::setVideoEncoderConfiguration(const VideoEncoderConfiguration &c)
{
	if (int failure = Begin("setVideoEncoderConfiguration",
				{Field("width", c.dimensions.width), Field("height", c.dimensions.height),
				 Field("frameRate", c.frameRate), Field("minFrameRate", c.minFrameRate),
				 Field("bitrate", c.bitrate), Field("minBitrate", c.minBitrate),
				 Field("orientationMode", c.orientationMode)}))
		return -failure;
	// Checked before anything is applied: 1280 by 720 at 15 frames passes, a frame rate of 0
	// changes neither the media side nor the session. The bitrate is passed on unchecked.
	if (c.dimensions.width <= 0 || c.dimensions.height <= 0 || c.frameRate <= 0)
		return -ERR_INVALID_ARGUMENT;
	AgoraControl().media.SetFrameRate(c.frameRate);
	session.Profile(c.dimensions.width, c.dimensions.height, c.frameRate, c.bitrate);
	return 0;
}

int AgoraEngineImpl::setLogFile(const char *filePath)
{
	Begin("setLogFile", {Text(filePath)});
	log.OpenFile(Text(filePath));
	log.Write("sdk %s logging here", sdkVersion);
	return 0;
}

// ---- channel ------------------------------------------------------------------------------

int AgoraEngineImpl::joinChannel(const char *token, const char *channelName, const char *info,
				 uid_t uid)
{
	// The token is a secret: the log shows its length only.
	if (int failure = Begin("joinChannel", {Field("tokenLength", (long long)Text(token).size()),
						Field("channelId", channelName), Field("info", info),
						Field("uid", (long long)uid)}))
		return -failure;
	// Read before the engine's mutex is taken, so the call into the control runs without that
	// lock.
	const std::string address = AgoraControl().RoomAddress();
	std::string app;
	{
		std::lock_guard<std::mutex> lock(mutex);
		if (!initialized)
			return -ERR_NOT_INITIALIZED;
		if (Text(channelName).empty())
			return -ERR_INVALID_CHANNEL_NAME;
		// Tested and set to Joining under one lock, so of two joins at the same time just one gets
		// through. A host that is joining or in a channel must leave before joining again.
		if (channel != Channel::Out)
			return -ERR_REFUSED;
		channel = Channel::Joining;
		channelId = channelName;
		ownUid = uid;
		roomAddress = address;
		joinedAtMs = NowMs();
		app = appId;
	}
	log.Write("join channel %s as %u %s", channelName, uid,
		  address.empty() ? "without a room service" : ("at " + address).c_str());
	// With a room, 0 means only that the join was started. The channel stays Joining until
	// OnRoomJoined or OnRoomJoinFailed reports the outcome.
	if (!address.empty()) {
		session.Join(address, {app, channelName, std::to_string(uid), Text(token),
				       std::string("agora/") + sdkVersion});
		return 0;
	}
	if (!AgoraControl().AutoMode())
		return 0;
	// Auto mode imitates the token check: token "abc" with uid 7 joins and reports success, while
	// an empty token or uid 0 puts the channel back to Out and reports an error.
	const bool refused = Text(token).empty() || uid == 0;
	{
		std::lock_guard<std::mutex> lock(mutex);
		channel = refused ? Channel::Out : Channel::In;
	}
	std::string name = channelName;
	if (refused)
		Notify([](IRtcEngineEventHandler *h) { h->onError(ERR_INVALID_TOKEN, "token refused"); });
	else
		Notify([name, uid](IRtcEngineEventHandler *h) {
			h->onJoinChannelSuccess(name.c_str(), uid, 1);
		});
	return 0;
}

int AgoraEngineImpl::leaveChannel()
{
	if (int failure = Begin("leaveChannel"))
		return -failure;
	Channel was;
	bool online;
	unsigned duration;
	{
		// The old state is taken and reset in one step, so a second leaveChannel finds Out and is
		// refused. The duration is in whole seconds: 2500 ms gives 2.
		std::lock_guard<std::mutex> lock(mutex);
		was = channel;
		online = !roomAddress.empty();
		channel = Channel::Out;
		pushes.clear();
		remoteVideo.clear();
		duration = unsigned((NowMs() - joinedAtMs) / 1000);
	}
	renderer.SetAllStreamsGone();
	if (was == Channel::Out)
		return -ERR_REFUSED;
	// When the session takes the leave, OnRoomLeft queues onLeaveChannel. When it returns false,
	// the code below reports it instead, so the host still hears that it has left.
	if (online && session.Leave())
		return 0; // the room answers
	Notify([duration](IRtcEngineEventHandler *h) {
		RtcStats stats;
		stats.duration = duration;
		h->onLeaveChannel(stats);
	});
	return 0;
}

// ---- remote users -------------------------------------------------------------------------

int AgoraEngineImpl::setupRemoteVideo(const VideoCanvas &canvas)
{
	if (int failure = Begin("setupRemoteVideo",
				{Field("view", (long long)reinterpret_cast<intptr_t>(canvas.view)),
				 Field("renderMode", canvas.renderMode), Field("uid", (long long)canvas.uid)}))
		return -failure;
	if (!canvas.uid)
		return -ERR_INVALID_ARGUMENT;
	const int64_t window = int64_t(reinterpret_cast<intptr_t>(canvas.view));
	// Held across the renderer calls as well, so the view map and the renderer's windows change
	// together.
	std::lock_guard<std::mutex> lock(mutex);
	auto old = views.find(canvas.uid);
	// Moving user 5 from window 10 to window 20 stops 10 before 20 is started. A null view stops
	// 10 and ends there, and naming the same window again skips the stop.
	if (old != views.end() && old->second != window) {
		renderer.Stop(old->second);
		views.erase(old);
	}
	if (!window)
		return 0;
	views[canvas.uid] = window;
	// Without a room there are no stream reports, so being in the channel counts as live. With
	// one, the user must have a video stream; if it comes later, OnRoomEvent turns the view live.
	const bool live = roomAddress.empty() ? channel == Channel::In
					      : remoteVideo.count(canvas.uid) > 0;
	renderer.Start(window, std::to_string(canvas.uid), 1, live);
	return 0;
}

int AgoraEngineImpl::muteRemoteVideoStream(uid_t uid, bool mute)
{
	return -Begin("muteRemoteVideoStream", {std::to_string(uid), std::to_string(mute)});
}

int AgoraEngineImpl::setRemoteVideoStreamType(uid_t uid, REMOTE_VIDEO_STREAM_TYPE type)
{
	return -Begin("setRemoteVideoStreamType", {std::to_string(uid), std::to_string(type)});
}

int AgoraEngineImpl::muteLocalAudioStream(bool mute)
{
	if (int failure = Begin("muteLocalAudioStream", {std::to_string(mute)}))
		return -failure;
	// Track 1 is audio and track 2 is video, matching the track numbers read in OnRoomEvent.
	session.Mute(1, mute);
	return 0;
}

int AgoraEngineImpl::muteLocalVideoStream(bool mute)
{
	if (int failure = Begin("muteLocalVideoStream", {std::to_string(mute)}))
		return -failure;
	session.Mute(2, mute);
	return 0;
}

int AgoraEngineImpl::muteAllRemoteVideoStreams(bool mute)
{
	return -Begin("muteAllRemoteVideoStreams", {std::to_string(mute)});
}

// ---- CDN relay ----------------------------------------------------------------------------

void AgoraEngineImpl::RtmpState(const std::string &url, RTMP_STREAM_PUBLISH_STATE state,
				RTMP_STREAM_PUBLISH_ERROR error, int delayMs)
{
	Notify([url, state, error](IRtcEngineEventHandler *h) {
		h->onRtmpStreamingStateChanged(url.c_str(), state, error);
	},
	       delayMs);
}

int AgoraEngineImpl::setLiveTranscoding(const LiveTranscoding &transcoding)
{
	std::vector<std::string> args;
	AppendTranscodingFields(transcoding, args);
	if (int failure = Begin("setLiveTranscoding", std::move(args)))
		return -failure;
	std::string text = TranscodingJson(transcoding);
	std::set<std::string> urls;
	{
		// The text is kept for pushes added later, and the addresses are copied so that the
		// session is called without the lock.
		std::lock_guard<std::mutex> lock(mutex);
		mixJson = text;
		urls = pushes;
	}
	for (const std::string &url : urls)
		if (Online())
			session.MixUpdate(url, text);
	// Without a room, one update is reported however many pushes there are, and none when nothing
	// is being pushed. With a room, its mix_result event brings the report.
	if (!Online() && AgoraControl().AutoMode() && !urls.empty())
		Notify([](IRtcEngineEventHandler *h) { h->onTranscodingUpdated(); });
	return 0;
}

int AgoraEngineImpl::addPublishStreamUrl(const char *url, bool transcodingEnabled)
{
	if (int failure = Begin("addPublishStreamUrl", {Field("url", url),
							Field("transcodingEnabled", transcodingEnabled)}))
		return -failure;
	if (Text(url).empty())
		return -ERR_INVALID_ARGUMENT;
	std::string address = url, mix;
	{
		std::lock_guard<std::mutex> lock(mutex);
		// A push needs a completed join: while still Joining the call returns ERR_NOT_READY and
		// stores nothing.
		if (channel != Channel::In)
			return -ERR_NOT_READY;
		pushes.insert(address);
		mix = transcodingEnabled ? mixJson : std::string();
	}
	// Queued before the room is asked, so CONNECTING is in line ahead of the room's own state
	// reports. Without a room, auto mode follows with RUNNING after 50 ms.
	RtmpState(address, RTMP_STREAM_PUBLISH_STATE_CONNECTING, RTMP_STREAM_PUBLISH_ERROR_OK);
	if (Online())
		session.PushAdd(address, mix);
	else if (AgoraControl().AutoMode())
		RtmpState(address, RTMP_STREAM_PUBLISH_STATE_RUNNING, RTMP_STREAM_PUBLISH_ERROR_OK, 50);
	return 0;
}

int AgoraEngineImpl::removePublishStreamUrl(const char *url)
{
	if (int failure = Begin("removePublishStreamUrl", {Field("url", url)}))
		return -failure;
	std::string address = Text(url);
	{
		std::lock_guard<std::mutex> lock(mutex);
		// An address that was not added, was already removed or was cleared by leaveChannel erases
		// nothing and is refused.
		if (!pushes.erase(address))
			return -ERR_INVALID_ARGUMENT;
	}
	if (Online())
		session.PushRemove(address);
	else if (AgoraControl().AutoMode())
		RtmpState(address, RTMP_STREAM_PUBLISH_STATE_IDLE, RTMP_STREAM_PUBLISH_ERROR_OK);
	return 0;
}

// ---- media --------------------------------------------------------------------------------

int AgoraEngineImpl::setExternalVideoSource(bool enable, bool useTexture)
{
	if (int failure = Begin("setExternalVideoSource", {std::to_string(enable), std::to_string(useTexture)}))
		return -failure;
	std::lock_guard<std::mutex> lock(mutex);
	externalVideo = enable && !useTexture;
	return 0;
}

// On the caller's media thread: no call log, no allocation.
int AgoraEngineImpl::pushVideoFrame(agora::media::ExternalVideoFrame *frame)
{
	using Frame = agora::media::ExternalVideoFrame;
	if (!frame || !frame->buffer || frame->type != Frame::VIDEO_BUFFER_RAW_DATA ||
	    frame->stride <= 0 || frame->height <= 0)
		return -ERR_INVALID_ARGUMENT;
	// Widened before multiplying so that large frames do not overflow int. Stride counts pixels
	// here: BGRA takes four bytes for each. For I420 and NV12, 640 by 480 gives 307200 luma plus
	// 153600 chroma bytes, 460800 in all; odd sizes round the chroma up, so 5 by 3 gives 15 + 12 =
	// 27.
	const size_t luma = size_t(frame->stride) * frame->height;
	size_t size;
	if (frame->format == Frame::VIDEO_PIXEL_I420 || frame->format == Frame::VIDEO_PIXEL_NV12)
		size = luma + 2 * (size_t(frame->stride + 1) / 2) * ((frame->height + 1) / 2);
	else if (frame->format == Frame::VIDEO_PIXEL_BGRA)
		size = luma * 4;
	else
		return -ERR_NOT_SUPPORTED;
	AgoraControl().media.PushVideo(static_cast<const uint8_t *>(frame->buffer), size,
				       frame->stride, frame->height, frame->format, frame->timestamp);
	AskForMetadata();
	return 0;
}

int AgoraEngineImpl::pushAudioFrame(agora::media::AudioFrame *frame)
{
	// Only 16-bit samples are accepted, hence the fixed two bytes per sample.
	if (!frame || !frame->buffer || frame->samples <= 0 || frame->channels <= 0 ||
	    frame->bytesPerSample != 2)
		return -ERR_INVALID_ARGUMENT;
	AgoraControl().media.PushAudio(frame->buffer, frame->bytesPerSample, frame->samples,
				       frame->channels, frame->samplesPerSec, frame->renderTimeMs);
	return 0;
}

void AgoraEngineImpl::AskForMetadata()
{
	// Held while the observer is called, so the observer cannot be replaced in the middle. It must
	// not call back into engine methods that take this mutex, because the mutex is not recursive.
	std::lock_guard<std::mutex> lock(mutex);
	if (!metadataObserver || channel != Channel::In || role != CLIENT_ROLE_BROADCASTER)
		return;
	const int limit = metadataObserver->getMaxMetadataSize();
	// The observer writes straight into the 1024-byte buffer, so one that announces 2000 bytes is
	// not asked at all.
	if (limit <= 0 || size_t(limit) > metadataBuffer.size())
		return;
	Metadata metadata;
	metadata.buffer = metadataBuffer.data();
	if (!metadataObserver->onReadyToSendMetadata(metadata) || metadata.size > unsigned(limit))
		return;
	// Metadata ends up in the call log for inspection. Its length is given explicitly, so zero
	// bytes inside it are kept.
	AgoraControl().calls.Add("metadata", {std::string(reinterpret_cast<char *>(metadata.buffer),
							 metadata.size),
					      std::to_string(metadata.uid)});
}
