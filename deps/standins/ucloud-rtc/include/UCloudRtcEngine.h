#pragma once

// The RTC engine of our UCloud RTC SDK stand-in and the listener it reports to. The engine
// joins a room of the local stand-in service (the room address comes from
// KORVOLIVE_ENDPOINTS, key "RtcRoom"), or answers by itself when there is none. Every
// listener call runs on the SDK's one callback thread.

#include "UCloudRtcComDefine.h"

class UCLOUD_RTC_API UCloudRtcEventListener
{
public:
	virtual ~UCloudRtcEventListener() = default;

	virtual void onServerDisconnect() {}
	virtual void onJoinRoom(int code, const char *msg, const char *uid, const char *roomId) {}
	virtual void onLeaveRoom(int code, const char *msg, const char *uid, const char *roomId) {}
	// The connection went and the SDK is joining again.
	virtual void onRejoining(const char *uid, const char *roomId) {}
	// The SDK is back in the room after onRejoining.
	virtual void onReJoinRoomResult(const char *uid, const char *roomId) {}
	virtual void onLocalPublish(int code, const char *msg, const UCloudRtcStreamInfo &info) {}
	virtual void onLocalUnPublish(int code, const char *msg, const UCloudRtcStreamInfo &info) {}
	virtual void onRemoteUserJoin(const char *uid) {}
	virtual void onRemoteUserLeave(const char *uid, int reason) {}
	virtual void onRemotePublish(const UCloudRtcStreamInfo &info) {}
	virtual void onRemoteUnPublish(const UCloudRtcStreamInfo &info) {}
	virtual void onSubscribeResult(int code, const char *msg, const UCloudRtcStreamInfo &info) {}
	virtual void onUnSubscribeResult(int code, const char *msg, const UCloudRtcStreamInfo &info)
	{
	}
	virtual void onLocalStreamMuteRsp(int code, const char *msg, int trackType, bool mute) {}
	virtual void onRemoteStreamMuteRsp(int code, const char *msg, const char *uid, int trackType,
					   bool mute)
	{
	}
	virtual void onRemoteTrackNotify(const char *uid, int mediaType, int trackType, bool mute) {}
	virtual void onRemoteAudioLevel(const char *uid, int volume) {}
	virtual void onNetworkQuality(const char *uid, int kind, int quality) {}
	virtual void onRtmpStreamingStateChanged(int state, const char *url, int code) {}
	virtual void onRtmpUpdateMixStreamRes(int cmd, int code, const char *msg) {}
	virtual void onLocalAudioLevel(int volume) {}
	virtual void onKickoff(int code) {}
	virtual void onWarning(int code) {}
	virtual void onError(int code) {}

	virtual void onRecordStart(int code, const char *fileName) {}
	virtual void onRecordStop(int code) {}
	virtual void onSendRTCStats(int bitrateKbps, int lostPercent) {}
	virtual void onRemoteRTCStats(const char *uid, int bitrateKbps, int lostPercent) {}
	virtual void onCaptureError(int code, const char *msg) {}
	virtual void onFirstRemoteAudioFrame(const char *uid) {}
	virtual void onFirstRemoteVideoFrame(const char *uid, int width, int height) {}
};

class UCLOUD_RTC_API UCloudRtcEngine
{
public:
	// The one engine of the process, made at the first call; context only counts then.
	static UCloudRtcEngine *sharedInstance(const UCloudRtcInitContext &context);
	// Leaves the room, stops the callback and render threads (waiting for a listener call
	// that runs) and frees the engine. No listener call comes after it returns.
	static void destroy();
	static const char *getSdkVersion();

	virtual int regRtcEventListener(UCloudRtcEventListener *listener) = 0;
	virtual int regDeviceChangeCallback(class UcloudRtcDeviceChanged *callback) = 0;

	// Set-up, before joining.
	virtual int setChannelType(int channelType) = 0;
	virtual int setAutoPublish(bool autoPublish) = 0;
	virtual int setStreamRole(int role) = 0;
	virtual int setTokenSecKey(const char *appKey) = 0;
	virtual int setAudioOnlyMode(bool audioOnly) = 0;
	// Video of the given track comes from pushExtendVideoFrame instead of a camera.
	virtual int enableExtendVideoSource(int trackIndex, bool enable) = 0;
	// Audio comes from pushExtendAudioFrame instead of a microphone.
	virtual int enableExtendAudioSource(bool enable) = 0;
	virtual int setAutoSubscribe(bool autoSubscribe) = 0;
	virtual int enableLocalPreview(bool enable) = 0;

	// Once joined.
	virtual int enableVolumeIndication(bool enable) = 0;
	virtual int setAudioProfile(int profile) = 0;
	virtual int configRemoteVideoRender(int mediaType, bool mirror) = 0;
	virtual int configRemoteAudioPlay(int mediaType, bool mute) = 0;
	virtual int enableNetworkQualityReport(bool enable) = 0;

	virtual int setVideoProfile(int profile, const UCloudRtcVideoConfig &config) = 0;
	virtual int joinChannel(const UCloudRtcAuth &auth) = 0;
	virtual int leaveChannel() = 0;

	virtual int publish(int mediaType, bool hasVideo, bool hasAudio) = 0;
	virtual int unPublish(int mediaType) = 0;
	virtual int muteLocalMic(bool mute, int mediaType) = 0;
	virtual int muteLocalVideo(bool mute, int mediaType) = 0;

	virtual int subscribe(const UCloudRtcStreamInfo &info) = 0;
	virtual int startRemoteView(const UCloudRtcVideoCanvas &canvas) = 0;
	virtual int stopRemoteView(const UCloudRtcVideoCanvas &canvas) = 0;

	// From any thread, at the media's own pace; no allocation after the first frame.
	virtual int pushExtendVideoFrame(const UCloudRtcVideoFrame &frame) = 0;
	virtual int pushExtendAudioFrame(const UCloudRtcAudioFrame &frame) = 0;

	virtual int addPublishStreamUrl(const char *url, const UCloudRtcTranscodeConfig *config) = 0;
	virtual int removePublishStreamUrl(const char *url) = 0;
	virtual int updateTranscodeConfig(const char *url, const UCloudRtcTranscodeConfig *config) = 0;

protected:
	virtual ~UCloudRtcEngine() = default;
};
