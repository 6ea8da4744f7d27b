#pragma once

#include <UCloudRtcEngine.h>
#include <UCloudRtcMediaDevice.h>

#include <callback/proc.h>

#include <map>
#include <string>

struct obs_output;
class URTCEngine;

// The UCloud RTC SDK's listener for zephyr-link: SDK results and room news turned into the
// engine's state changes and "InteractEngineCallback" events. Every handler runs on the
// SDK's callback thread; the engine destroys the SDK (joining that thread) before it
// deletes the listener.
class URTCEngineEvent : public UCloudRtcEventListener, public UcloudRtcDeviceChanged
{
public:
	URTCEngineEvent(URTCEngine *engine, obs_output *output);

	void onServerDisconnect() override;
	void onJoinRoom(int code, const char *msg, const char *uid, const char *roomId) override;
	void onLeaveRoom(int code, const char *msg, const char *uid, const char *roomId) override;
	void onRejoining(const char *uid, const char *roomId) override;
	void onReJoinRoomResult(const char *uid, const char *roomId) override;
	void onLocalPublish(int code, const char *msg, const UCloudRtcStreamInfo &info) override;
	void onLocalUnPublish(int code, const char *msg, const UCloudRtcStreamInfo &info) override;
	void onRemoteUserJoin(const char *uid) override;
	void onRemoteUserLeave(const char *uid, int reason) override;
	void onRemotePublish(const UCloudRtcStreamInfo &info) override;
	void onRemoteUnPublish(const UCloudRtcStreamInfo &info) override;
	void onSubscribeResult(int code, const char *msg, const UCloudRtcStreamInfo &info) override;
	void onUnSubscribeResult(int code, const char *msg, const UCloudRtcStreamInfo &info) override;
	void onLocalStreamMuteRsp(int code, const char *msg, int trackType, bool mute) override;
	void onRemoteStreamMuteRsp(int code, const char *msg, const char *uid, int trackType,
				   bool mute) override;
	void onRemoteTrackNotify(const char *uid, int mediaType, int trackType, bool mute) override;
	void onRemoteAudioLevel(const char *uid, int volume) override;
	void onNetworkQuality(const char *uid, int kind, int quality) override;
	void onRtmpStreamingStateChanged(int state, const char *url, int code) override;
	void onRtmpUpdateMixStreamRes(int cmd, int code, const char *msg) override;
	void onLocalAudioLevel(int volume) override;
	void onKickoff(int code) override;
	void onWarning(int code) override;
	void onError(int code) override;

private:
	struct MuteState {
		bool videoMuted = false;
		bool audioMuted = false;
	};

	void UserJoinLeave(const std::string &uid, bool left);
	void MoveViewAfterStreamChange(const std::string &uid);

	URTCEngine *engine;
	obs_output *output;
	proc_handler_t *handler;
	// Filled from the remote track notifications; touched on the callback thread only.
	std::map<std::string, MuteState> RemoteMuteStates;
};

// The quality bucket of an SDK network quality value: 0 -> 4, 1-2 -> 1, 3-4 -> 2, 5 -> 3,
// anything else 0.
int64_t QualityBucket(int quality);
// Volume 0..100 as a level 0..9.
int64_t VolumeLevel(int volume);
