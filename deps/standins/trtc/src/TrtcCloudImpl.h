#pragma once

#include "CallbackThread.h"
#include "ITRTCCloud.h"
#include "RemoteViewRenderer.h"
#include "RoomSession.h"
#include "SdkLog.h"
#include "StandinControl.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class TrtcDeviceManager;

StandinControl &TrtcControl();

// The stand-in's cloud. Calls come from the host's threads; the room's messages from the
// session's network thread; every callback is queued on the callback thread.
class TrtcCloudImpl final : public trtc::ITRTCCloud, public StandinEngine, private RoomSessionEvents
{
public:
	TrtcCloudImpl();
	~TrtcCloudImpl() override;

	// Stops the callback thread first (no callback after), then the room and renderer.
	void Shutdown();

	void addCallback(trtc::ITRTCCloudCallback *callback) override;
	void removeCallback(trtc::ITRTCCloudCallback *callback) override;
	const char *getSDKVersion() override;
	void setLogDirPath(const char *path) override;
	void setLogLevel(trtc::TRTCLogLevel level) override;
	trtc::ITXDeviceManager *getDeviceManager() override;
	void setDefaultStreamRecvMode(bool autoRecvAudio, bool autoRecvVideo) override;
	void enableAudioVolumeEvaluation(uint32_t intervalMs) override;
	void setAudioQuality(trtc::TRTCAudioQuality quality) override;
	void setNetworkQosParam(const trtc::TRTCNetworkQosParam &param) override;
	void enableCustomVideoCapture(bool enable) override;
	void enableCustomAudioCapture(bool enable) override;
	int enableSmallVideoStream(bool enable, const trtc::TRTCVideoEncParam &param) override;
	void callExperimentalAPI(const char *jsonStr) override;
	void enterRoom(const trtc::TRTCParams &params, trtc::TRTCAppScene scene) override;
	void exitRoom() override;
	void switchRole(trtc::TRTCRoleType role) override;
	void sendCustomVideoData(trtc::TRTCVideoFrame *frame) override;
	void sendCustomAudioData(trtc::TRTCAudioFrame *frame) override;
	void startRemoteView(const char *userId, trtc::TRTCVideoStreamType streamType,
			     intptr_t view) override;
	void stopRemoteView(const char *userId, trtc::TRTCVideoStreamType streamType) override;
	int setRemoteVideoStreamType(const char *userId, trtc::TRTCVideoStreamType type) override;
	void muteLocalAudio(bool mute) override;
	void muteLocalVideo(bool mute) override;
	void muteAllRemoteAudio(bool mute) override;
	void muteAllRemoteVideoStreams(bool mute) override;
	void startPublishCDNStream(const trtc::TRTCPublishCDNParam &param) override;
	void stopPublishCDNStream() override;
	void setMixTranscodingConfig(trtc::TRTCTranscodingConfig *config) override;
	bool sendSEIMsg(const uint8_t *data, uint32_t dataSize, int32_t repeatCount) override;

	// StandinEngine, for the probe.
	bool WaitIdle(int timeoutMs) override { return callbacks.WaitIdle(timeoutMs); }
	bool CallbackRunning() override { return callbacks.Running(); }
	bool Joined() override;
	bool RoomConnected() override { return session.Joined(); }
	std::vector<RtcStandin::RemoteView> Views() override { return renderer.Views(); }
	std::string LogPath() override { return log.Path(); }
	bool Emit(std::function<void(trtc::ITRTCCloudCallback *)> call);

private:
	enum class Room { Out, Entering, In };

	// Logs the call; the failure a test injected for it, 0 for none.
	int Begin(const char *name, std::vector<std::string> args = {});
	// Queues a call to every callback; dropped after Shutdown.
	void Notify(std::function<void(trtc::ITRTCCloudCallback *)> call, int delayMs = 0);
	bool Online();
	void Publish();
	// The room's stream availability of a user as callbacks.
	void Available(const std::string &uid, int mediaType, bool video, bool audio);

	// Session's network thread.
	void OnRoomJoined(bool rejoin) override;
	void OnRoomJoinFailed(int code, const std::string &why) override;
	void OnRoomLeft() override;
	void OnRoomLost() override;
	void OnRoomRejoining() override;
	void OnRoomKicked(int code) override;
	void OnRoomEvent(const std::string &event, json_t *message) override;

	SdkLog log{"liteav"};
	CallbackThread callbacks{"trtc-callback"};
	RemoteViewRenderer renderer;
	std::unique_ptr<TrtcDeviceManager> devices;
	RoomSession session;

	std::mutex mutex; // everything below
	std::vector<trtc::ITRTCCloudCallback *> listeners;
	Room room = Room::Out;
	std::string roomAddress; // of this entry; empty when off any room
	std::string userId, roomId;
	trtc::TRTCRoleType role = trtc::TRTCRoleAnchor;
	uint64_t enteredAtMs = 0;
	uint32_t volumeIntervalMs = 0;
	bool autoRecvVideo = false;
	std::string pushUrl;
	std::string mixJson;
	std::map<std::string, intptr_t> views; // user id -> window
	std::set<std::string> remoteVideo;      // users whose video stream was subscribed
};
