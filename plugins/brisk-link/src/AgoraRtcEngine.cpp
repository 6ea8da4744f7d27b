/*
 * Runs an OBS output's session in an Agora channel. Init sets up the SDK engine, Start prepares
 * the external sources and joins, and OnJoined completes the start; from then on the taps push OBS
 * frames straight to the SDK. A session ends either through Stop, finished by OnLeft, or on its
 * own, where the stop is signalled at once and a later leave must not end the capture again. The
 * atomic flags joining, inChannel and stoppedOnItsOwn keep these two paths apart, because the
 * SDK's callbacks arrive on another thread than the procedures.
 */
#include "AgoraRtcEngine.h"

#include "AgoraMetadataObserver.h"
#include "AgoraRtcEngineEvent.h"
#include "BriskRules.h"

#include <IAgoraRtcEngine.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace
{

// Guards the instance pointer alone, not the calls made through it.
std::mutex instanceMutex;
AgoraRtcEngine *instance = nullptr;

} // namespace

AgoraRtcEngine *AgoraRtcEngine::Get()
{
	std::lock_guard<std::mutex> lock(instanceMutex);
	if (!instance)
		instance = new AgoraRtcEngine;
	return instance;
}

AgoraRtcEngine::AgoraRtcEngine() : rtcEngine(createAgoraRtcEngine()) {}

AgoraRtcEngine::~AgoraRtcEngine() = default;

int AgoraRtcEngine::SetParameters(const char *format, ...)
{
	// The finished text must fit in 511 characters, since vsnprintf cuts what is longer and a cut
	// JSON text no longer parses.
	char text[512];
	va_list args;
	va_start(args, format);
	vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	agora::rtc::IRtcEngineParameter *parameters = nullptr;
	if (!rtcEngine ||
	    rtcEngine->queryInterface(agora::rtc::AGORA_IID_RTC_ENGINE_PARAMETER,
				      reinterpret_cast<void **>(&parameters)) != 0 ||
	    !parameters)
		return -7;
	int result = parameters->setParameters(text);
	parameters->release();
	return result;
}

bool AgoraRtcEngine::Init(obs_data_t *settings, obs_output_t *newOutput)
{
	output = newOutput;
	listener = std::make_unique<AgoraRtcEngineEvent>(this, output);
	appId = SettingText(settings, RtcOutput::Key::AppId);
	if (appId.empty()) {
		blog(LOG_WARNING, "[RTCEngine]:no app id, the RTC engine is not set up");
		return false;
	}
	channel = SettingText(settings, RtcOutput::Key::Channel);
	token = SettingText(settings, RtcOutput::Key::Token);
	ownUid = ParseUid(SettingText(settings, RtcOutput::Key::RtcUid));
	userType = SettingText(settings, RtcOutput::Key::UserType);
	mixStreamEnabled = obs_data_get_bool(settings, RtcOutput::Key::MixStreamEnabled);
	cdnBackground = SettingText(settings, RtcOutput::Key::CdnBackground);
	if (!rtcEngine) {
		blog(LOG_ERROR, "[RTCEngine]:the SDK made no engine");
		return false;
	}

	agora::rtc::RtcEngineContext context;
	// The SDK keeps this raw pointer, so the listener has to outlive the SDK engine. Destroy
	// therefore releases the SDK before the listener.
	context.eventHandler = listener.get();
	context.appId = appId.c_str();
	if (int ret = rtcEngine->initialize(context))
		blog(LOG_ERROR, "[RTCEngine]:initialize error:%d", ret);
	rtcEngine->setChannelProfile(agora::rtc::CHANNEL_PROFILE_LIVE_BROADCASTING);
	if (IsHost()) {
		rtcEngine->setClientRole(agora::rtc::CLIENT_ROLE_BROADCASTER);
		// Made for the host alone; for an audience member it stays null, which SetPushStart checks
		// for.
		metadataObserver = std::make_unique<AgoraMetadataObserver>(ownUid);
		rtcEngine->registerMediaMetadataObserver(metadataObserver.get(),
							 agora::rtc::IMetadataObserver::VIDEO_METADATA);
	} else {
		rtcEngine->setClientRole(agora::rtc::CLIENT_ROLE_AUDIENCE);
	}
	rtcEngine->enableVideo();
	rtcEngine->enableAudio();
	SetParameters("{\"rtc.video.prefer_frame_rate\":%s,\"che.video.prefer_frame_rate\":%s}",
		      "false", "false");
	// A small second stream, remote users received small, volume reports every second,
	// and audio-only fallback when the uplink is poor.
	rtcEngine->enableDualStreamMode(true);
	rtcEngine->enableWebSdkInteroperability(true);
	rtcEngine->enableAudioVolumeIndication(1000, 10);
	rtcEngine->setRemoteDefaultVideoStreamType(agora::rtc::REMOTE_VIDEO_STREAM_LOW);
	rtcEngine->setLocalPublishFallbackOption(2);
	SetParameters("{\"che.audio.current.invalidDeviceCheck\":false}");
	SetParameters("{\"che.audio.current.noUsingHDMIDevice\":false}");
	rtcEngine->queryInterface(agora::rtc::AGORA_IID_AUDIO_DEVICE_MANAGER,
				  reinterpret_cast<void **>(&deviceManager));
	return true;
}

