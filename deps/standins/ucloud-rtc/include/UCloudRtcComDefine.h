#pragma once

// Types of our stand-in of the UCloud RTC SDK (library "UCloudRtcMediaEngine"): the subset
// the zephyr-link output calls, under the vendor's call names. Strings handed to the SDK
// or to a listener are valid for the duration of the call only.

#include <cstdint>

#define UCLOUD_RTC_API __attribute__((visibility("default")))

// Results of the synchronous calls: 0 or one of these.
enum UCloudRtcReturn {
	UCLOUD_RTC_RET_OK = 0,
	UCLOUD_RTC_RET_NOT_INITIALIZED = -1,
	UCLOUD_RTC_RET_INVALID_ARGUMENT = -2,
	UCLOUD_RTC_RET_NOT_IN_ROOM = -3,
	UCLOUD_RTC_RET_WRONG_STATE = -4,
	UCLOUD_RTC_RET_DEVICE = -5,
};

// Codes of the asynchronous results the listener receives.
enum UCloudRtcResultCode {
	UCLOUD_RTC_CODE_OK = 0,
	UCLOUD_RTC_CODE_NETWORK = 5001,       // the room cannot be reached or went away
	UCLOUD_RTC_CODE_AUTH = 5002,          // app id or token refused
	UCLOUD_RTC_CODE_ROOM_CLOSED = 5003,   // the room refuses new members
	UCLOUD_RTC_CODE_REPEATED = 5004,      // done already (join, leave, publish, subscribe)
	UCLOUD_RTC_CODE_NOT_IN_ROOM = 5005,   // leave without a room
	UCLOUD_RTC_CODE_REJOINED = 5006,      // join answered by a room that still held us
	UCLOUD_RTC_CODE_NO_PERMISSION = 5007, // the stream role forbids the call
	UCLOUD_RTC_CODE_BAD_REQUEST = 5008,
	UCLOUD_RTC_CODE_PUBLISHED = 5009,     // the stream is published already
	UCLOUD_RTC_CODE_NOT_PUBLISHED = 5010,
	UCLOUD_RTC_CODE_SUBSCRIBE_FAILED = 5011,
	UCLOUD_RTC_CODE_SUBSCRIBED = 5012,    // subscribed already
	UCLOUD_RTC_CODE_NO_STREAM = 5013,
	UCLOUD_RTC_CODE_STREAM_GONE = 5014,
	UCLOUD_RTC_CODE_USER_GONE = 5015,
	UCLOUD_RTC_CODE_PUBLISH_FAILED = 5016,
};

enum UCloudRtcMediaType {
	UCLOUD_RTC_MEDIATYPE_NONE = 0,
	UCLOUD_RTC_MEDIATYPE_VIDEO = 1,  // the camera stream
	UCLOUD_RTC_MEDIATYPE_SCREEN = 2, // the screen stream
};

enum UCloudRtcTrackType {
	UCLOUD_RTC_TRACKTYPE_AUDIO = 1,
	UCLOUD_RTC_TRACKTYPE_VIDEO = 2,
	UCLOUD_RTC_TRACKTYPE_DATA = 3,
};

enum UCloudRtcChannelType {
	UCLOUD_RTC_CHANNEL_TYPE_COMMUNICATION = 0,
	UCLOUD_RTC_CHANNEL_TYPE_BROADCAST = 1,
};

enum UCloudRtcStreamRole {
	UCLOUD_RTC_USER_STREAM_ROLE_PUB = 0,
	UCLOUD_RTC_USER_STREAM_ROLE_SUB = 1,
	UCLOUD_RTC_USER_STREAM_ROLE_BOTH = 2,
};

enum UCloudRtcAudioProfile {
	UCLOUD_RTC_AUDIO_PROFILE_VOICE = 1,
	UCLOUD_RTC_AUDIO_PROFILE_MUSIC = 2,
	UCLOUD_RTC_AUDIO_PROFILE_MONO_48K = 3,
	UCLOUD_RTC_AUDIO_PROFILE_STEREO_48K = 4,
};

enum UCloudRtcVideoProfile {
	UCLOUD_RTC_VIDEO_PROFILE_CUSTOM = -1,
	UCLOUD_RTC_VIDEO_PROFILE_640_360 = 2,
	UCLOUD_RTC_VIDEO_PROFILE_1280_720 = 5,
};

