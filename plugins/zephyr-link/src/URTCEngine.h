#pragma once

#include "MixRecord.h"

#include <RtcOutputContract.h>
#include <RtcOutputEngine.h>
#include <RtcRawTaps.h>

#include <obs.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class UCloudRtcEngine;
class UCloudRtcMediaDevice;
class URTCEngineEvent;

// The process-wide engine of zephyr-link: the output's settings, the UCloud RTC SDK's
// engine and media device with the listener, the raw taps, the remote views and, for the
// room's host, the CDN push with its mix. Procedures run on the host's thread, the taps on
// the media core's threads, the listener on the SDK's callback thread.
class URTCEngine final : public RtcOutputEngine
{
public:
	// Created on first use; deleted by Destroy.
	static URTCEngine *Get();

	// From create; false when "rtc_app_id" is empty (nothing else is set up then).
	bool Init(obs_data_t *settings, obs_output_t *output) override;
	bool Start(obs_data_t *settings) override;
	void Stop() override;
	// Joins the SDK's callback thread before anything it could reach is freed.
	void Destroy() override;

	bool ResetVideoEncoder(int width, int height, int fps, int bitrate, bool initial) override;
	bool SetClientRole(int role) override;
	bool MuteLocalAudio(bool mute) override;
	bool MuteLocalVideo(bool mute) override;
	bool SetUserView(const std::string &userId, int64_t window) override;
	void SetMixLayoutMode(int mode) override;
	void UpdateStreamMixLayout(const std::vector<std::string> &list) override;
	bool UpdateTranscodeConfig();

	void EnumPlaybackDevices(std::vector<PlaybackDeviceRecord> *devices) override;
	void SetPlaybackDevice(const std::string &id) override;
	int64_t PlaybackVolume() override { return playbackVolume.load(); }
	void SetPlaybackVolume(int64_t volume) override;
	bool PlaybackDeviceMute() override { return playbackMuted.load(); }
	void MutePlaybackDevice(bool mute) override;

	// For the listener, on the SDK's callback thread.
	int UpdateRemoteStream(const std::string &userId, int mediaType, bool present);
	int64_t GetUserView(const std::string &userId);
	// Clears the user's screen stream; true when the user is in the table.
	bool ClearScreenStream(const std::string &userId);
	bool Publish();
	bool Subscribe(const std::string &userId, int mediaType);
	bool LeaveChannel();
	void SetJoined(bool value) { joined = value; }
	bool AddPublishStreamUrl();
	bool RemovePublishStreamUrl();
	// After the host's first successful publish: push the room, with the host alone.
	void FirstPush();
	void OnJoined();
	// The room refused a join (the first, or one after a drop) or put the output out
	// (kicked): what it would publish reaches no one, so the output stops with the connect
	// failure and says why in the log, and with a stop reason where the host may be told.
	void OnJoinFailed();
	void OnLeftRoom(const char *why, const char *stopReason = nullptr);
	void ReapplyLocalMutes();
	void RemoveVideoTap() { videoTap.Remove(); }
	void RemoveTaps();

	bool IsHost() const { return userType == RtcOutput::HostUserType; }
	const std::string &UserType() const { return userType; }
	const std::string &RtcUid() const { return rtcUid; }
	const std::string &Url() const { return url; }
	obs_output_t *Output() const { return output; }
	int GetPushState() const { return pushState.load(); }
	void SetPushState(PushState state) { pushState = int(state); }
	bool LocalAudioMuted() const { return localAudioMuted.load(); }
	bool LocalVideoMuted() const { return localVideoMuted.load(); }

private:
	URTCEngine() = default;
	~URTCEngine() override;
	URTCEngine(const URTCEngine &) = delete;
	URTCEngine &operator=(const URTCEngine &) = delete;

	struct RemoteStream {
		bool hasVideo = false;  // media type 1
		bool hasScreen = false; // media type 2
		int64_t videoView = 0;
		int64_t screenView = 0;
	};

	void InstallVideoTap();
	void InstallAudioTap();
	// Builds the mix record from the member list (under the lock) and hands back a copy.
	MixRecord CurrentMix(bool rebuild);
	void SetUpSdk(const std::string &appKey, const std::string &logPath);

	// Media core threads.
	static void OnVideo(void *param, const uint8_t *picture, size_t size, uint32_t width,
			    uint32_t height, uint64_t timestampMs);
	static void OnAudio(void *param, const uint8_t *samples, uint32_t frames,
			    uint64_t timestampMs);

	obs_output_t *output = nullptr;
	std::string appId, token, channel, rtcUid, userType, url;
	int width = 0, height = 0, fps = 0, bitrate = 0, rtcBitrate = 0;
	int samplesPerSec = 0, speakers = 0, format = 0;
	int channels = 0;

	std::unique_ptr<URTCEngineEvent> listener;
	UCloudRtcEngine *rtcEngine = nullptr;
	UCloudRtcMediaDevice *mediaDevice = nullptr;
	RtcVideoTap videoTap;
	RtcAudioTap audioTap;

	std::atomic<bool> joined{false};
	std::atomic<bool> localAudioMuted{false};
	std::atomic<bool> localVideoMuted{false};
	std::atomic<bool> playbackMuted{false};
	std::atomic<int64_t> playbackVolume{0};
	std::atomic<int> clientRole{2};
	std::atomic<int> pushState{int(PushState::Idle)};

	// Held for table and mix updates, never across an SDK or event call.
	std::mutex mutex;
	std::map<std::string, RemoteStream> remoteStreams;
	std::vector<std::string> mixUsers;
	int mixLayoutMode = 0;
	MixRecord mix;
};