bool AgoraRtcEngine::Start(obs_data_t *settings)
{
	if (!rtcEngine)
		return false;
	// Clears the mark an earlier session may have left. Otherwise OnLeft would take this session
	// for one that had already reported its stop and would not end its capture.
	stoppedOnItsOwn = false;
	samplesPerSec = int(obs_data_get_int(settings, RtcOutput::Key::SamplesPerSec));
	speakers = int(obs_data_get_int(settings, RtcOutput::Key::Speakers));
	format = int(obs_data_get_int(settings, RtcOutput::Key::Format));
	channels = RtcOutput::ChannelCount(speakers);
	logPath = SettingText(settings, RtcOutput::Key::LogPath);
	{
		std::lock_guard<std::mutex> lock(mixMutex);
		mixLayoutMode = int(obs_data_get_int(settings, RtcOutput::Key::MixLayout));
	}
	url = SettingText(settings, RtcOutput::Key::Url);

	rtcEngine->setAudioProfile(4, 3);
	rtcEngine->setExternalAudioSource(true, samplesPerSec, channels);
	// Passing true resets the mix to the host alone and also installs the video tap, so pictures
	// can arrive before the join is confirmed.
	ResetVideoEncoder(int(obs_data_get_int(settings, RtcOutput::Key::Width)),
			  int(obs_data_get_int(settings, RtcOutput::Key::Height)),
			  int(obs_data_get_int(settings, RtcOutput::Key::Fps)),
			  int(obs_data_get_int(settings, RtcOutput::Key::Bitrate)), true);
	agora::media::IMediaEngine *media = nullptr;
	rtcEngine->queryInterface(agora::rtc::AGORA_IID_MEDIA_ENGINE, reinterpret_cast<void **>(&media));
	if (media)
		media->setExternalVideoSource(true, false);
	// The taps read this on the media threads and drop their frames while it is null, so on a new
	// engine the video tap above may run before it is set.
	mediaEngine = media;
	rtcEngine->setLogFile(logPath.c_str());
	SetParameters("{\"che.audio.external.to.apm\":true}");

	// Set before the call, because the callback thread may report the join or its failure before
	// joinChannel returns.
	joining = true;
	if (int ret = rtcEngine->joinChannel(token.c_str(), channel.c_str(), nullptr, ownUid)) {
		// Refused at once: the start fails instead of waiting for a join that never comes.
		blog(LOG_ERROR, "[RTCEngine]:join channel refused:%d", ret);
		joining = false;
		// The audio tap goes in at OnJoined, so a refused join has just the video tap to take
		// back.
		videoTap.Remove();
		return false;
	}
	return true;
}

void AgoraRtcEngine::Stop()
{
	if (!rtcEngine)
		return;
	// Both flags are cleared before leaving. A join failure, removal or publish refusal reported
	// after this finds its flag false and can't signal another stop.
	joining = false;
	inChannel = false;
	if (IsHost()) {
		// The host takes its CDN stream down while it is still in the channel.
		pushState = int(PushState::Stopped);
		RemovePublishStreamUrl();
	}
	// The taps and the capture end when the SDK confirms the leave; a leave it refuses (no
	// channel to leave) confirms nothing, so they end here.
	if (int ret = rtcEngine->leaveChannel()) {
		blog(LOG_INFO, "[RTCEngine]:leave channel refused:%d, stopping at once", ret);
		OnLeft();
	}
}