enum UCloudRtcFrameType {
	UCLOUD_RTC_FRAME_TYPE_I420 = 1,
	UCLOUD_RTC_FRAME_TYPE_NV12 = 2,
	UCLOUD_RTC_FRAME_TYPE_RGBA = 3,
};

// CDN relay states reported by onRtmpStreamingStateChanged.
enum UCloudRtcRtmpState {
	UCLOUD_RTC_RTMP_STATE_IDLE = 0,
	UCLOUD_RTC_RTMP_STATE_RUNNING = 1,
	UCLOUD_RTC_RTMP_STATE_FAILURE = 2,
	UCLOUD_RTC_RTMP_STATE_STOPPING = 3,
	UCLOUD_RTC_RTMP_STATE_LOST = 4,
};

enum UCloudRtcQualityReportKind {
	UCLOUD_RTC_QUALITY_DOWN = 0,
	UCLOUD_RTC_QUALITY_UP = 1, // the reporting user's own uplink
};

struct UCloudRtcInitContext {
	bool consoleLog = false;
	const char *logDir = nullptr;
	const char *logName = nullptr;
	int logMaxBytes = 0;
};

struct UCloudRtcAuth {
	const char *appId = nullptr;
	const char *roomId = nullptr;
	const char *userId = nullptr;
	const char *token = nullptr;
};

struct UCloudRtcVideoConfig {
	int width = 0;
	int height = 0;
	int frameRate = 0;
	int bitrateKbps = 0;
};

struct UCloudRtcStreamInfo {
	const char *userId = nullptr;
	int mediaType = UCLOUD_RTC_MEDIATYPE_NONE;
	bool hasVideo = false;
	bool hasAudio = false;
	bool muteVideo = false;
	bool muteAudio = false;
};

struct UCloudRtcVideoCanvas {
	int64_t view = 0; // the native window that shows the stream
	const char *userId = nullptr;
	const char *streamId = nullptr;
	int mediaType = UCLOUD_RTC_MEDIATYPE_NONE;
	int renderMode = 1; // 1 fit, 2 fill
	int renderType = 2; // 1 GDI-like, 2 accelerated
};

struct UCloudRtcMixUser {
	const char *userId = nullptr;
	int mediaType = UCLOUD_RTC_MEDIATYPE_VIDEO;
};

// The CDN relay's mix of the room, in the order the SDK reads it.
struct UCloudRtcTranscodeConfig {
	int mixType = 0;          // 0 audio and video
	int outputType = 0;       // 0 one RTMP stream
	int frameRate = 0;
	int bitrateKbps = 0;
	const char *mainViewUserId = nullptr;
	int mainViewMediaType = UCLOUD_RTC_MEDIATYPE_VIDEO;
	int width = 0;
	int height = 0;
	int videoCodec = 0;       // 6 H.264
	int audioCodec = 0;       // 5 AAC
	int fillMode = 0;         // 4 crop to fill
	int layout = 0;           // 4, 5 or 6: the arrangement of the tiles
	int backgroundColor = 0;
	const UCloudRtcMixUser *users = nullptr;
	int userCount = 0;
	int watermarkType = 0;
	int watermarkPosition = 0;
	int keyUserPolicy = 0;
	int addStreamMode = 0;    // 2 members join the mix by the user list only
	const char *keyUserId = nullptr;
};

struct UCloudRtcVideoFrame {
	const uint8_t *buffer = nullptr; // the whole picture, planes back to back
	int width = 0;
	int height = 0;
	int frameType = UCLOUD_RTC_FRAME_TYPE_I420;
	int64_t timestampMs = 0;
};

struct UCloudRtcAudioFrame {
	const void *buffer = nullptr; // interleaved samples
	int bytesPerSample = 2;
	int sampleRate = 48000;
	int channels = 0;
	int frames = 0;
	int64_t timestampMs = 0;
};

constexpr int UCLOUD_RTC_MAX_DEVICE_TEXT = 1024;

struct UCloudRtcDeviceInfo {
	char deviceName[UCLOUD_RTC_MAX_DEVICE_TEXT] = {};
	char deviceId[UCLOUD_RTC_MAX_DEVICE_TEXT] = {};
};
