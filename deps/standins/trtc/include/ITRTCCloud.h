#pragma once

// Our stand-in of the Tencent TRTC SDK (library "liteav"): the subset the quill-link output
// calls. Strings handed to the SDK or to a callback are valid for the duration of the call
// only. Every callback runs on the SDK's one callback thread.

#include <cstdint>

#define TRTC_API __attribute__((visibility("default")))

namespace trtc
{

enum TRTCAppScene { TRTCAppSceneVideoCall = 0, TRTCAppSceneLIVE = 1 };
enum TRTCRoleType { TRTCRoleAnchor = 20, TRTCRoleAudience = 21 };
enum TRTCVideoStreamType { TRTCVideoStreamTypeBig = 0, TRTCVideoStreamTypeSmall = 1 };
enum TRTCVideoPixelFormat { TRTCVideoPixelFormat_Unknown = 0, TRTCVideoPixelFormat_I420 = 1 };
enum TRTCVideoBufferType { TRTCVideoBufferType_Unknown = 0, TRTCVideoBufferType_Buffer = 1 };
enum TRTCAudioFrameFormat { TRTCAudioFrameFormatNone = 0, TRTCAudioFrameFormatPCM = 1 };
enum TRTCVideoResolution { TRTCVideoResolution_256_144 = 102 };
enum TRTCVideoResolutionMode { TRTCVideoResolutionModeLandscape = 0 };
enum TRTCAudioQuality { TRTCAudioQualitySpeech = 1, TRTCAudioQualityDefault = 2, TRTCAudioQualityMusic = 3 };
enum TRTCTranscodingConfigMode { TRTC_TranscodingConfigMode_Unknown = 0, TRTC_TranscodingConfigMode_Manual = 1 };
enum TRTCLogLevel { TRTCLogLevelVerbose = 0, TRTCLogLevelDebug = 1, TRTCLogLevelInfo = 2 };
enum TXMediaDeviceType { TXMediaDeviceTypeMic = 0, TXMediaDeviceTypeSpeaker = 1, TXMediaDeviceTypeCamera = 2 };

// Result codes of onEnterRoom (negative), onError and the CDN callbacks.
enum TXLiteAVError {
	ERR_NULL = 0,
	ERR_ROOM_ENTER_FAIL = -3301,
	ERR_ENTER_ROOM_PARAM_NULL = -3316,
	ERR_SDK_APPID_INVALID = -3317,
	ERR_ROOM_ID_INVALID = -3318,
	ERR_USER_ID_INVALID = -3319,
	ERR_USER_SIG_INVALID = -3320,
	ERR_ROOM_REQUEST_ENTER_ROOM_TIMEOUT = -3308,
	ERR_PUBLISH_CDN_STREAM_REQUEST_TIME_OUT = -3321,
	ERR_CLOUD_MIX_TRANSCODING_REQUEST_TIME_OUT = -3322,
	ERR_PUBLISH_CDN_STREAM_SERVER_FAILED = -3323,
	// onError: the room does not let the user publish (its upstream was refused).
	ERR_SERVER_INFO_PRIVILEGE_FLAG_ERROR = -100006,
	ERR_SERVER_INFO_SERVICE_SUSPENDED = -100013,
};

struct TRTCParams {
	uint32_t sdkAppId = 0;
	const char *userId = nullptr;
	const char *userSig = nullptr;
	uint32_t roomId = 0;
	const char *strRoomId = nullptr;
	TRTCRoleType role = TRTCRoleAnchor;
	const char *streamId = nullptr;
	const char *userDefineRecordId = nullptr;
	const char *privateMapKey = nullptr;
	const char *businessInfo = nullptr;
};

struct TRTCVideoEncParam {
	TRTCVideoResolution videoResolution = TRTCVideoResolution_256_144;
	TRTCVideoResolutionMode resMode = TRTCVideoResolutionModeLandscape;
	uint32_t videoFps = 15;
	uint32_t videoBitrate = 0;
	uint32_t minVideoBitrate = 0;
	bool enableAdjustRes = false;
};

struct TRTCNetworkQosParam {
	int preference = 0;
	int controlMode = 0;
};

struct TRTCVideoFrame {
	TRTCVideoPixelFormat videoFormat = TRTCVideoPixelFormat_Unknown;
	TRTCVideoBufferType bufferType = TRTCVideoBufferType_Unknown;
	const char *data = nullptr;
	int textureId = -1;
	uint32_t length = 0;
	uint32_t width = 0;
	uint32_t height = 0;
	uint64_t timestamp = 0; // ms
	int rotation = 0;
};

struct TRTCAudioFrame {
	TRTCAudioFrameFormat audioFormat = TRTCAudioFrameFormatNone;
	const char *data = nullptr;
	uint32_t length = 0; // bytes
	uint32_t sampleRate = 48000;
	uint32_t channel = 1;
	uint64_t timestamp = 0; // ms
};

struct TRTCPublishCDNParam {
	uint32_t appId = 0;
	uint32_t bizId = 0;
	const char *url = nullptr;
};

struct TRTCMixUser {
	const char *userId = nullptr;
	const char *roomId = nullptr;
	struct Rect {
		int left = 0, top = 0, right = 0, bottom = 0;
	} rect;
	int zOrder = 0;
	bool pureAudio = false;
	TRTCVideoStreamType streamType = TRTCVideoStreamTypeBig;
};

struct TRTCTranscodingConfig {
	TRTCTranscodingConfigMode mode = TRTC_TranscodingConfigMode_Unknown;
	uint32_t appId = 0;
	uint32_t bizId = 0;
	uint32_t videoWidth = 0;
	uint32_t videoHeight = 0;
	uint32_t videoBitrate = 0;
	uint32_t videoFramerate = 15;
	uint32_t videoGOP = 2;
	uint32_t backgroundColor = 0;
	const char *backgroundImage = nullptr;
	uint32_t audioSampleRate = 48000;
	uint32_t audioBitrate = 64;
	uint32_t audioChannels = 1;
	TRTCMixUser *mixUsersArray = nullptr;
	uint32_t mixUsersArraySize = 0;
	const char *streamId = nullptr;
};

struct TRTCQualityInfo {
	const char *userId = nullptr; // null or empty: the local user
	int quality = 0;              // 0 unknown, 1 excellent ... 6 down
};

struct TRTCVolumeInfo {
	const char *userId = nullptr; // null or empty: the local user
	uint32_t volume = 0;          // 0..100
};

// A list of devices the SDK hands out; release() frees it.
class ITXDeviceCollection
{
public:
	virtual uint32_t getCount() = 0;
	virtual const char *getDeviceName(uint32_t index) = 0;
	virtual const char *getDevicePID(uint32_t index) = 0;
	virtual void release() = 0;

protected:
	virtual ~ITXDeviceCollection() = default;
};

class ITXDeviceManager
{
public:
	// Null without devices of the type.
	virtual ITXDeviceCollection *getDevicesList(TXMediaDeviceType type) = 0;
	virtual int setCurrentDevice(TXMediaDeviceType type, const char *deviceId) = 0;
	virtual uint32_t getCurrentDeviceVolume(TXMediaDeviceType type) = 0;
	virtual int setCurrentDeviceVolume(TXMediaDeviceType type, uint32_t volume) = 0;
	virtual bool getCurrentDeviceMute(TXMediaDeviceType type) = 0;
	virtual int setCurrentDeviceMute(TXMediaDeviceType type, bool mute) = 0;

protected:
	virtual ~ITXDeviceManager() = default;
};

class ITRTCCloudCallback
{
public:
	virtual ~ITRTCCloudCallback() = default;
	virtual void onError(TXLiteAVError errCode, const char *errMsg, void *extraInfo) {}
	virtual void onWarning(int warningCode, const char *warningMsg, void *extraInfo) {}
	// result > 0: milliseconds the entry took; < 0: an error code.
	virtual void onEnterRoom(int result) {}
	virtual void onExitRoom(int reason) {}
	virtual void onSwitchRole(TXLiteAVError errCode, const char *errMsg) {}
	virtual void onRemoteUserEnterRoom(const char *userId) {}
	virtual void onRemoteUserLeaveRoom(const char *userId, int reason) {}
	virtual void onUserVideoAvailable(const char *userId, bool available) {}
	virtual void onUserSubStreamAvailable(const char *userId, bool available) {}
	virtual void onUserAudioAvailable(const char *userId, bool available) {}
	virtual void onNetworkQuality(TRTCQualityInfo localQuality, TRTCQualityInfo *remoteQuality,
				      uint32_t remoteQualityCount)
	{
	}
	virtual void onConnectionLost() {}
	virtual void onTryToReconnect() {}
	virtual void onConnectionRecovery() {}
	virtual void onUserVoiceVolume(TRTCVolumeInfo *userVolumes, uint32_t userVolumesCount,
				       uint32_t totalVolume)
	{
	}
	virtual void onDeviceChange(const char *deviceId, int type, int state) {}
	virtual void onStartPublishCDNStream(int err, const char *errMsg) {}
	virtual void onStopPublishCDNStream(int err, const char *errMsg) {}
	virtual void onSetMixTranscodingConfig(int err, const char *errMsg) {}
};

class ITRTCCloud
{
public:
	virtual void addCallback(ITRTCCloudCallback *callback) = 0;
	virtual void removeCallback(ITRTCCloudCallback *callback) = 0;
	virtual const char *getSDKVersion() = 0;
	virtual void setLogDirPath(const char *path) = 0;
	virtual void setLogLevel(TRTCLogLevel level) = 0;
	virtual ITXDeviceManager *getDeviceManager() = 0;

