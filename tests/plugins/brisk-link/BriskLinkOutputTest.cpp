// The brisk_link output under a real media core over the Agora stand-in: set-up, going live
// as host in the canvas's own format, the stop codes of a failed join and a push that never
// ran, the re-push, a live started again before the refused one's leave is confirmed, the
// playback volume's scale, and a destroy before the leave is confirmed.

#include "BriskTestSupport.h"

#include <chrono>
#include <future>

namespace
{

using Clock = std::chrono::steady_clock;
using namespace agora::rtc;

std::vector<std::string> CallNames()
{
	std::vector<std::string> names;
	for (const auto &call : AgoraProbe::Calls())
		if (call.name != "queryInterface")
			names.push_back(call.args.empty() ? call.name : call.name + " " + call.args[0]);
	return names;
}

std::vector<int64_t> PushStates(const InteractEventRecorder &events)
{
	std::vector<int64_t> states;
	for (const RtcEvent &event : events.Events(InteractEvent::CdnPushState))
		states.push_back(event.param);
	return states;
}

TEST_F(BriskLinkFixture, SetUpMakesTheHostABroadcasterWithMetadata)
{
	EXPECT_STREQ(obs_output_get_display_name(RtcOutput::BriskLinkId), "BriskLink");
	ASSERT_TRUE(Create());
	EXPECT_EQ(CallNames(),
		  (std::vector<std::string>{
		      "createAgoraRtcEngine", "initialize eventHandler=set", "setChannelProfile 1",
		      "setClientRole 1", "registerMediaMetadataObserver observer", "enableVideo",
		      "enableAudio",
		      "setParameters {\"rtc.video.prefer_frame_rate\":false,\"che.video.prefer_frame_rate\":false}",
		      "enableDualStreamMode 1", "enableWebSdkInteroperability 1",
		      "enableAudioVolumeIndication 1000", "setRemoteDefaultVideoStreamType 1",
		      "setLocalPublishFallbackOption 2",
		      "setParameters {\"che.audio.current.invalidDeviceCheck\":false}",
		      "setParameters {\"che.audio.current.noUsingHDMIDevice\":false}"}));
}

// The CDN shows the background picture the engine hands over (the service's picture
// host's), not one of the module's own.
TEST_F(BriskLinkFixture, TheCdnBackgroundIsTheOneHandedOver)
{
	const std::string picture = "https://127.0.0.1:4443/mute/cdn_bg.jpg";
	ASSERT_TRUE(Create({{RtcOutput::Key::CdnBackground, picture}}));
	ASSERT_TRUE(Start());
	ASSERT_TRUE(outputSignals->WaitForStart());
	EXPECT_EQ(Last("setLiveTranscoding", "backgroundImage.url"),
		  "backgroundImage.url=" + picture);
}

TEST_F(BriskLinkFixture, HostPushesTheCanvasInItsOwnFormat)
{
	ASSERT_TRUE(Create({{RtcOutput::Key::RtcUid, "0x9C41"}}));
	ASSERT_TRUE(Start());
	ASSERT_TRUE(outputSignals->WaitForStart());
	EXPECT_EQ(Last("joinChannel", "uid"), "uid=40001");
	EXPECT_EQ(Last("addPublishStreamUrl", "transcodingEnabled"), "transcodingEnabled=1");
	EXPECT_EQ(Last("setLiveTranscoding", "transcodingUsers[0].uid"), "transcodingUsers[0].uid=40001");
	EXPECT_EQ(Last("setLiveTranscoding", "videoGop"), "videoGop=30");
	EXPECT_EQ(Last("setLiveTranscoding", "audioBitrate"), "audioBitrate=128");
	EXPECT_EQ(Last("setVideoEncoderConfiguration", "bitrate"), "bitrate=400");
	EXPECT_EQ(AgoraProbe::Calls("setExternalAudioSource").at(0).args,
		  (std::vector<std::string>{"1", "48000", "2"}));
	ASSERT_TRUE(events.WaitFor(InteractEvent::CdnPushState));
	EXPECT_EQ(PushStates(events), std::vector<int64_t>{3});
	EXPECT_EQ(events.Events(InteractEvent::LocalJoinLeave).at(0).uid, "40001");

	// The canvas's NV12, tagged with the SDK's code for it; the mix's own rate.
	ASSERT_TRUE(WaitUntil([] { return AgoraProbe::Video().frames >= 5; }, 5000));
	EXPECT_EQ(AgoraProbe::Video().format, 8);
	EXPECT_EQ(AgoraProbe::Video().width, 640);
	EXPECT_EQ(AgoraProbe::Video().bytes, 640u * 360 * 3 / 2);
	ASSERT_TRUE(WaitUntil([] { return AgoraProbe::Audio().frames >= 5; }, 5000));
	EXPECT_EQ(AgoraProbe::Audio().sampleRate, 48000);
	EXPECT_EQ(AgoraProbe::Audio().channels, 2);
	// The push's age rides along with the video.
	ASSERT_TRUE(WaitUntil([] { return !AgoraProbe::Calls("metadata").empty(); }, 3000));
	EXPECT_EQ(AgoraProbe::Calls("metadata")[0].args[0].rfind("{\"app_data\":\"", 0), 0u);

	obs_output_stop(output);
	ASSERT_TRUE(outputSignals->WaitForStop());
	EXPECT_EQ(AgoraProbe::Calls("removePublishStreamUrl").size(), 1u);
	EXPECT_EQ(events.Events(InteractEvent::LocalJoinLeave).back().param, 1);
}

// An odd canvas size is cut to whole chroma samples everywhere: the encoder, the mix and
// the frames.
TEST_F(BriskLinkFixture, OddSizesAreCutToWholeChromaSamples)
{
	ASSERT_TRUE(Create());
	ASSERT_TRUE(Start(641, 361, 15, 400, 1));
	ASSERT_TRUE(outputSignals->WaitForStart());
	EXPECT_EQ(Last("setVideoEncoderConfiguration", "width"), "width=640");
	EXPECT_EQ(Last("setVideoEncoderConfiguration", "height"), "height=360");
	EXPECT_EQ(Last("setLiveTranscoding", "width"), "width=640");
	EXPECT_EQ(Last("setLiveTranscoding", "height"), "height=360");
	ASSERT_TRUE(WaitUntil([] { return AgoraProbe::Video().frames >= 2; }, 5000));
	EXPECT_EQ(AgoraProbe::Video().width, 640);
	EXPECT_EQ(AgoraProbe::Video().height, 360);
	EXPECT_EQ(AgoraProbe::Video().bytes, 640u * 360 * 3 / 2);
}

// The mix mode of the start, and each one set later, places the users: the main user alone
// (0), a grid (1), the main user over a strip (2).
TEST_F(BriskLinkFixture, TheMixModePlacesTheUsers)
{
	const std::vector<std::string> placed[] = {
	    {"0,0 640x360", "0,0 1x1", "0,0 1x1"},
	    {"0,0 320x180", "320,0 320x180", "160,180 320x180"},
	    {"0,0 640x360", "0,300 106x60", "106,300 107x60"},
	};
	// The last transcoding's users, "x,y widthxheight" each.
	auto mixed = [] {
		std::vector<std::string> users;
		for (int i = 0;; ++i) {
			const std::string user = "transcodingUsers[" + std::to_string(i) + "].";
			auto value = [&](const char *field) {
				const std::string arg = Last("setLiveTranscoding", user + field);
				return arg.substr(arg.find('=') + 1);
			};
			if (Last("setLiveTranscoding", user + "x").empty())
				return users;
			users.push_back(value("x") + "," + value("y") + " " + value("width") + "x" +
					value("height"));
		}
	};
	for (int mode = 0; mode < 3; ++mode) {
		SCOPED_TRACE("started in mode " + std::to_string(mode));
		ASSERT_TRUE(Create());
		ASSERT_TRUE(Start(640, 360, 15, 400, mode));
		ASSERT_TRUE(outputSignals->WaitForStart());
		UpdateStreamMixLayout({"40001", "40002", "40003"});
		EXPECT_EQ(mixed(), placed[mode]);
		const int next = (mode + 1) % 3;
		CallWithInt("SetMixLayoutMode", "mixlayout", next);
		EXPECT_EQ(mixed(), placed[next]) << "set to mode " << next;
		Release();
		AgoraProbe::ClearCalls();
	}
}

TEST_F(BriskLinkFixture, AFailedJoinEndsTheStartWithTheConnectFailureCode)
{
	AgoraProbe::SetAuto(false);
	ASSERT_TRUE(Create());
	ASSERT_TRUE(Start());
	Emit([](IRtcEngineEventHandler *h) { h->onError(ERR_INVALID_TOKEN, "token refused"); });
	ASSERT_TRUE(outputSignals->WaitForStop());
	EXPECT_EQ(outputSignals->StopCodes().at(0), OBS_OUTPUT_CONNECT_FAILED);
	EXPECT_EQ(outputSignals->Starts(), 0);
	// Errors after the join was settled stop nothing more.
	Emit([](IRtcEngineEventHandler *h) { h->onError(ERR_JOIN_CHANNEL_REJECTED, "again"); });
	Drain();
	EXPECT_EQ(outputSignals->StopCodes().size(), 1u);
}

TEST_F(BriskLinkFixture, AStopDuringTheJoinEndsAtOnce)
{
	AgoraProbe::SetAuto(false);
	ASSERT_TRUE(Create());
	ASSERT_TRUE(Start());
	// As the engine stops an output that has not begun: libobs's plain stop waits for it.
	obs_output_force_stop(output);
	ASSERT_TRUE(outputSignals->WaitForStop());
	EXPECT_EQ(outputSignals->Starts(), 0);
	EXPECT_EQ(AgoraProbe::Calls("leaveChannel").size(), 1u);
}

TEST_F(BriskLinkFixture, PushFailures)
{
	ASSERT_TRUE(Create());
	ASSERT_TRUE(Start());
	ASSERT_TRUE(events.WaitFor(InteractEvent::CdnPushState));
	// Recovering says so whatever the state; a failure while running adds the push again.
	Emit([](IRtcEngineEventHandler *h) {
		h->onRtmpStreamingStateChanged(url, RTMP_STREAM_PUBLISH_STATE_RECOVERING,
					       RTMP_STREAM_PUBLISH_ERROR_OK);
	});
	auto failedAt = Clock::now();
	Emit([](IRtcEngineEventHandler *h) {
		h->onRtmpStreamingStateChanged(url, RTMP_STREAM_PUBLISH_STATE_FAILURE,
					       RTMP_STREAM_PUBLISH_ERROR_NET_DOWN);
	});
	ASSERT_TRUE(WaitUntil([&] { return PushStates(events).size() == 4; }, 5000));
	EXPECT_GE(Clock::now() - failedAt, std::chrono::milliseconds(980));
	EXPECT_EQ(PushStates(events), (std::vector<int64_t>{3, 1, 2, 3}));
	EXPECT_EQ(AgoraProbe::Calls("addPublishStreamUrl").size(), 2u);
	EXPECT_TRUE(outputSignals->StopCodes().empty());
}

TEST_F(BriskLinkFixture, APushThatNeverRanStopsAndLeaves)
{
	AgoraProbe::SetAuto(false);
	ASSERT_TRUE(Create());
	ASSERT_TRUE(Start());
	Emit([](IRtcEngineEventHandler *h) { h->onJoinChannelSuccess(room, 40001, 3); });
	Drain();
	Emit([](IRtcEngineEventHandler *h) {
		h->onRtmpStreamingStateChanged(url, RTMP_STREAM_PUBLISH_STATE_FAILURE,
					       RTMP_STREAM_PUBLISH_ERROR_NET_DOWN);
	});
	ASSERT_TRUE(outputSignals->WaitForStop());
	EXPECT_EQ(outputSignals->StopCodes().at(0), OBS_OUTPUT_INVALID_STREAM);
	Drain();
	EXPECT_EQ(AgoraProbe::Calls("leaveChannel").size(), 1u);
	EXPECT_EQ(AgoraProbe::Calls("removePublishStreamUrl").size(), 1u);
}

// The host goes live again at once after the channel refused the publish: the leave of the
// refused session, confirmed only then, ends nothing of the new one.
TEST_F(BriskLinkFixture, ALeaveConfirmedAfterTheNextStartLeavesTheNewLiveAlone)
{
	AgoraProbe::SetAuto(false);
	ASSERT_TRUE(Create());
	auto goLive = [] {
		Emit([](IRtcEngineEventHandler *h) {
			h->onJoinChannelSuccess(room, 40001, 3);
			h->onRtmpStreamingStateChanged(url, RTMP_STREAM_PUBLISH_STATE_RUNNING,
						       RTMP_STREAM_PUBLISH_ERROR_OK);
		});
	};
	ASSERT_TRUE(Start());
	goLive();
	ASSERT_TRUE(outputSignals->WaitForStart());
	// The SDK's callback thread is held after the refusal, so the leave it confirms by
	// itself comes only once the host has started again.
	std::promise<void> held;
	std::shared_future<void> release = held.get_future().share();
	Emit([release](IRtcEngineEventHandler *h) {
		h->onAudioPublishStateChanged(room, PUB_STATE_PUBLISHING, PUB_STATE_NO_PUBLISHED, 0);
		release.wait_for(std::chrono::seconds(10));
	});
	ASSERT_TRUE(outputSignals->WaitForStop());
	ASSERT_TRUE(WaitUntil([] { return AgoraProbe::Calls("leaveChannel").size() == 1; }, 5000));

	const bool started = Start();
	goLive();
	held.set_value();
	ASSERT_TRUE(started);
	ASSERT_TRUE(WaitUntil([&] { return outputSignals->Starts() == 2; }, 5000));
	Drain();
	EXPECT_EQ(outputSignals->StopCodes().size(), 1u) << "the new live stopped";
	EXPECT_TRUE(obs_output_active(output));
	// Its picture still reaches the SDK.
	const uint64_t frames = AgoraProbe::Video().frames;
	EXPECT_TRUE(WaitUntil([&] { return AgoraProbe::Video().frames > frames + 5; }, 5000))
	    << "no more frames after the late leave";

	// Its own stop still ends it once the SDK confirms its leave.
	obs_output_stop(output);
	ASSERT_TRUE(WaitUntil([&] { return outputSignals->StopCodes().size() == 2; }, 5000));
	EXPECT_EQ(outputSignals->StopCodes().back(), OBS_OUTPUT_SUCCESS);
	Drain();
	EXPECT_EQ(outputSignals->StopCodes().size(), 2u);
}

TEST_F(BriskLinkFixture, VolumesAndPlaybackDevices)
{
	ASSERT_TRUE(Create());
	CallWithInt("SetPlaybackVolume", "volume", 50);
	EXPECT_EQ(AgoraProbe::PlaybackVolume(), 128);
	EXPECT_EQ(CallForInt("PlaybackVolume", "volume"), 50);
	AgoraProbe::SetPlaybackVolume(255);
	EXPECT_EQ(CallForInt("PlaybackVolume", "volume"), 100);

	// The current device comes first.
	CallWithString("SetPlaybackDevice", "deviceId", "standin-headphones");
	std::vector<PlaybackDeviceRecord> devices = EnumPlaybackDevices();
	ASSERT_EQ(devices.size(), 2u);
	EXPECT_STREQ(devices[0].id, "standin-headphones");

	// A mute the SDK refuses announces nothing.
	AgoraProbe::FailCall("setPlaybackDeviceMute", 3);
	CallWithBool("MutePlaybackDevice", "mute", true);
	EXPECT_TRUE(events.Events(InteractEvent::PlaybackDeviceMuted).empty());
	AgoraProbe::FailCall("setPlaybackDeviceMute", 0);
	CallWithBool("MutePlaybackDevice", "mute", true);
	ASSERT_EQ(events.Events(InteractEvent::PlaybackDeviceMuted).size(), 1u);
	EXPECT_TRUE(AgoraProbe::PlaybackMuted());
}

TEST_F(BriskLinkFixture, RemoteUsersAndTheirVolumes)
{
	ASSERT_TRUE(Create());
	ASSERT_TRUE(Start());
	ASSERT_TRUE(events.WaitFor(InteractEvent::CdnPushState));
	events.Clear();
	Emit([](IRtcEngineEventHandler *h) {
		h->onUserJoined(40002, 0);
		AudioVolumeInfo speakers[3];
		speakers[0].uid = 0, speakers[0].volume = 200;
		speakers[1].uid = 40001, speakers[1].volume = 200;
		speakers[2].uid = 40002, speakers[2].volume = 100;
		h->onAudioVolumeIndication(speakers, 3, 200);
		h->onActiveSpeaker(40002);
		h->onUserMuteVideo(40002, true);
		h->onUserOffline(40002, 0);
	});
	Drain();
	std::vector<std::pair<int64_t, std::string>> seen;
	for (const RtcEvent &event : events.Events())
		if (event.code != int64_t(InteractEvent::NetworkQuality))
			seen.emplace_back(event.code, event.uid);
	EXPECT_EQ(seen, (std::vector<std::pair<int64_t, std::string>>{
			    {2, "40002"}, {7, "40002"}, {8, "40002"}, {10, "40002"}, {2, "40002"}}));
	EXPECT_EQ(events.Events(InteractEvent::VolumeLevel).at(0).param, 3);
	EXPECT_EQ(events.Events(InteractEvent::ActiveSpeaker).at(0).paramSize, 0u);

	SetUserView("40002", 0x400002);
	auto canvas = AgoraProbe::Calls("setupRemoteVideo").back().args;
	EXPECT_EQ(ArgOf(canvas, "uid"), "uid=40002");
	EXPECT_EQ(ArgOf(canvas, "renderMode"), "renderMode=2");
	EXPECT_EQ(AgoraProbe::Calls("muteRemoteVideoStream").back().args,
		  (std::vector<std::string>{"40002", "0"}));
}

TEST_F(BriskLinkFixture, DestroyedBeforeTheLeaveIsConfirmed)
{
	for (int cycle = 0; cycle < 3; ++cycle) {
		AgoraProbe::SetAuto(cycle == 0);
		ASSERT_TRUE(Create());
		ASSERT_TRUE(Start());
		if (cycle == 0)
			ASSERT_TRUE(outputSignals->WaitForStart());
		else
			Emit([](IRtcEngineEventHandler *h) { h->onJoinChannelSuccess(room, 40001, 1); });
		AgoraProbe::SetAuto(false); // the leave stays unconfirmed
		Release();
		EXPECT_FALSE(AgoraProbe::EngineExists());
		EXPECT_FALSE(AgoraProbe::Emit([](IRtcEngineEventHandler *h) {
			h->onLeaveChannel(RtcStats());
		}));
		EXPECT_EQ(AgoraProbe::Calls("release").back().args[0], "1");
	}
}

} // namespace
