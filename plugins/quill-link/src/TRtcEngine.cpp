/*
 * Feeds the canvas picture and the output's sound into a TRTC room as custom capture, and for a
 * host also runs a CDN push. Init sets up the SDK and its listener, Start asks to enter the room,
 * and OnEntered continues once that has succeeded. The video and audio taps call OnVideo and
 * OnAudio, which pass data on only while the output is active. Stop, OnLeftRoom and
 * OnPublishRefused each end the push and remove the taps; Destroy also tears down the SDK and
 * deletes the object.
 */
#include "TRtcEngine.h"

#include "QuillRules.h"
#include "TRtcEngineEvent.h"

#include <ITRTCCloud.h>

#include <chrono>

using RtcOutput::EventCall;

namespace
{

std::mutex instanceMutex;
TRtcEngine *instance = nullptr;

// "folder/name.log" -> "folder"; a path without a separator is its own folder.
std::string LogFolder(const std::string &path)
{
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(0, slash);
}

} // namespace

TRtcEngine *TRtcEngine::Get()
{
	// The lock covers both the test and the creation, so two threads asking at once get the same
	// engine. Destroy clears the pointer under the same lock, and a later call then makes a new
	// engine.
	std::lock_guard<std::mutex> lock(instanceMutex);
	if (!instance)
		instance = new TRtcEngine;
	return instance;
}

TRtcEngine::~TRtcEngine() = default;

bool TRtcEngine::Init(obs_data_t *settings, obs_output_t *newOutput)
{
	output = newOutput;
	appId = SettingText(settings, RtcOutput::Key::AppId);
	cdnAppId = SettingText(settings, RtcOutput::Key::CdnAppId);
	cdnBizId = SettingText(settings, RtcOutput::Key::CdnBizId);
	token = SettingText(settings, RtcOutput::Key::Token);
	channel = SettingText(settings, RtcOutput::Key::Channel);
	rtcUid = SettingText(settings, RtcOutput::Key::RtcUid);
	userType = SettingText(settings, RtcOutput::Key::UserType);
	logPath = SettingText(settings, RtcOutput::Key::LogPath);
	mixStreamEnabled = obs_data_get_bool(settings, RtcOutput::Key::MixStreamEnabled);

	// The SDK hands out one shared instance, which Destroy gives back with
	// destroyTRTCShareInstance. Until this line has run, cloud is null, and the methods below test
	// for that.
	cloud = getTRTCShareInstance();
	cloud->setLogDirPath(LogFolder(logPath).c_str());
	cloud->setLogLevel(trtc::TRTCLogLevelInfo);
	blog(LOG_INFO, "[TRTCEngine]: version:%s", cloud->getSDKVersion());
	listener = std::make_unique<TRtcEngineEvent>(this, output);
	// Registered before Start can enter a room, so the listener is there for the outcome. The SDK
	// gets a bare pointer; listener keeps the ownership.
	cloud->addCallback(listener.get());
	deviceManager = cloud->getDeviceManager();
	// Remote streams arrive without asking; volume reports every second.
	cloud->setDefaultStreamRecvMode(true, true);
	cloud->enableAudioVolumeEvaluation(1000);
	return true;
}