void AgoraRtcEngine::Destroy()
{
	// No frame and no SDK call may reach what follows once it is freed: the taps go first,
	// then the SDK (synchronously, joining its callback thread), then the handler.
	RemoveTaps();
	mediaEngine = nullptr;
	if (deviceManager) {
		deviceManager->release();
		deviceManager = nullptr;
	}
	if (rtcEngine) {
		rtcEngine->release(true);
		rtcEngine = nullptr;
	}
	metadataObserver.reset();
	listener.reset();
	{
		// From here on Get builds a new engine. The comparison keeps a newer instance from being
		// dropped by mistake.
		std::lock_guard<std::mutex> lock(instanceMutex);
		if (instance == this)
			instance = nullptr;
	}
	// The object deletes itself, so it must have come from new, as in Get, and no caller may use
	// its pointer afterwards.
	delete this;
}

// Applies a new size, rate and bitrate to the SDK encoder, the host's transcoding and the video
// tap, which all have to agree. In mid-session the tap is removed first and installed again at the
// end, so OnVideo isn't fed the old size while these fields change.
bool AgoraRtcEngine::ResetVideoEncoder(int newWidth, int newHeight, int newFps, int newBitrate,
				       bool initial)
{
	if (!rtcEngine)
		return false;
	if (!initial)
		videoTap.Remove();
	// The SDK's planar frames have whole chroma samples: an odd size is cut by one pixel.
	width = newWidth & ~1;
	// Clearing the lowest bit turns 721 into 720 and leaves 720 as it is.
	height = newHeight & ~1;
	fps = newFps;
	bitrate = newBitrate;
	agora::rtc::VideoEncoderConfiguration config;
	config.dimensions.width = width;
	config.dimensions.height = height;
	config.frameRate = fps;
	config.minFrameRate = -1;
	config.bitrate = bitrate;
	config.minBitrate = -1;
	config.orientationMode = 0;
	rtcEngine->setVideoEncoderConfiguration(config);
	if (IsHost()) {
		// A start begins the mix with the host's own uid. A later change of the encoder settings
		// keeps the users already in it.
		if (initial) {
			std::lock_guard<std::mutex> lock(mixMutex);
			mixUsers = {ownUid};
		}
		ApplyTranscoding();
	}
	InstallVideoTap();
	blog(LOG_INFO,
	     "[RTCEngine]: encoder settings:\n\twidth:   %d\n\theight:  %d\n\tfps:     "
	     "%d\n\tbitrate:  %d\n\tsample_pre_sec %d\n\taudio_channel %d\n",
	     width, height, fps, bitrate, samplesPerSec, channels);
	return true;
}

bool AgoraRtcEngine::SetUserView(const std::string &userId, int64_t window)
{
	if (!rtcEngine)
		return false;
	const uint32_t uid = ParseUid(userId);
	// Window 0 means no view: the user's video is muted and the canvas gets a null view. Any other
	// value unmutes it. The result returned tells of setupRemoteVideo alone.
	rtcEngine->muteRemoteVideoStream(uid, window == 0);
	agora::rtc::VideoCanvas canvas;
	canvas.view = reinterpret_cast<agora::rtc::view_t>(intptr_t(window));
	canvas.renderMode = agora::rtc::RENDER_MODE_FIT;
	canvas.uid = uid;
	return rtcEngine->setupRemoteVideo(canvas) == 0;
}

void AgoraRtcEngine::SetUserStreamType(const std::string &userId, int64_t streamType)
{
	if (rtcEngine)
		rtcEngine->setRemoteVideoStreamType(ParseUid(userId),
						    agora::rtc::REMOTE_VIDEO_STREAM_TYPE(streamType));
}

bool AgoraRtcEngine::SetClientRole(int role)
{
	// The SDK returns 0 for success. Without an SDK engine the answer is false, as in the two mute
	// methods below.
	return rtcEngine && rtcEngine->setClientRole(agora::rtc::CLIENT_ROLE_TYPE(role)) == 0;
}

