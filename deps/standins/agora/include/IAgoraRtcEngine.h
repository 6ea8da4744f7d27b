#pragma once

// Our stand-in of the Agora RTC SDK (library "agora_rtc_sdk"): the subset the brisk-link
// output calls. Strings handed to the SDK or to a handler are valid for the duration of
// the call only. Every handler call runs on the SDK's one callback thread.

#include <cstddef>
#include <cstdint>

#define AGORA_API __attribute__((visibility("default")))

namespace agora
{
namespace rtc
{

typedef unsigned int uid_t;
typedef void *view_t;

enum ERROR_CODE_TYPE {
	ERR_OK = 0,
	ERR_FAILED = 1,
	ERR_INVALID_ARGUMENT = 2,
	ERR_NOT_READY = 3,
	ERR_NOT_SUPPORTED = 4,
	ERR_REFUSED = 5,
	ERR_NOT_INITIALIZED = 7,
	ERR_JOIN_CHANNEL_REJECTED = 17,
	ERR_LEAVE_CHANNEL_REJECTED = 18,
	ERR_INVALID_APP_ID = 101,
	ERR_INVALID_CHANNEL_NAME = 102,
	ERR_TOKEN_EXPIRED = 109,
	ERR_INVALID_TOKEN = 110,
	ERR_CONNECTION_INTERRUPTED = 111,
	ERR_CONNECTION_LOST = 112,
	ERR_PUBLISH_STREAM_INTERNAL_SERVER_ERROR = 154,
	ERR_ADM_GENERAL_ERROR = 1005,
	ERR_VDM_CAMERA_NOT_AUTHORIZED = 1325, // reported often, meaning little
};

enum CHANNEL_PROFILE_TYPE { CHANNEL_PROFILE_COMMUNICATION = 0, CHANNEL_PROFILE_LIVE_BROADCASTING = 1 };
enum CLIENT_ROLE_TYPE { CLIENT_ROLE_BROADCASTER = 1, CLIENT_ROLE_AUDIENCE = 2 };
enum REMOTE_VIDEO_STREAM_TYPE { REMOTE_VIDEO_STREAM_HIGH = 0, REMOTE_VIDEO_STREAM_LOW = 1 };
enum RENDER_MODE_TYPE { RENDER_MODE_HIDDEN = 1, RENDER_MODE_FIT = 2 };
enum RTMP_STREAM_PUBLISH_STATE {
	RTMP_STREAM_PUBLISH_STATE_IDLE = 0,
	RTMP_STREAM_PUBLISH_STATE_CONNECTING = 1,
	RTMP_STREAM_PUBLISH_STATE_RUNNING = 2,
	RTMP_STREAM_PUBLISH_STATE_RECOVERING = 3,
	RTMP_STREAM_PUBLISH_STATE_FAILURE = 4,
};
// Where the local user's audio or video stands in the channel.
enum STREAM_PUBLISH_STATE {
	PUB_STATE_IDLE = 0,
	PUB_STATE_NO_PUBLISHED = 1, // not published: refused, or the user stopped it
	PUB_STATE_PUBLISHING = 2,
	PUB_STATE_PUBLISHED = 3,
};
enum RTMP_STREAM_PUBLISH_ERROR { RTMP_STREAM_PUBLISH_ERROR_OK = 0, RTMP_STREAM_PUBLISH_ERROR_NET_DOWN = 3 };
enum INTERFACE_ID_TYPE {
	AGORA_IID_AUDIO_DEVICE_MANAGER = 1,
	AGORA_IID_RTC_ENGINE_PARAMETER = 3,
	AGORA_IID_MEDIA_ENGINE = 4,
};

struct RtcStats {
	unsigned int duration = 0; // seconds
	unsigned int userCount = 0;
};

struct AudioVolumeInfo {
	uid_t uid = 0;        // 0: the local user
	unsigned int volume = 0; // 0..255
};

struct VideoCanvas {
	view_t view = nullptr;
	int renderMode = RENDER_MODE_FIT;
	uid_t uid = 0;
};

struct VideoDimensions {
	int width = 640;
	int height = 360;
};

struct VideoEncoderConfiguration {
	VideoDimensions dimensions;
	int frameRate = 15;
	int minFrameRate = -1;
	int bitrate = 0;
	int minBitrate = -1;
	int orientationMode = 0;
};

struct RtcImage {
	const char *url = nullptr;
	int x = 0, y = 0, width = 0, height = 0;
};

struct TranscodingUser {
	uid_t uid = 0;
	int x = 0, y = 0, width = 0, height = 0;
	int zOrder = 0;
	double alpha = 1.0;
	int audioChannel = 0;
};

// The CDN mix; its defaults are the SDK's own.
struct LiveTranscoding {
	int width = 360;
	int height = 640;
	int videoBitrate = 400;
	int videoFramerate = 15;
	bool lowLatency = false;
	int videoGop = 30;
	int videoCodecProfile = 100;
	unsigned int backgroundColor = 0;
	unsigned int userCount = 0;
	TranscodingUser *transcodingUsers = nullptr;
	const char *transcodingExtraInfo = nullptr;
	const char *metadata = nullptr;
	RtcImage *watermark = nullptr;
	RtcImage *backgroundImage = nullptr;
	int audioSampleRate = 48000;
	int audioBitrate = 48;
	int audioChannels = 1;
};

struct RtcEngineContext {
	class IRtcEngineEventHandler *eventHandler = nullptr;
	const char *appId = nullptr;
};

struct Metadata {
	unsigned int uid = 0;
	unsigned int size = 0;
	unsigned char *buffer = nullptr;
	long long timeStampMs = 0;
};

class IMetadataObserver
{
public:
	enum METADATA_TYPE { UNKNOWN_METADATA = -1, VIDEO_METADATA = 0 };
	virtual ~IMetadataObserver() = default;
	virtual int getMaxMetadataSize() = 0;
	// The SDK asks before each video frame it sends; true when metadata was written.
	virtual bool onReadyToSendMetadata(Metadata &metadata) = 0;
	virtual void onMetadataReceived(const Metadata &metadata) = 0;
};

class IRtcEngineEventHandler
{
public:
	virtual ~IRtcEngineEventHandler() = default;
	virtual void onWarning(int warn, const char *msg) {}
	virtual void onError(int err, const char *msg) {}
	virtual void onJoinChannelSuccess(const char *channel, uid_t uid, int elapsed) {}
	virtual void onRejoinChannelSuccess(const char *channel, uid_t uid, int elapsed) {}
	virtual void onLeaveChannel(const RtcStats &stats) {}
	virtual void onClientRoleChanged(CLIENT_ROLE_TYPE oldRole, CLIENT_ROLE_TYPE newRole) {}
	virtual void onUserJoined(uid_t uid, int elapsed) {}
	virtual void onUserOffline(uid_t uid, int reason) {}
	virtual void onLastmileQuality(int quality) {}
	virtual void onConnectionInterrupted() {}
	virtual void onConnectionLost() {}
	// The server put this user out of the channel (removed by the room).
	virtual void onConnectionBanned() {}
	virtual void onRequestToken() {}
	virtual void onNetworkQuality(uid_t uid, int txQuality, int rxQuality) {}
	virtual void onAudioVolumeIndication(const AudioVolumeInfo *speakers, unsigned int speakerNumber,
					     int totalVolume)
	{
	}
	virtual void onActiveSpeaker(uid_t uid) {}
	virtual void onUserMuteAudio(uid_t uid, bool muted) {}
	virtual void onUserMuteVideo(uid_t uid, bool muted) {}
	virtual void onAudioDeviceStateChanged(const char *deviceId, int deviceType, int deviceState) {}
	virtual void onRtmpStreamingStateChanged(const char *url, RTMP_STREAM_PUBLISH_STATE state,
						 RTMP_STREAM_PUBLISH_ERROR errCode)
	{
	}
	virtual void onTranscodingUpdated() {}
	// The local audio or video went from one publish state to another.
	virtual void onAudioPublishStateChanged(const char *channel, STREAM_PUBLISH_STATE oldState,
						STREAM_PUBLISH_STATE newState,
						int elapseSinceLastState)
	{
	}
	virtual void onVideoPublishStateChanged(const char *channel, STREAM_PUBLISH_STATE oldState,
						STREAM_PUBLISH_STATE newState,
						int elapseSinceLastState)
	{
	}
};

class IAudioDeviceCollection
{
public:
	virtual int getCount() = 0;
	// name and id: buffers of 512 bytes.
	virtual int getDevice(int index, char *deviceName, char *deviceId) = 0;
	virtual void release() = 0;

protected:
	virtual ~IAudioDeviceCollection() = default;
};

class IAudioDeviceManager
{
public:
	virtual IAudioDeviceCollection *enumeratePlaybackDevices() = 0;
	virtual int setPlaybackDevice(const char *deviceId) = 0;
	// deviceId: a buffer of 512 bytes.
	virtual int getPlaybackDevice(char *deviceId) = 0;
	virtual int setPlaybackDeviceVolume(int volume) = 0; // 0..255
	virtual int getPlaybackDeviceVolume(int *volume) = 0;
	virtual int setPlaybackDeviceMute(bool mute) = 0;
	virtual int getPlaybackDeviceMute(bool *mute) = 0;
	virtual void release() = 0;

protected:
	virtual ~IAudioDeviceManager() = default;
};

class IRtcEngineParameter
{
public:
	virtual int setParameters(const char *parameters) = 0;
	virtual void release() = 0;

protected:
	virtual ~IRtcEngineParameter() = default;
};

class IRtcEngine
{
public:
	virtual int initialize(const RtcEngineContext &context) = 0;
	// Leaves, stops the callback thread (waiting for a call that runs) and frees the
	// engine; sync false lets the SDK finish in the background.
	virtual void release(bool sync = false) = 0;
	virtual int queryInterface(INTERFACE_ID_TYPE iid, void **inter) = 0;

