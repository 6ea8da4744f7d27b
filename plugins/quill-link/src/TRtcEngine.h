#pragma once

#include <RtcOutputContract.h>
#include <RtcOutputEngine.h>
#include <RtcRawTaps.h>

#include <obs.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace trtc
{
class ITRTCCloud;
class ITXDeviceManager;
} // namespace trtc
class TRtcEngineEvent;

// The process-wide engine of quill-link over the Tencent TRTC SDK: the output's settings,
// the SDK's cloud with its listener, the raw taps feeding the SDK's custom capture, and for
// the room's host the CDN push with its mix and the app-data messages. Procedures run on
// the host's thread, the taps on the media core's threads, the listener on the SDK's
// callback thread.
class TRtcEngine final : public RtcOutputEngine
{
public:
	// Created on first use; deleted by Destroy.
	static TRtcEngine *Get();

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

	// For the listener, on the SDK's callback thread.
	void OnEntered();
	// The room refused an entry (the first, or one after a drop) or put the output out
	// (removed, the room dismissed): what it would publish reaches no one, so the output
	// stops with the connect failure and says why in the log.
	void OnEntryFailed();
	void OnLeftRoom(const char *why, const char *stopReason = nullptr);
	// The room refused what the host publishes: the output stops (connect failure, saying
	// so), with its CDN push, and leaves the room.
	void OnPublishRefused();
	// True once, for the first call after an entry: the room's exit is then reported.
	bool TakeEntered() { return entered.exchange(false); }
	void StartPush();
	void StartAppData();
	void StopAppData();
	void ExitRoom();
	void RemoveTaps();

	bool IsHost() const { return userType == RtcOutput::HostUserType; }
	const std::string &RtcUid() const { return rtcUid; }
	obs_output_t *Output() const { return output; }
	int GetPushState() const { return pushState.load(); }
	void SetPushState(PushState state) { pushState = int(state); }
	const std::string &StreamId() const { return streamId; }

private:
	TRtcEngine() = default;
	~TRtcEngine() override;
	TRtcEngine(const TRtcEngine &) = delete;
	TRtcEngine &operator=(const TRtcEngine &) = delete;

	void InstallVideoTap();
	// The host's push state ends: stopped, no app data, the mix disarmed.
	void EndPush();
	void ApplyMix();
	void AppDataLoop();
	void JoinAppData();

	// Media core threads.
	static void OnVideo(void *param, const uint8_t *picture, size_t size, uint32_t width,
			    uint32_t height, uint64_t timestampMs);
	static void OnAudio(void *param, const uint8_t *samples, uint32_t frames,
			    uint64_t timestampMs);

	obs_output_t *output = nullptr;
	std::string appId, cdnAppId, cdnBizId, token, channel, rtcUid, userType, logPath, url;
	std::string streamId;
	bool mixStreamEnabled = false;
	int width = 0, height = 0, fps = 0, bitrate = 0, rtcBitrate = 0;
	int samplesPerSec = 0, speakers = 0, format = 0, channels = 0;
	std::atomic<int> clientRole{2};
	std::atomic<int> pushState{int(PushState::Idle)};
	std::atomic<bool> entered{false};

	trtc::ITRTCCloud *cloud = nullptr;
	trtc::ITXDeviceManager *deviceManager = nullptr;
	std::unique_ptr<TRtcEngineEvent> listener;
	RtcVideoTap videoTap;
	RtcAudioTap audioTap;

	std::mutex mixMutex; // the mix's state, from procedures and the listener
	std::vector<std::string> mixUsers;
	bool mixArmed = false;
	int mixLayoutMode = 0;

	// The app-data worker: one message about every 2 s while the push runs. Started on the
	// SDK's callback thread, stopped there or on the host's: the thread handle is taken
	// under its own lock.
	std::mutex appDataThreadMutex;
	std::mutex appDataMutex;
	std::condition_variable appDataWake;
	std::atomic<bool> appDataRunning{false};
	std::thread appDataWorker;
};
