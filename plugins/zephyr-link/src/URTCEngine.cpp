/*
 * Carries the canvas picture and sound into a UCloud RTC room. Init sets up the SDK and its
 * listener, Start configures the encoder and asks to join, and OnJoined adds the audio tap and
 * publishes where the role calls for it. From then on the taps call OnVideo and OnAudio on media
 * threads, which push frames to the SDK while the output is active. Stop leaves the room but keeps
 * the SDK; Destroy frees the SDK and the object itself, so the taps must be gone before that.
 */
#include "URTCEngine.h"

#include "ZephyrBitrate.h"
#include "URTCEngineEvent.h"

#include <UCloudRtcEngine.h>
#include <UCloudRtcMediaDevice.h>

#include <util/platform.h>

#include <chrono>
#include <thread>

namespace
{

// Guards the pointer below, which Get fills and Destroy clears.
std::mutex instanceMutex;
URTCEngine *instance = nullptr;

// "folder/name.log" -> ("folder", "name"); a path without a separator is its own folder.
void SplitLogPath(const std::string &path, std::string *folder, std::string *name)
{
	size_t slash = path.find_last_of("/\\");
	*folder = slash == std::string::npos ? path : path.substr(0, slash);
	*name = slash == std::string::npos ? std::string() : path.substr(slash + 1);
	// Only an ending is cut: "rtc.log" becomes "rtc", but "rtc.log.1" stays whole.
	const std::string suffix = ".log";
	if (name->size() >= suffix.size() &&
	    name->compare(name->size() - suffix.size(), suffix.size(), suffix) == 0)
		name->erase(name->size() - suffix.size());
}

} // namespace

URTCEngine *URTCEngine::Get()
{
	// The lock makes two first calls at once share one engine. After Destroy a later call creates
	// a new one, so a pointer from before must not be kept.
	std::lock_guard<std::mutex> lock(instanceMutex);
	if (!instance)
		instance = new URTCEngine;
	return instance;
}

URTCEngine::~URTCEngine() = default;

bool URTCEngine::Init(obs_data_t *settings, obs_output_t *newOutput)
{
	output = newOutput;
	appId = SettingText(settings, RtcOutput::Key::AppId);
	// Without an app id the SDK is not set up, and Start then refuses to run.
	if (appId.empty()) {
		blog(LOG_WARNING, "[UCloudEngine]: no app id, the RTC engine is not set up");
		return false;
	}
	std::string appKey = SettingText(settings, RtcOutput::Key::AppKey);
	token = SettingText(settings, RtcOutput::Key::Token);
	channel = SettingText(settings, RtcOutput::Key::Channel);
	rtcUid = SettingText(settings, RtcOutput::Key::RtcUid);
	userType = SettingText(settings, RtcOutput::Key::UserType);
	// Made before SetUpSdk, which registers it with the SDK, and freed in Destroy only after the
	// SDK is gone.
	listener = std::make_unique<URTCEngineEvent>(this, output);
	SetUpSdk(appKey, SettingText(settings, RtcOutput::Key::LogPath));
	return true;
}

void URTCEngine::SetUpSdk(const std::string &appKey, const std::string &logPath)
{
	// These hold the texts the context points at, so they must live until the SDK instance has
	// been made.
	std::string logFolder, logName;
	SplitLogPath(logPath, &logFolder, &logName);
	UCloudRtcInitContext context;
	context.consoleLog = false;
	context.logDir = logFolder.c_str();
	context.logName = logName.c_str();
	context.logMaxBytes = 2147483647;
	rtcEngine = UCloudRtcEngine::sharedInstance(context);
	blog(LOG_INFO, "[UCloudEngine]: version:%s", UCloudRtcEngine::getSdkVersion());

	rtcEngine->regRtcEventListener(listener.get());
	rtcEngine->regDeviceChangeCallback(listener.get());
	// A host-led room; publishing only by our own calls, remote streams subscribed by the
	// SDK; video and audio come from the frames we push.
	rtcEngine->setChannelType(UCLOUD_RTC_CHANNEL_TYPE_BROADCAST);
	rtcEngine->setAutoPublish(false);
	rtcEngine->setStreamRole(UCLOUD_RTC_USER_STREAM_ROLE_BOTH);
	rtcEngine->setTokenSecKey(appKey.c_str());
	rtcEngine->setAudioOnlyMode(false);
	rtcEngine->enableExtendVideoSource(0, true);
	rtcEngine->enableExtendAudioSource(true);
	rtcEngine->setAutoSubscribe(true);
	rtcEngine->enableLocalPreview(false);

	mediaDevice = UCloudRtcMediaDevice::sharedInstance();
	// A failing audio or video module is logged and the setup goes on.
	if (int ret = mediaDevice->InitAudioMoudle())
		blog(LOG_ERROR, "[UCloudEngine]: InitAudioMoudle error! ret:%d", ret);
	if (int ret = mediaDevice->InitVideoMoudle())
		blog(LOG_ERROR, "[UCloudEngine]: InitVideoMoudle error! ret:%d", ret);
	UCloudRtcDeviceInfo device;
	if (mediaDevice->getDefaultRecordDevice(&device) == 0)
		mediaDevice->setRecordDevice(&device);
	if (mediaDevice->getDefaultPlayoutDevice(&device) == 0)
		mediaDevice->setPlayoutDevice(&device);
	int volume = 0;
	if (mediaDevice->getSpeakerVolume(&volume) == 0)
		playbackVolume = volume;
}