	virtual int setChannelProfile(CHANNEL_PROFILE_TYPE profile) = 0;
	virtual int setClientRole(CLIENT_ROLE_TYPE role) = 0;
	virtual bool registerMediaMetadataObserver(IMetadataObserver *observer,
						   IMetadataObserver::METADATA_TYPE type) = 0;
	virtual int enableVideo() = 0;
	virtual int enableAudio() = 0;
	virtual int enableDualStreamMode(bool enabled) = 0;
	virtual int enableWebSdkInteroperability(bool enabled) = 0;
	// Volume reports every interval ms, smoothed over smooth.
	virtual int enableAudioVolumeIndication(int interval, int smooth) = 0;
	virtual int setRemoteDefaultVideoStreamType(REMOTE_VIDEO_STREAM_TYPE type) = 0;
	virtual int setLocalPublishFallbackOption(int option) = 0;
	virtual int setAudioProfile(int profile, int scenario) = 0;
	virtual int setExternalAudioSource(bool enabled, int sampleRate, int channels) = 0;
	virtual int setVideoEncoderConfiguration(const VideoEncoderConfiguration &config) = 0;
	virtual int setLogFile(const char *filePath) = 0;

	virtual int joinChannel(const char *token, const char *channelId, const char *info, uid_t uid) = 0;
	virtual int leaveChannel() = 0;

