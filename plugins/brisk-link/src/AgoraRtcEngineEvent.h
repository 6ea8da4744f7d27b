/*
 * Receives the Agora SDK's callbacks and passes them on along up to three paths: a log line, a
 * call that changes the engine's state, and an event sent through the output's proc handler.
 * Joins, leaves, bans and refused publishes reach the engine; news of remote users goes out as
 * events alone. The CDN push callback uses all three, and also reads the engine's push state and
 * begins the output's data capture. The object keeps no state beyond the pointers set at
 * construction.
 */
#pragma once

#include <IAgoraRtcEngine.h>

#include <callback/proc.h>

// The class holds only pointers to these two, so forward declarations are enough here.
struct obs_output;
class AgoraRtcEngine;

// The Agora SDK's event handler for brisk-link: room news turned into the engine's state
// changes and "InteractEngineCallback" events. Every method runs on the SDK's callback
// thread; the engine releases the SDK (joining that thread) before it deletes the handler.
class AgoraRtcEngineEvent : public agora::rtc::IRtcEngineEventHandler
{
public:
	AgoraRtcEngineEvent(AgoraRtcEngine *engine, obs_output *output);

	void onWarning(int warn, const char *msg) override;
	void onError(int err, const char *msg) override;
	void onJoinChannelSuccess(const char *channel, agora::rtc::uid_t uid, int elapsed) override;
	void onRejoinChannelSuccess(const char *channel, agora::rtc::uid_t uid, int elapsed) override;
	void onLeaveChannel(const agora::rtc::RtcStats &stats) override;
	void onClientRoleChanged(agora::rtc::CLIENT_ROLE_TYPE oldRole,
				 agora::rtc::CLIENT_ROLE_TYPE newRole) override;
	void onUserJoined(agora::rtc::uid_t uid, int elapsed) override;
	void onUserOffline(agora::rtc::uid_t uid, int reason) override;
	void onLastmileQuality(int quality) override;
	void onConnectionInterrupted() override;
	void onConnectionLost() override;
	void onConnectionBanned() override;
	void onRequestToken() override;
	void onNetworkQuality(agora::rtc::uid_t uid, int txQuality, int rxQuality) override;
	void onAudioVolumeIndication(const agora::rtc::AudioVolumeInfo *speakers,
				     unsigned int speakerNumber, int totalVolume) override;
	void onActiveSpeaker(agora::rtc::uid_t uid) override;
	void onUserMuteAudio(agora::rtc::uid_t uid, bool muted) override;
	void onUserMuteVideo(agora::rtc::uid_t uid, bool muted) override;
	void onAudioDeviceStateChanged(const char *deviceId, int deviceType, int deviceState) override;
	void onRtmpStreamingStateChanged(const char *url, agora::rtc::RTMP_STREAM_PUBLISH_STATE state,
					 agora::rtc::RTMP_STREAM_PUBLISH_ERROR errCode) override;
	void onTranscodingUpdated() override;
	void onAudioPublishStateChanged(const char *channel,
					agora::rtc::STREAM_PUBLISH_STATE oldState,
					agora::rtc::STREAM_PUBLISH_STATE newState,
					int elapseSinceLastState) override;
	void onVideoPublishStateChanged(const char *channel,
					agora::rtc::STREAM_PUBLISH_STATE oldState,
					agora::rtc::STREAM_PUBLISH_STATE newState,
					int elapseSinceLastState) override;

private:
	// Shared by the last-mile and in-call reports, so both reach listeners as the same
	// NetworkQuality event.
	void Quality(int quality);
	void PublishStateChanged(agora::rtc::STREAM_PUBLISH_STATE oldState,
				 agora::rtc::STREAM_PUBLISH_STATE newState);

	// Not owned: the engine deletes this handler, not the other way round.
	AgoraRtcEngine *engine;
	obs_output *output;
	// Taken from output in the constructor and valid only as long as that output.
	proc_handler_t *handler;
};