bool AgoraRtcEngine::MuteLocalAudio(bool mute)
{
	return rtcEngine && rtcEngine->muteLocalAudioStream(mute) == 0;
}

bool AgoraRtcEngine::MuteLocalVideo(bool mute)
{
	return rtcEngine && rtcEngine->muteLocalVideoStream(mute) == 0;
}

void AgoraRtcEngine::MuteAllRemoteVideoStream(bool mute)
{
	if (rtcEngine)
		rtcEngine->muteAllRemoteVideoStreams(mute);
}

// Completes the start once the SDK confirms the join. An audience member's capture begins here,
// while a host asks for its CDN push and moves to Starting instead. The audio tap goes in for
// both, so no audio is pushed before the join.
void AgoraRtcEngine::OnJoined()
{
	joining = false;
	inChannel = true;
	if (IsHost()) {
		PublishToCdn();
		pushState = int(PushState::Starting);
	} else {
		obs_output_begin_data_capture(output, 0);
	}
	InstallAudioTap();
}

bool AgoraRtcEngine::OnJoinFailed()
{
	// The exchange reads and clears the flag in one step, so a repeated failure, or one that comes
	// after Stop or after a successful join, does nothing and returns false.
	if (!joining.exchange(false))
		return false;
	videoTap.Remove();
	StopOnItsOwn(OBS_OUTPUT_CONNECT_FAILED);
	return true;
}

bool AgoraRtcEngine::OnLeftChannel(const char *why, const char *stopReason)
{
	// Taking the flag this way lets a single caller handle the end of the session, even if a
	// publish refusal or Stop runs at the same time.
	if (!inChannel.exchange(false))
		return false;
	blog(LOG_ERROR, "[RTCEngine]:out of the channel: %s; the output stops", why);
	if (IsHost()) {
		pushState = int(PushState::Stopped);
		// A start of 0 ends the age messages in the video's metadata.
		SetPushStart(0);
	}
	// Its remote users are gone with it.
	RtcOutput::EventCall(InteractEvent::LocalJoinLeave)
	    .Uid(std::to_string(ownUid).c_str())
	    .Param(true)
	    .Send(obs_output_get_proc_handler(output));
	// The taps go before the stop is signalled, so no frame is pushed for an output already
	// reported as stopped.
	RemoveTaps();
	StopOnItsOwn(OBS_OUTPUT_CONNECT_FAILED, stopReason);
	return true;
}

void AgoraRtcEngine::OnPublishRefused()
{
	// The same flag as in OnLeftChannel, so whichever of the two comes first reports the stop and
	// the other returns.
	if (!inChannel.exchange(false))
		return;
	blog(LOG_ERROR, "[RTCEngine]:the channel refused the publish; the output stops");
	pushState = int(PushState::Stopped);
	SetPushStart(0);
	RemovePublishStreamUrl();
	RemoveTaps();
	StopOnItsOwn(OBS_OUTPUT_CONNECT_FAILED, RtcOutput::StopReason::PublishRefused);
	// Its remote users go when the SDK confirms the leave.
	LeaveChannel();
}

void AgoraRtcEngine::StopOnItsOwn(int code, const char *reason)
{
	// Marked before the signal, so a leave confirmed while the signal is being handled already
	// finds the mark.
	stoppedOnItsOwn = true;
	SignalOutputStop(output, code, reason);
}

// Handles a confirmed leave, first using up those owed to sessions that stopped on their own. Say
// such a session called LeaveChannel, making the count 1, and the host has started again: the old
// confirmation lowers it to 0 and returns, leaving the new session's taps alone. The next
// confirmation finds 0 and does the full cleanup. A failed compare-exchange reloads the count, so
// the loop tries again with the current value and doesn't go below 0.
void AgoraRtcEngine::OnLeft()
{
	// Its session's taps went at its stop; a start since then installed its own.
	for (int ended = endedSessionLeaves.load(); ended > 0;)
		if (endedSessionLeaves.compare_exchange_weak(ended, ended - 1))
			return;
	inChannel = false;
	RemoveTaps();
	// After a stop of its own the output is over: ending its capture would report a
	// second stop.
	if (!stoppedOnItsOwn.exchange(false))
		obs_output_end_data_capture(output);
}