	virtual int setupRemoteVideo(const VideoCanvas &canvas) = 0;
	virtual int muteRemoteVideoStream(uid_t uid, bool mute) = 0;
	virtual int setRemoteVideoStreamType(uid_t uid, REMOTE_VIDEO_STREAM_TYPE type) = 0;
	virtual int muteLocalAudioStream(bool mute) = 0;
	virtual int muteLocalVideoStream(bool mute) = 0;
	virtual int muteAllRemoteVideoStreams(bool mute) = 0;

	virtual int setLiveTranscoding(const LiveTranscoding &transcoding) = 0;
	virtual int addPublishStreamUrl(const char *url, bool transcodingEnabled) = 0;
	virtual int removePublishStreamUrl(const char *url) = 0;

protected:
	virtual ~IRtcEngine() = default;
};

} // namespace rtc

namespace media
{

struct ExternalVideoFrame {
	enum VIDEO_BUFFER_TYPE { VIDEO_BUFFER_RAW_DATA = 1 };
	// 1 I420, 2 BGRA, 8 NV12.
	enum VIDEO_PIXEL_FORMAT { VIDEO_PIXEL_UNKNOWN = 0, VIDEO_PIXEL_I420 = 1, VIDEO_PIXEL_BGRA = 2, VIDEO_PIXEL_NV12 = 8 };
	VIDEO_BUFFER_TYPE type = VIDEO_BUFFER_RAW_DATA;
	VIDEO_PIXEL_FORMAT format = VIDEO_PIXEL_UNKNOWN;
	const void *buffer = nullptr; // planes back to back
	int stride = 0;               // pixels
	int height = 0;
	int cropLeft = 0, cropTop = 0, cropRight = 0, cropBottom = 0;
	int rotation = 0;
	long long timestamp = 0; // ms
};

struct AudioFrame {
	enum AUDIO_FRAME_TYPE { FRAME_TYPE_PCM16 = 0 };
	AUDIO_FRAME_TYPE type = FRAME_TYPE_PCM16;
	int samples = 0; // per channel
	int bytesPerSample = 2;
	int channels = 1;
	int samplesPerSec = 48000;
	const void *buffer = nullptr;
	long long renderTimeMs = 0;
};

class IMediaEngine
{
public:
	virtual int setExternalVideoSource(bool enable, bool useTexture) = 0;
	// From any thread, at the media's own pace; no allocation after the first frame.
	virtual int pushVideoFrame(ExternalVideoFrame *frame) = 0;
	virtual int pushAudioFrame(AudioFrame *frame) = 0;
	virtual void release() = 0;

protected:
	virtual ~IMediaEngine() = default;
};

} // namespace media
} // namespace agora

// The engine factory: a new engine each call (one at a time in this stand-in).
extern "C" AGORA_API agora::rtc::IRtcEngine *createAgoraRtcEngine();