bool TRtcEngine::Start(obs_data_t *settings)
{
	samplesPerSec = int(obs_data_get_int(settings, RtcOutput::Key::SamplesPerSec));
	speakers = int(obs_data_get_int(settings, RtcOutput::Key::Speakers));
	format = int(obs_data_get_int(settings, RtcOutput::Key::Format));
	channels = RtcOutput::ChannelCount(speakers);
	{
		// The layout mode is written under the mutex that also guards mixArmed.
		std::lock_guard<std::mutex> lock(mixMutex);
		mixLayoutMode = int(obs_data_get_int(settings, RtcOutput::Key::MixLayout));
	}
	url = SettingText(settings, RtcOutput::Key::Url);
	streamId = StreamIdFromUrl(url);
	uint32_t sdkAppId = 0;
	if (!cloud || !ParseDecimalId(appId, &sdkAppId)) {
		// No room can take it: the output does not start.
		blog(LOG_ERROR, "[TRTCEngine]: the application id '%s' is not a decimal number",
		     appId.c_str());
		return false;
	}
	// Passing true means that no tap is removed first and that the small stream is set up too. The
	// video tap is live from here on, but OnVideo discards frames until the output is active.
	ResetVideoEncoder(int(obs_data_get_int(settings, RtcOutput::Key::Width)),
			  int(obs_data_get_int(settings, RtcOutput::Key::Height)),
			  int(obs_data_get_int(settings, RtcOutput::Key::Fps)),
			  int(obs_data_get_int(settings, RtcOutput::Key::Bitrate)), true);
	cloud->setAudioQuality(channels == 1 ? trtc::TRTCAudioQualityDefault
					     : trtc::TRTCAudioQualityMusic);
	trtc::TRTCNetworkQosParam qos;
	qos.preference = 1;
	qos.controlMode = 1;
	cloud->setNetworkQosParam(qos);
	cloud->enableCustomVideoCapture(true);
	cloud->enableCustomAudioCapture(true);
	blog(LOG_INFO,
	     "[TRTCEngine]: encoder settings:\n\twidth:   %d\n\theight:  %d\n\tfps:     "
	     "%d\n\tbitrate:  %d\n\trtc_bitrate: %d\n\tsample_pre_sec %d\n\taudio_format  "
	     "%d\n\taudio_channel %d\n",
	     width, height, fps, bitrate, rtcBitrate, samplesPerSec, RtcOutput::BytesPerSample(format),
	     channels);

	trtc::TRTCParams params;
	params.sdkAppId = sdkAppId;
	params.userId = rtcUid.c_str();
	params.userSig = token.c_str();
	// With the numeric room id at 0, the SDK goes by the text id in strRoomId.
	params.roomId = 0;
	params.strRoomId = channel.c_str();
	// A host always enters as anchor. Anyone else does so only if SetClientRole stored 1 earlier;
	// a stored 2, for example, gives audience.
	params.role = !IsHost() && clientRole != 1 ? trtc::TRTCRoleAudience : trtc::TRTCRoleAnchor;
	params.streamId = streamId.c_str();
	cloud->enterRoom(params, trtc::TRTCAppSceneLIVE);
	// True means only that entry was requested. The outcome arrives later, through OnEntered or
	// OnEntryFailed.
	return true;
}

void TRtcEngine::Stop()
{
	if (cloud && IsHost()) {
		EndPush();
		cloud->stopPublishCDNStream();
	}
	// Cleared before leaving, so a publish refusal that arrives late finds no entry and does not
	// stop the output a second time.
	entered = false;
	if (cloud)
		cloud->exitRoom();
	RemoveTaps();
	obs_output_end_data_capture(output);
}

void TRtcEngine::Destroy()
{
	// A host destroyed without a stop: the worker goes first, then the taps, then the SDK
	// (joining its callback thread), and only then the listener it calls.
	StopAppData();
	RemoveTaps();
	if (cloud) {
		cloud->removeCallback(listener.get());
		destroyTRTCShareInstance();
		cloud = nullptr;
		deviceManager = nullptr;
	}
	listener.reset();
	{
		std::lock_guard<std::mutex> lock(instanceMutex);
		// Only the current instance clears the pointer, so a newer engine would stay reachable.
		if (instance == this)
			instance = nullptr;
	}
	// Callers must not touch their pointer to the engine after this.
	delete this;
}

bool TRtcEngine::ResetVideoEncoder(int newWidth, int newHeight, int newFps, int newBitrate,
				   bool initial)
{
	// The old tap goes before the size changes, so no frame of the old size arrives under the new
	// settings. On the first call there is nothing to replace.
	if (!initial)
		videoTap.Remove();
	// The SDK's I420 frames have whole chroma samples: an odd size is cut by one pixel.
	width = newWidth & ~1;
	height = newHeight & ~1;
	fps = newFps;
	bitrate = newBitrate;
	// Derived from the even size set above: a requested 1281x721 is rated as 1280x720.
	rtcBitrate = QuillBitrate(width, height, fps, bitrate);
	blog(LOG_INFO, "[TRTCEngine]: ResetVideoEncoder: init:%d, %dx%d@%d %dkbps, rtc bitrate:%dkbps",
	     initial ? 1 : 0, width, height, fps, bitrate, rtcBitrate);
	if (cloud) {
		// The big stream is given the derived bitrate, not the one from the settings.
		cloud->callExperimentalAPI(EncoderParamJson(width, height, fps, rtcBitrate, 0).c_str());
		if (initial) {
			// The small stream's size does not depend on the canvas, so it is set up once. The
			// experimental call below repeats the same 256x144, 5 fps and 120 for stream type 1,
			// and the two must be changed together.
			trtc::TRTCVideoEncParam small;
			small.videoResolution = trtc::TRTCVideoResolution_256_144;
			small.resMode = trtc::TRTCVideoResolutionModeLandscape;
			small.videoFps = 5;
			small.videoBitrate = 120;
			small.minVideoBitrate = 0;
			small.enableAdjustRes = false;
			cloud->enableSmallVideoStream(true, small);
			cloud->callExperimentalAPI(EncoderParamJson(256, 144, 5, 120, 1).c_str());
		} else if (IsHost()) {
			bool armed;
			{
				std::lock_guard<std::mutex> lock(mixMutex);
				// Copied out so that the mutex is free again when ApplyMix runs. A host whose mix
				// is armed has it applied again for the new size.
				armed = mixArmed;
			}
			if (armed)
				ApplyMix();
		}
	}
	// Comes last because the tap's conversion is built from the new width and height.
	InstallVideoTap();
	return true;
}