void AgoraRtcEngine::LeaveChannel()
{
	inChannel = false;
	if (!rtcEngine)
		return;
	// Counted before the call, as the confirmation can reach OnLeft on the callback thread before
	// leaveChannel returns.
	++endedSessionLeaves;
	// A leave refused (no channel to leave) is confirmed by nothing.
	if (rtcEngine->leaveChannel() != 0)
		--endedSessionLeaves;
}

void AgoraRtcEngine::SetPushStart(int64_t ms)
{
	if (metadataObserver)
		metadataObserver->SetPushStart(ms);
}

void AgoraRtcEngine::InstallVideoTap()
{
	obs_video_info ovi = {};
	obs_get_video_info(&ovi);
	// Set before the tap is installed, because OnVideo reads it on the video thread. A result of 0
	// means no matching format: the error is logged and the session runs without a video tap.
	pixelFormat = SdkPixelFormat(ovi.output_format);
	if (!pixelFormat) {
		blog(LOG_ERROR, "[RTCEngine]:the canvas format %d has no SDK pixel format",
		     int(ovi.output_format));
		return;
	}
	if (!videoTap.Install(CanvasConversion(ovi.output_format, uint32_t(width), uint32_t(height)),
			      OnVideo, this))
		blog(LOG_ERROR, "[RTCEngine]:no video tap for %dx%d", width, height);
}

void AgoraRtcEngine::InstallAudioTap()
{
	audio_convert_info conversion = {};
	conversion.samples_per_sec = uint32_t(samplesPerSec);
	// OnAudio passes on a single plane. Planar puts a lone channel there, and interleaved puts all
	// of them there. Both are 16-bit, which the 2 bytes per sample in OnAudio rely on.
	conversion.format = channels == 1 ? AUDIO_FORMAT_16BIT_PLANAR : AUDIO_FORMAT_16BIT;
	conversion.speakers = speaker_layout(speakers);
	audioTap.Install(conversion, OnAudio, this);
}

void AgoraRtcEngine::RemoveTaps()
{
	videoTap.Remove();
	audioTap.Remove();
}

// On the media core's video thread: one frame record on the stack, straight to the SDK.
void AgoraRtcEngine::OnVideo(void *param, const uint8_t *picture, size_t, uint32_t width,
			     uint32_t height, uint64_t timestampMs)
{
	auto *engine = static_cast<AgoraRtcEngine *>(param);
	// Loaded once, so the check and the push use the same pointer even if the field is set to null
	// in between.
	agora::media::IMediaEngine *media = engine->mediaEngine.load();
	if (!media)
		return;
	agora::media::ExternalVideoFrame frame;
	frame.type = agora::media::ExternalVideoFrame::VIDEO_BUFFER_RAW_DATA;
	frame.format = agora::media::ExternalVideoFrame::VIDEO_PIXEL_FORMAT(engine->pixelFormat);
	frame.buffer = picture;
	// The width doubles as the stride, so the rows have to arrive packed, without padding at their
	// ends.
	frame.stride = int(width);
	frame.height = int(height);
	frame.rotation = 0;
	frame.timestamp = (long long)timestampMs;
	media->pushVideoFrame(&frame);
}

// On the media core's audio thread: plane 0 holds the one channel, or all interleaved.
void AgoraRtcEngine::OnAudio(void *param, const uint8_t *samples, uint32_t frames,
			     uint64_t timestampMs)
{
	auto *engine = static_cast<AgoraRtcEngine *>(param);
	agora::media::IMediaEngine *media = engine->mediaEngine.load();
	if (!media)
		return;
	agora::media::AudioFrame frame;
	frame.type = agora::media::AudioFrame::FRAME_TYPE_PCM16;
	// Counted per channel: 480 frames of two channels are 480 x 2 x 2 = 1920 bytes in the buffer.
	frame.samples = int(frames);
	frame.bytesPerSample = 2;
	frame.channels = engine->channels;
	frame.samplesPerSec = engine->samplesPerSec;
	frame.buffer = samples;
	frame.renderTimeMs = (long long)timestampMs;
	media->pushAudioFrame(&frame);
}
