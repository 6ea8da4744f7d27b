#pragma once

#include "CallbackThread.h"
#include "RoomLink.h"
#include "SdkLog.h"
#include "UCloudRtcEngine.h"
#include "UCloudRtcProbe.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

typedef struct json_t json_t;
class RemoteViewRenderer;

// The stand-in's engine. Calls come from the host's threads; the room's messages from the
// link's network thread; every listener call is queued on the callback thread.
class RtcEngineImpl final : public UCloudRtcEngine, private RoomLinkListener
{
public:
	explicit RtcEngineImpl(const UCloudRtcInitContext &context);
	~RtcEngineImpl() override;

	// The engine between sharedInstance and destroy, with the lock that keeps it alive.
	static std::mutex &RegistryMutex();
	static RtcEngineImpl *&Current();

	// Stops the callback thread first (no listener call after), then the room link and
	// the render thread.
	void Shutdown();

	int regRtcEventListener(UCloudRtcEventListener *listener) override;
	int regDeviceChangeCallback(UcloudRtcDeviceChanged *callback) override;
	int setChannelType(int channelType) override;
	int setAutoPublish(bool autoPublish) override;
	int setStreamRole(int role) override;
	int setTokenSecKey(const char *appKey) override;
	int setAudioOnlyMode(bool audioOnly) override;
	int enableExtendVideoSource(int trackIndex, bool enable) override;
	int enableExtendAudioSource(bool enable) override;
	int setAutoSubscribe(bool autoSubscribe) override;
	int enableLocalPreview(bool enable) override;
	int enableVolumeIndication(bool enable) override;
	int setAudioProfile(int profile) override;
	int configRemoteVideoRender(int mediaType, bool mirror) override;
	int configRemoteAudioPlay(int mediaType, bool mute) override;
	int enableNetworkQualityReport(bool enable) override;
	int setVideoProfile(int profile, const UCloudRtcVideoConfig &config) override;
	int joinChannel(const UCloudRtcAuth &auth) override;
	int leaveChannel() override;
	int publish(int mediaType, bool hasVideo, bool hasAudio) override;
	int unPublish(int mediaType) override;
	int muteLocalMic(bool mute, int mediaType) override;
	int muteLocalVideo(bool mute, int mediaType) override;
	int subscribe(const UCloudRtcStreamInfo &info) override;
	int startRemoteView(const UCloudRtcVideoCanvas &canvas) override;
	int stopRemoteView(const UCloudRtcVideoCanvas &canvas) override;
	int pushExtendVideoFrame(const UCloudRtcVideoFrame &frame) override;
	int pushExtendAudioFrame(const UCloudRtcAudioFrame &frame) override;
	int addPublishStreamUrl(const char *url, const UCloudRtcTranscodeConfig *config) override;
	int removePublishStreamUrl(const char *url) override;
	int updateTranscodeConfig(const char *url, const UCloudRtcTranscodeConfig *config) override;

	// For the probe.
	bool Emit(std::function<void(UCloudRtcEventListener *)> call);
	bool WaitIdle(int timeoutMs);
	bool CallbackRunning() const;
	bool Joined();
	bool RoomConnected();
	std::vector<UCloudRtcProbe::RemoteView> Views();
	std::string LogPath() const { return log.Path(); }

private:
	enum class RoomState { Out, Joining, Joined, Rejoining, Leaving };
	using Stream = std::pair<std::string, int>; // user id, media type

	// Logs the call; returns the failure a test injected for it (0 for none).
	int Begin(const char *name, std::vector<std::string> args = {});
	// Queues a listener call; dropped after Shutdown.
	void Notify(std::function<void(UCloudRtcEventListener *)> call, int delayMs = 0);
	// The room of this join, or none (the SDK then answers by itself in auto mode).
	bool Online();
	void SendRoom(json_t *message);
	void SendPublished(const std::vector<std::string> &gone = {});
	bool InRoom();
	// The local track's mute, kept in flag (guarded by mutex).
	int MuteTrack(const char *name, int track, bool mute, int mediaType, bool &flag);

	// Network thread.
	void OnRoomOpen() override;
	void OnRoomText(const std::string &text) override;
	void OnRoomFail(const std::string &why) override;
	void OnRoomClosed(const std::string &why) override;
	void OnRoomTick() override;
	void HandleRoomEvent(const std::string &event, json_t *message);
	void HandleRemoteEvent(const std::string &event, json_t *message);
	void HandleJoinResult(json_t *message);
	// After a re-join: the users the room told of before that it no longer lists.
	std::vector<std::string> TakeGoneUsers(json_t *joinResult);
	void Reconnect();

	SdkLog log{"urtc"};
	CallbackThread callbacks{"urtc-callback"};
	std::unique_ptr<RoomLink> link;
	std::unique_ptr<RemoteViewRenderer> renderer;

	std::mutex mutex; // everything below
	UCloudRtcEventListener *listener = nullptr;
	UcloudRtcDeviceChanged *deviceListener = nullptr;
	bool autoSubscribe = false;
	bool volumeIndication = false;
	bool qualityReport = false;
	int streamRole = UCLOUD_RTC_USER_STREAM_ROLE_BOTH;
	std::string appKey;
	std::string appId, roomId, userId, token;
	std::string roomAddress; // of this join; empty when off any room
	RoomState state = RoomState::Out;
	bool rejoinAnnounced = false;
	std::map<int, std::pair<bool, bool>> published; // media type -> has video, has audio
	bool micMuted = false;
	bool videoMuted = false;
	UCloudRtcVideoConfig videoConfig;
	std::map<std::string, std::string> pushes; // url -> the mix as the room gets it
	std::set<Stream> remoteStreams;
	// The other users the room told of; after a re-join those it no longer lists are told
	// as gone.
	std::set<std::string> remoteUsers;
};