bool URTCEngine::Start(obs_data_t *settings)
{
	samplesPerSec = int(obs_data_get_int(settings, RtcOutput::Key::SamplesPerSec));
	speakers = int(obs_data_get_int(settings, RtcOutput::Key::Speakers));
	format = int(obs_data_get_int(settings, RtcOutput::Key::Format));
	// Derived from the same setting as the tap's speaker layout, so the channel count told to the
	// SDK fits the samples the tap converts.
	channels = RtcOutput::ChannelCount(speakers);
	{
		std::lock_guard<std::mutex> lock(mutex);
		mixLayoutMode = int(obs_data_get_int(settings, RtcOutput::Key::MixLayout));
	}
	url = SettingText(settings, RtcOutput::Key::Url);
	if (!rtcEngine) {
		blog(LOG_WARNING, "[UCloudEngine]: start without an RTC engine (no app id)");
		return false;
	}
	// This also installs the video tap, before the room is joined; OnVideo drops its frames until
	// the output is active. Passing true says there is no earlier tap to remove.
	ResetVideoEncoder(int(obs_data_get_int(settings, RtcOutput::Key::Width)),
			  int(obs_data_get_int(settings, RtcOutput::Key::Height)),
			  int(obs_data_get_int(settings, RtcOutput::Key::Fps)),
			  int(obs_data_get_int(settings, RtcOutput::Key::Bitrate)), true);
	blog(LOG_INFO,
	     "[UCloudEngine]: encoder settings:\n\twidth:   %d\n\theight:  %d\n\tfps:     "
	     "%d\n\tbitrate:  %d\n\trtc_bitrate: %d\n\tsample_pre_sec %d\n\taudio_format  "
	     "%d\n\taudio_channel %d\n",
	     width, height, fps, bitrate, rtcBitrate, samplesPerSec, RtcOutput::BytesPerSample(format),
	     channels);

	// The record only points at its texts. They are members, not temporaries, so they outlive the
	// call.
	UCloudRtcAuth auth;
	auth.appId = appId.c_str();
	auth.roomId = channel.c_str();
	auth.userId = rtcUid.c_str();
	auth.token = token.c_str();
	if (int ret = rtcEngine->joinChannel(auth)) {
		blog(LOG_ERROR, "[UCloudEngine]: joinChannel error! ret:%d", ret);
		// The output never starts: no frames to convert for it.
		videoTap.Remove();
		return false;
	}
	pushState = int(PushState::Idle);
	return true;
}