bool TRtcEngine::SetUserView(const std::string &userId, int64_t window)
{
	if (!cloud)
		return false;
	// A window of 0 ends the view, any other value is the native handle to draw in. Both calls
	// name the small stream, and they have to match for the stop to hit the view that was started.
	if (window)
		cloud->startRemoteView(userId.c_str(), trtc::TRTCVideoStreamTypeSmall, intptr_t(window));
	else
		cloud->stopRemoteView(userId.c_str(), trtc::TRTCVideoStreamTypeSmall);
	return true;
}

void TRtcEngine::SetUserStreamType(const std::string &userId, int64_t streamType)
{
	blog(LOG_INFO, "[TRTCEngine]: set remote stream type,id:%s,type:%d", userId.c_str(),
	     int(streamType));
	// Other values are logged and ignored rather than cast to an enum value that does not exist.
	if (cloud && (streamType == 0 || streamType == 1))
		cloud->setRemoteVideoStreamType(userId.c_str(),
						trtc::TRTCVideoStreamType(streamType));
}

bool TRtcEngine::SetClientRole(int role)
{
	blog(LOG_INFO, "[TRTCEngine]: set client role:%d", role);
	if (cloud && role == 1)
		cloud->switchRole(trtc::TRTCRoleAnchor);
	else if (cloud && role == 2)
		cloud->switchRole(trtc::TRTCRoleAudience);
	// Stored even when there is no SDK instance yet, because Start reads it to choose the entry
	// role. A value other than 1 or 2 is stored too but switches nothing.
	clientRole = role;
	return true;
}

bool TRtcEngine::MuteLocalAudio(bool mute)
{
	blog(LOG_INFO, "[TRTCEngine]: mute local audio,mute:%d", mute);
	if (cloud)
		cloud->muteLocalAudio(mute);
	// Also true without an SDK instance, when nothing was muted.
	return true;
}

bool TRtcEngine::MuteLocalVideo(bool mute)
{
	blog(LOG_INFO, "[TRTCEngine]: mute local video,mute:%d", mute);
	if (cloud)
		cloud->muteLocalVideo(mute);
	return true;
}

void TRtcEngine::MuteAllRemoteVideoStream(bool mute)
{
	blog(LOG_INFO, "[TRTCEngine]: mute all remote video stream:%d", mute);
	if (cloud)
		cloud->muteAllRemoteVideoStreams(mute);
}

void TRtcEngine::OnEntered()
{
	entered = true;
	// OnAudio labels its data with this same fixed rate and sample size, whatever rate and format
	// the settings name; change both places together. Only the speaker layout comes from the
	// settings.
	audio_convert_info conversion = {};
	conversion.samples_per_sec = 48000;
	conversion.format = AUDIO_FORMAT_16BIT;
	conversion.speakers = speaker_layout(speakers);
	audioTap.Install(conversion, OnAudio, this);
	if (IsHost()) {
		StartPush();
		pushState = int(PushState::Starting);
	} else {
		// Without a push to wait for, data capture begins at once, and with it OnVideo and OnAudio
		// start to pass data on. For a host this step is not taken here.
		obs_output_begin_data_capture(output, 0);
	}
}

void TRtcEngine::OnEntryFailed()
{
	OnLeftRoom("the room refused the entry");
}