	// Remote streams are received without asking (audio, video).
	virtual void setDefaultStreamRecvMode(bool autoRecvAudio, bool autoRecvVideo) = 0;
	// Voice volume reports every intervalMs (0 stops them).
	virtual void enableAudioVolumeEvaluation(uint32_t intervalMs) = 0;
	virtual void setAudioQuality(TRTCAudioQuality quality) = 0;
	virtual void setNetworkQosParam(const TRTCNetworkQosParam &param) = 0;
	virtual void enableCustomVideoCapture(bool enable) = 0;
	virtual void enableCustomAudioCapture(bool enable) = 0;
	virtual int enableSmallVideoStream(bool enable, const TRTCVideoEncParam &smallVideoEncParam) = 0;
	// A JSON text; "setVideoEncodeParamEx" sets the big or small stream's encoder.
	virtual void callExperimentalAPI(const char *jsonStr) = 0;

	virtual void enterRoom(const TRTCParams &params, TRTCAppScene scene) = 0;
	virtual void exitRoom() = 0;
	virtual void switchRole(TRTCRoleType role) = 0;

	// From any thread, at the media's own pace; no allocation after the first frame.
	virtual void sendCustomVideoData(TRTCVideoFrame *frame) = 0;
	virtual void sendCustomAudioData(TRTCAudioFrame *frame) = 0;