void URTCEngine::Stop()
{
	// The host takes down its CDN push while still in the room, so this precedes LeaveChannel. The
	// pause blocks the caller for 50 ms.
	if (rtcEngine && IsHost()) {
		RemovePublishStreamUrl();
		pushState = int(PushState::Stopped);
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	if (rtcEngine)
		LeaveChannel();
	// Reached even when there is no SDK engine or leaving failed, so conversion and capture end in
	// each case.
	RemoveTaps();
	obs_output_end_data_capture(output);
}

void URTCEngine::Destroy()
{
	// No frame and no SDK event may reach what follows once it is freed.
	RemoveTaps();
	if (rtcEngine) {
		UCloudRtcEngine::destroy();
		rtcEngine = nullptr;
	}
	if (mediaDevice) {
		// Undone in the reverse order of SetUpSdk, and before the device instance itself is
		// destroyed.
		mediaDevice->UnInitVideoMoudle();
		mediaDevice->UnInitAudioMoudle();
		UCloudRtcMediaDevice::destory();
		mediaDevice = nullptr;
	}
	listener.reset();
	{
		std::lock_guard<std::mutex> lock(instanceMutex);
		// Cleared only if it still names this object, so another engine's entry is left alone.
		if (instance == this)
			instance = nullptr;
	}
	// The object must have come from new, as in Get, and the caller must not touch it after this
	// call.
	delete this;
}

bool URTCEngine::ResetVideoEncoder(int newWidth, int newHeight, int newFps, int newBitrate,
				   bool initial)
{
	// The running tap still converts to the old size. It goes first, so that no such frame reaches
	// the SDK while the profile changes.
	if (!initial)
		videoTap.Remove();
	{
		std::lock_guard<std::mutex> lock(mutex);
		width = newWidth;
		height = newHeight;
		fps = newFps;
		bitrate = newBitrate;
	}
	// The requested bitrate is a floor here: the result may be higher than asked for, but not
	// lower.
	rtcBitrate = RtcBitrate(width, height, fps, bitrate);
	blog(LOG_INFO,
	     "[UCloudEngine]: ResetVideoEncoder: init:%d,%dx%d@%d %dkbps, rtc bitrate:%dkbps",
	     initial ? 1 : 0, width, height, fps, bitrate, rtcBitrate);
	if (rtcEngine) {
		UCloudRtcVideoConfig config;
		config.width = width;
		config.height = height;
		config.frameRate = fps;
		config.bitrateKbps = rtcBitrate;
		if (int ret = rtcEngine->setVideoProfile(UCLOUD_RTC_VIDEO_PROFILE_CUSTOM, config))
			blog(LOG_ERROR, "[UCloudEngine]: setVideoProfile error! ret:%d", ret);
	}
	// Comes last because it reads the width and height stored above. A refused profile is only
	// logged, so the tap is installed regardless.
	InstallVideoTap();
	return true;
}

bool URTCEngine::SetClientRole(int role)
{
	blog(LOG_INFO, "[UCloudEngine]: set client role:%d", role);
	// Remembered even before the join, when the call returns false: OnJoined looks at it to decide
	// whether a guest publishes.
	clientRole = role;
	if (!rtcEngine || !joined)
		return false;
	// Role 1 publishes and role 2 withdraws the stream; other values are stored but return false.
	if (role == 1)
		return Publish();
	if (role == 2) {
		if (int ret = rtcEngine->unPublish(UCLOUD_RTC_MEDIATYPE_VIDEO)) {
			blog(LOG_ERROR, "[UCloudEngine]: unPublish error! ret:%d", ret);
			return false;
		}
		return true;
	}
	return false;
}

bool URTCEngine::MuteLocalAudio(bool mute)
{
	if (!rtcEngine)
		return false;
	if (int ret = rtcEngine->muteLocalMic(mute, UCLOUD_RTC_MEDIATYPE_VIDEO)) {
		blog(LOG_ERROR, "[UCloudEngine]: mute local audio error! ret:%d", ret);
		return false;
	}
	// Stored only after the SDK accepted it, so ReapplyLocalMutes repeats the last state that took
	// effect.
	localAudioMuted = mute;
	return true;
}

bool URTCEngine::MuteLocalVideo(bool mute)
{
	if (!rtcEngine)
		return false;
	if (int ret = rtcEngine->muteLocalVideo(mute, UCLOUD_RTC_MEDIATYPE_VIDEO)) {
		blog(LOG_ERROR, "[UCloudEngine]: mute local video error! ret:%d", ret);
		return false;
	}
	localVideoMuted = mute;
	return true;
}

// Sends both remembered mute states to the SDK again; a refusal is logged and leaves the stored
// state as it was.
void URTCEngine::ReapplyLocalMutes()
{
	MuteLocalAudio(localAudioMuted);
	MuteLocalVideo(localVideoMuted);
}

bool URTCEngine::Publish()
{
	if (!rtcEngine)
		return false;
	if (int ret = rtcEngine->publish(UCLOUD_RTC_MEDIATYPE_VIDEO, true, true)) {
		blog(LOG_ERROR, "[UCloudEngine]: publish error! ret:%d", ret);
		return false;
	}
	return true;
}

bool URTCEngine::LeaveChannel()
{
	if (!rtcEngine)
		return false;
	if (int ret = rtcEngine->leaveChannel()) {
		blog(LOG_ERROR, "[UCloudEngine]: leaveChannel error! ret:%d", ret);
		return false;
	}
	return true;
}

void URTCEngine::OnJoined()
{
	// Set first, since SetClientRole does nothing with the SDK until this is true.
	joined = true;
	rtcEngine->enableVolumeIndication(true);
	rtcEngine->setAudioProfile(channels == 1 ? UCLOUD_RTC_AUDIO_PROFILE_MONO_48K
						 : UCLOUD_RTC_AUDIO_PROFILE_STEREO_48K);
	rtcEngine->configRemoteVideoRender(UCLOUD_RTC_MEDIATYPE_VIDEO, false);
	rtcEngine->configRemoteAudioPlay(UCLOUD_RTC_MEDIATYPE_VIDEO, false);
	rtcEngine->enableNetworkQualityReport(true);
	InstallAudioTap();
	// Without a CDN push to wait for, capture begins at once. A guest publishes only if role 1 was
	// already set; otherwise a later SetClientRole(1) does it.
	if (!IsHost()) {
		if (userType == "guest" && clientRole == 1)
			Publish();
		obs_output_begin_data_capture(output, 0);
	} else {
		Publish(); // capture waits for the CDN push to run
	}
}

void URTCEngine::OnJoinFailed()
{
	OnLeftRoom("the room refused the join");
}

void URTCEngine::OnLeftRoom(const char *why, const char *stopReason)
{
	blog(LOG_ERROR, "[UCloudEngine]: out of the room: %s; the output stops", why);
	// An output that was in the room has left it: its remote users are gone.
	if (joined.exchange(false))
		RtcOutput::EventCall(InteractEvent::LocalJoinLeave)
		    .Uid(rtcUid.c_str())
		    .Param(true)
		    .Send(obs_output_get_proc_handler(output));
	if (IsHost())
		pushState = int(PushState::Stopped);
	// Taps go before the stop is signalled, so no more frames are converted for an output that is
	// ending.
	RemoveTaps();
	SignalOutputStop(output, OBS_OUTPUT_CONNECT_FAILED, stopReason);
}

void URTCEngine::InstallVideoTap()
{
	// The tap scales the canvas to the encoder's size, so the size must be set before this is
	// called.
	if (!videoTap.Install(CanvasConversion(VIDEO_FORMAT_I420, uint32_t(width), uint32_t(height)),
			      OnVideo, this))
		blog(LOG_ERROR, "[UCloudEngine]: no video tap for %dx%d", width, height);
}

void URTCEngine::InstallAudioTap()
{
	audio_convert_info conversion = {};
	// Rate and format are fixed here whatever the settings say, and OnAudio states the same values
	// to the SDK. Change both places together, or the sound is misread.
	conversion.samples_per_sec = 48000;
	conversion.format = AUDIO_FORMAT_16BIT;
	conversion.speakers = speaker_layout(speakers);
	audioTap.Install(conversion, OnAudio, this);
}

void URTCEngine::RemoveTaps()
{
	videoTap.Remove();
	audioTap.Remove();
}

// On the media core's video thread: one frame record on the stack, straight to the SDK.
void URTCEngine::OnVideo(void *param, const uint8_t *picture, size_t size, uint32_t width,
			 uint32_t height, uint64_t timestampMs)
{
	auto *engine = static_cast<URTCEngine *>(param);
	// The tap can run before capture begins and after it ends; those pictures are dropped here.
	if (!engine->rtcEngine || !obs_output_active(engine->output))
		return;
	UCloudRtcVideoFrame frame;
	// Nothing is copied here: the frame names the tap's own picture. Its size comes from the
	// arguments, not from the members, which ResetVideoEncoder may be changing.
	frame.buffer = picture;
	frame.width = int(width);
	frame.height = int(height);
	frame.frameType = UCLOUD_RTC_FRAME_TYPE_I420;
	frame.timestampMs = int64_t(timestampMs);
	engine->rtcEngine->pushExtendVideoFrame(frame);
}

// On the media core's audio thread.
void URTCEngine::OnAudio(void *param, const uint8_t *samples, uint32_t frames,
			 uint64_t timestampMs)
{
	auto *engine = static_cast<URTCEngine *>(param);
	if (!engine->rtcEngine || !obs_output_active(engine->output))
		return;
	UCloudRtcAudioFrame frame;
	frame.buffer = samples;
	// Two bytes are one 16-bit sample of one channel. In stereo, 1024 frames are 1024 * 2 * 2 =
	// 4096 bytes.
	frame.bytesPerSample = 2;
	frame.sampleRate = 48000;
	frame.channels = engine->channels;
	frame.frames = int(frames);
	frame.timestampMs = int64_t(timestampMs);
	engine->rtcEngine->pushExtendAudioFrame(frame);
}
