/*
 * Declares the engine that joins the host's SDK calls, a room session, a video renderer and a
 * callback thread into one object. Host calls and room events meet in the state under the mutex,
 * and results travel back to the host's handler through Notify. The host initializes the engine,
 * joins a channel and releases it at the end; frames may be pushed through the media interface,
 * which is the same object.
 */
#pragma once

#include "CallbackThread.h"
#include "IAgoraRtcEngine.h"
#include "RemoteViewRenderer.h"
#include "RoomSession.h"
#include "SdkLog.h"
#include "StandinControl.h"

#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// The process-wide settings, call log and media store shared by the engine, its factory, the
// device manager and the probe.
StandinControl &AgoraControl();

// The stand-in's engine. Calls come from the host's threads; the room's messages from the
// session's network thread; every handler call is queued on the callback thread.
class AgoraEngineImpl final : public agora::rtc::IRtcEngine,
			      public agora::media::IMediaEngine,
			      public StandinEngine,
			      private RoomSessionEvents
{
public:
	AgoraEngineImpl();
	~AgoraEngineImpl() override;

	// Stops the callback thread first (no handler call after), then the room and renderer.
	void Shutdown();

	// Must succeed before joinChannel, which otherwise returns ERR_NOT_INITIALIZED.
	int initialize(const agora::rtc::RtcEngineContext &context) override;
	// Deletes the engine, at once when sync is true and from a background thread otherwise.
	void release(bool sync) override;
	int queryInterface(agora::rtc::INTERFACE_ID_TYPE iid, void **inter) override;
	int setChannelProfile(agora::rtc::CHANNEL_PROFILE_TYPE profile) override;
	int setClientRole(agora::rtc::CLIENT_ROLE_TYPE role) override;
	bool registerMediaMetadataObserver(agora::rtc::IMetadataObserver *observer,
					   agora::rtc::IMetadataObserver::METADATA_TYPE type) override;
	int enableVideo() override;
	int enableAudio() override;
	int enableDualStreamMode(bool enabled) override;
	int enableWebSdkInteroperability(bool enabled) override;
	int enableAudioVolumeIndication(int interval, int smooth) override;
	int setRemoteDefaultVideoStreamType(agora::rtc::REMOTE_VIDEO_STREAM_TYPE type) override;
	int setLocalPublishFallbackOption(int option) override;
	int setAudioProfile(int profile, int scenario) override;
	int setExternalAudioSource(bool enabled, int sampleRate, int channels) override;
	int setVideoEncoderConfiguration(const agora::rtc::VideoEncoderConfiguration &config) override;
	int setLogFile(const char *filePath) override;
	// A return of 0 means the request was accepted; success or refusal comes later through the
	// handler.
	int joinChannel(const char *token, const char *channelId, const char *info,
			agora::rtc::uid_t uid) override;
	int leaveChannel() override;
	int setupRemoteVideo(const agora::rtc::VideoCanvas &canvas) override;
	int muteRemoteVideoStream(agora::rtc::uid_t uid, bool mute) override;
	int setRemoteVideoStreamType(agora::rtc::uid_t uid,
				     agora::rtc::REMOTE_VIDEO_STREAM_TYPE type) override;
	int muteLocalAudioStream(bool mute) override;
	int muteLocalVideoStream(bool mute) override;
	int muteAllRemoteVideoStreams(bool mute) override;
	int setLiveTranscoding(const agora::rtc::LiveTranscoding &transcoding) override;
	int addPublishStreamUrl(const char *url, bool transcodingEnabled) override;
	int removePublishStreamUrl(const char *url) override;

	// IMediaEngine (released with the engine).
	int setExternalVideoSource(bool enable, bool useTexture) override;
	int pushVideoFrame(agora::media::ExternalVideoFrame *frame) override;
	int pushAudioFrame(agora::media::AudioFrame *frame) override;
	void release() override {}

	// The parameter interface's call.
	int SetParameters(const char *parameters);

	// StandinEngine, for the probe.
	bool WaitIdle(int timeoutMs) override { return callbacks.WaitIdle(timeoutMs); }
	bool CallbackRunning() override { return callbacks.Running(); }
	// The engine's own channel state, which is also true after an auto mode join without a room.
	// RoomConnected asks the session instead.
	bool Joined() override;
	bool RoomConnected() override { return session.Joined(); }
	std::vector<RtcStandin::RemoteView> Views() override { return renderer.Views(); }
	std::string LogPath() override { return log.Path(); }
	bool Emit(std::function<void(agora::rtc::IRtcEngineEventHandler *)> call);

private:
	// joinChannel moves Out to Joining and a successful answer moves it to In. Leaving, a refused
	// join, removal by the room and Shutdown lead back to Out; a lost connection does not.
	enum class Channel { Out, Joining, In };

	// Returns 0 to go on or a positive-style error code that callers negate before returning it to
	// the host.
	int Begin(const char *name, std::vector<std::string> args = {});
	void Notify(std::function<void(agora::rtc::IRtcEngineEventHandler *)> call, int delayMs = 0);
	bool Online();
	void RtmpState(const std::string &url, agora::rtc::RTMP_STREAM_PUBLISH_STATE state,
		       agora::rtc::RTMP_STREAM_PUBLISH_ERROR error, int delayMs = 0);
	// The metadata observer is asked before each video frame (media thread).
	void AskForMetadata();
	// A room user id as the SDK's number; false for an id that is not one.
	bool RoomUid(const std::string &text, agora::rtc::uid_t *uid);

	// Session's network thread.
	void OnRoomJoined(bool rejoin) override;
	void OnRoomJoinFailed(int code, const std::string &why) override;
	void OnRoomLeft() override;
	void OnRoomLost() override;
	void OnRoomRejoining() override;
	void OnRoomKicked(int code) override;
	void OnRoomEvent(const std::string &event, json_t *message) override;

	// Members are destroyed in reverse order, so the mutex and state below go before the session
	// and callback thread that use them. The destructor therefore has to run Shutdown first.
	SdkLog log{"agora"};
	CallbackThread callbacks{"agora-callback"};
	RemoteViewRenderer renderer;
	RoomSession session;

	std::mutex mutex; // everything below
	// Not owned: it must stay valid until release(true) returns or, after release(false), until
	// the background shutdown is over.
	agora::rtc::IRtcEngineEventHandler *handler = nullptr;
	std::string appId;
	bool initialized = false;
	agora::rtc::CLIENT_ROLE_TYPE role = agora::rtc::CLIENT_ROLE_AUDIENCE;
	Channel channel = Channel::Out;
	// An empty roomAddress means the join used no room; the value stays until the next accepted
	// join.
	std::string roomAddress, channelId;
	agora::rtc::uid_t ownUid = 0;
	// Set when joinChannel is accepted and not reset by a rejoin, so times reported after a rejoin
	// count from the first request.
	uint64_t joinedAtMs = 0;
	int volumeIntervalMs = 0;
	bool externalVideo = false, externalAudio = false;
	// The latest transcoding layout, kept after leaving so that a later push can start with it.
	std::string mixJson;
	// Addresses being pushed, cleared by leaveChannel.
	std::set<std::string> pushes;
	std::map<agora::rtc::uid_t, int64_t> views; // user -> window
	std::set<agora::rtc::uid_t> remoteVideo;    // users with a live video stream
	agora::rtc::IMetadataObserver *metadataObserver = nullptr;
	// Its size is the upper bound for the metadata an observer may announce.
	std::array<unsigned char, 1024> metadataBuffer{};
};