	virtual void startRemoteView(const char *userId, TRTCVideoStreamType streamType,
				     intptr_t view) = 0;
	virtual void stopRemoteView(const char *userId, TRTCVideoStreamType streamType) = 0;
	virtual int setRemoteVideoStreamType(const char *userId, TRTCVideoStreamType type) = 0;
	virtual void muteLocalAudio(bool mute) = 0;
	virtual void muteLocalVideo(bool mute) = 0;
	virtual void muteAllRemoteAudio(bool mute) = 0;
	// Stops (or resumes) receiving every remote user's video; their tiles show them muted.
	virtual void muteAllRemoteVideoStreams(bool mute) = 0;

	virtual void startPublishCDNStream(const TRTCPublishCDNParam &param) = 0;
	virtual void stopPublishCDNStream() = 0;
	virtual void setMixTranscodingConfig(TRTCTranscodingConfig *config) = 0;
	// Embeds a message in the published video; false when it cannot be sent now.
	virtual bool sendSEIMsg(const uint8_t *data, uint32_t dataSize, int32_t repeatCount) = 0;

protected:
	virtual ~ITRTCCloud() = default;
};

} // namespace trtc

// The one cloud of the process, made at the first call.
extern "C" TRTC_API trtc::ITRTCCloud *getTRTCShareInstance();
// Leaves the room, stops the callback and render threads (waiting for a callback that runs)
// and frees the cloud. No callback comes after it returns.
extern "C" TRTC_API void destroyTRTCShareInstance();
