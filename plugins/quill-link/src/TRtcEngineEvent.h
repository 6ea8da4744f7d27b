#pragma once

#include <ITRTCCloud.h>

#include <callback/proc.h>

struct obs_output;
class TRtcEngine;

// The TRTC SDK's callback for quill-link: room news turned into the engine's state changes
// and "InteractEngineCallback" events. Every method runs on the SDK's callback thread; the
// engine destroys the SDK (joining that thread) before it deletes the listener.
class TRtcEngineEvent : public trtc::ITRTCCloudCallback
{
public:
	TRtcEngineEvent(TRtcEngine *engine, obs_output *output);

	void onError(trtc::TXLiteAVError errCode, const char *errMsg, void *extraInfo) override;
	void onWarning(int warningCode, const char *warningMsg, void *extraInfo) override;
	void onEnterRoom(int result) override;
	void onExitRoom(int reason) override;
	void onSwitchRole(trtc::TXLiteAVError errCode, const char *errMsg) override;
	void onRemoteUserEnterRoom(const char *userId) override;
	void onRemoteUserLeaveRoom(const char *userId, int reason) override;
	void onUserVideoAvailable(const char *userId, bool available) override;
	void onUserSubStreamAvailable(const char *userId, bool available) override;
	void onUserAudioAvailable(const char *userId, bool available) override;
	void onNetworkQuality(trtc::TRTCQualityInfo localQuality, trtc::TRTCQualityInfo *remoteQuality,
			      uint32_t remoteQualityCount) override;
	void onConnectionLost() override;
	void onConnectionRecovery() override;
	void onUserVoiceVolume(trtc::TRTCVolumeInfo *userVolumes, uint32_t userVolumesCount,
			       uint32_t totalVolume) override;
	void onDeviceChange(const char *deviceId, int type, int state) override;
	void onStartPublishCDNStream(int err, const char *errMsg) override;
	void onStopPublishCDNStream(int err, const char *errMsg) override;
	void onSetMixTranscodingConfig(int err, const char *errMsg) override;

private:
	TRtcEngine *engine;
	obs_output *output;
	proc_handler_t *handler;
};
