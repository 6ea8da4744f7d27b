#pragma once

#include <RtcOutputContract.h>
#include <RtcOutputEngine.h>
#include <RtcRawTaps.h>

#include <obs.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace agora
{
namespace rtc
{
class IRtcEngine;
class IAudioDeviceManager;
} // namespace rtc
namespace media
{
class IMediaEngine;
}
} // namespace agora
class AgoraRtcEngineEvent;
class AgoraMetadataObserver;

// The process-wide engine of brisk-link over the Agora RTC SDK: the output's settings, the
// SDK engine with its handler and (for the host) metadata observer, the raw taps feeding the
// SDK's external sources, and for the room's host the CDN push with its transcoding.
// Procedures run on the host's thread, the taps on the media core's threads, the handler on
// the SDK's callback thread.
class AgoraRtcEngine final : public RtcOutputEngine
{
public:
	// Created on first use, with its SDK engine; deleted by Destroy.
	static AgoraRtcEngine *Get();

	bool Init(obs_data_t *settings, obs_output_t *output) override;
	bool Start(obs_data_t *settings) override;
	void Stop() override;
	void Destroy() override;

	bool ResetVideoEncoder(int width, int height, int fps, int bitrate, bool initial) override;
	bool SetUserView(const std::string &userId, int64_t window) override;
	void SetUserStreamType(const std::string &userId, int64_t streamType) override;
	bool SetClientRole(int role) override;
	bool MuteLocalAudio(bool mute) override;
	bool MuteLocalVideo(bool mute) override;
	void MuteAllRemoteVideoStream(bool mute) override;
	void UpdateStreamMixLayout(const std::vector<std::string> &list) override;
	void SetMixLayoutMode(int mode) override;
	void EnumPlaybackDevices(std::vector<PlaybackDeviceRecord> *devices) override;
	void SetPlaybackDevice(const std::string &id) override;
	int64_t PlaybackVolume() override;
	void SetPlaybackVolume(int64_t volume) override;
	bool PlaybackDeviceMute() override;
	void MutePlaybackDevice(bool mute) override;

	// For the handler, on the SDK's callback thread.
	void OnJoined();
	// A join that failed while the start waited for it: the output stops.
	bool OnJoinFailed();
	// The channel put the output out (removed it, or refused to take it back after a
	// drop): what it would publish reaches no one, so the output stops with the connect
	// failure. False when the output was not in the channel.
	bool OnLeftChannel(const char *why, const char *stopReason = nullptr);
	// The channel refused what the host publishes: the output stops (connect failure,
	// saying so), with its CDN push, and leaves the channel. Once however often it is told.
	void OnPublishRefused();
	// The SDK confirmed a leave. The leave of a session that stopped on its own (see
	// LeaveChannel) touches nothing: the host may have started the next one meanwhile.
	void OnLeft();
	// The output stops on its own (a failed join, the channel's refusal or removal, a push
	// that never ran): the stop is signalled here, and the leave that may follow ends no
	// capture, so the output reports one stop.
	void StopOnItsOwn(int code, const char *reason = nullptr);
	bool PublishToCdn();
	bool RemovePublishStreamUrl();
	// After a stop of its own: leaves the channel. Its confirmation belongs to the session
	// that stopped, whatever has started since.
	void LeaveChannel();
	void RemoveTaps();
	void SetPushStart(int64_t ms);

	bool IsHost() const { return userType == RtcOutput::HostUserType; }
	uint32_t OwnUid() const { return ownUid; }
	obs_output_t *Output() const { return output; }
	int GetPushState() const { return pushState.load(); }
	void SetPushState(PushState state) { pushState = int(state); }

private:
	AgoraRtcEngine();
	~AgoraRtcEngine() override;
	AgoraRtcEngine(const AgoraRtcEngine &) = delete;
	AgoraRtcEngine &operator=(const AgoraRtcEngine &) = delete;

	// A JSON text through the SDK's parameter interface; -7 without it.
	int SetParameters(const char *format, ...) __attribute__((format(printf, 2, 3)));
	void InstallVideoTap();
	void InstallAudioTap();
	void ApplyTranscoding();

	// Media core threads.
	static void OnVideo(void *param, const uint8_t *picture, size_t size, uint32_t width,
			    uint32_t height, uint64_t timestampMs);
	static void OnAudio(void *param, const uint8_t *samples, uint32_t frames,
			    uint64_t timestampMs);

	obs_output_t *output = nullptr;
	std::string appId, channel, userType, token, url, logPath, cdnBackground;
	uint32_t ownUid = 0;
	bool mixStreamEnabled = false;
	int width = 0, height = 0, fps = 0, bitrate = 0;
	int samplesPerSec = 0, speakers = 0, format = 0, channels = 0;
	int pixelFormat = 0; // the SDK's code of the tapped format
	std::atomic<int> pushState{int(PushState::Idle)};
	std::atomic<bool> joining{false};
	std::atomic<bool> inChannel{false};
	std::atomic<bool> stoppedOnItsOwn{false};
	// Leaves asked for by sessions that stopped on their own, not yet confirmed.
	std::atomic<int> endedSessionLeaves{0};

	agora::rtc::IRtcEngine *rtcEngine = nullptr;
	agora::rtc::IAudioDeviceManager *deviceManager = nullptr;
	std::atomic<agora::media::IMediaEngine *> mediaEngine{nullptr};
	std::unique_ptr<AgoraRtcEngineEvent> listener;
	std::unique_ptr<AgoraMetadataObserver> metadataObserver;
	RtcVideoTap videoTap;
	RtcAudioTap audioTap;

	std::mutex mixMutex; // the mix's state, from procedures and the handler
	std::vector<uint32_t> mixUsers;
	int mixLayoutMode = 0;
};