void TRtcEngine::OnLeftRoom(const char *why, const char *stopReason)
{
	blog(LOG_ERROR, "[TRTCEngine]: out of the room: %s; the output stops", why);
	// An output that was in the room has left it: its remote users are gone.
	if (TakeEntered())
		EventCall(InteractEvent::LocalJoinLeave)
		    .Uid(rtcUid.c_str())
		    .Param(true)
		    .Send(obs_output_get_proc_handler(output));
	if (IsHost())
		EndPush();
	RemoveTaps();
	// Signalled last, when the push has ended and the taps are gone.
	SignalOutputStop(output, OBS_OUTPUT_CONNECT_FAILED, stopReason);
}

void TRtcEngine::OnPublishRefused()
{
	// Once for an entry: after the first refusal the output is out of the room.
	if (!TakeEntered())
		return;
	blog(LOG_ERROR, "[TRTCEngine]: the room refused the publish; the output stops");
	EndPush();
	if (cloud)
		cloud->stopPublishCDNStream();
	RemoveTaps();
	SignalOutputStop(output, OBS_OUTPUT_CONNECT_FAILED, RtcOutput::StopReason::PublishRefused);
	// The SDK is still in the room after a refusal, unlike in OnLeftRoom, so it has to be told to
	// leave.
	ExitRoom();
}

void TRtcEngine::EndPush()
{
	// Stopped first, so a push report arriving meanwhile starts no new worker.
	pushState = int(PushState::Stopped);
	// Runs before mixMutex is taken, so the lock is not held while the worker is being stopped.
	StopAppData();
	std::lock_guard<std::mutex> lock(mixMutex);
	// From here on ResetVideoEncoder no longer applies the mix again.
	mixArmed = false;
}

void TRtcEngine::ExitRoom()
{
	if (cloud)
		cloud->exitRoom();
}

void TRtcEngine::InstallVideoTap()
{
	// A failed install is only logged: ResetVideoEncoder still returns true, and the output goes
	// on without a picture.
	if (!videoTap.Install(CanvasConversion(VIDEO_FORMAT_I420, uint32_t(width), uint32_t(height)),
			      OnVideo, this))
		blog(LOG_ERROR, "[TRTCEngine]: no video tap for %dx%d", width, height);
}

// Several endings can follow one another, such as OnLeftRoom and then Destroy, so Remove has to
// cope with a tap that is already gone.
void TRtcEngine::RemoveTaps()
{
	videoTap.Remove();
	audioTap.Remove();
}

// On the media core's video thread: one frame record on the stack, straight to the SDK.
void TRtcEngine::OnVideo(void *param, const uint8_t *picture, size_t size, uint32_t width,
			 uint32_t height, uint64_t timestampMs)
{
	auto *engine = static_cast<TRtcEngine *>(param);
	if (!engine->cloud || !obs_output_active(engine->output))
		return;
	trtc::TRTCVideoFrame frame;
	frame.videoFormat = trtc::TRTCVideoPixelFormat_I420;
	frame.bufferType = trtc::TRTCVideoBufferType_Buffer;
	frame.data = reinterpret_cast<const char *>(picture);
	frame.textureId = -1;
	// I420 has a full luma plane and two quarter-size chroma planes: 1280x720 takes 1382400 bytes.
	// The even size from ResetVideoEncoder makes the division exact.
	frame.length = width * height * 3 / 2;
	frame.width = width;
	frame.height = height;
	frame.timestamp = timestampMs;
	frame.rotation = 0;
	engine->cloud->sendCustomVideoData(&frame);
}

// On the media core's audio thread.
void TRtcEngine::OnAudio(void *param, const uint8_t *samples, uint32_t frames,
			 uint64_t timestampMs)
{
	auto *engine = static_cast<TRtcEngine *>(param);
	if (!engine->cloud || !obs_output_active(engine->output))
		return;
	trtc::TRTCAudioFrame frame;
	frame.audioFormat = trtc::TRTCAudioFrameFormatPCM;
	frame.data = reinterpret_cast<const char *>(samples);
	// Two bytes for each 16-bit sample: 480 stereo frames, 10 ms at 48 kHz, make 1920 bytes.
	frame.length = uint32_t(engine->channels) * frames * 2;
	frame.sampleRate = 48000;
	frame.channel = uint32_t(engine->channels);
	frame.timestamp = timestampMs;
	engine->cloud->sendCustomAudioData(&frame);
}
