// The zephyr_link output's life under a real media core: registration, set-up, going live
// as host and as listener, the stop codes of failed joins and pushes, the CDN push's
// re-push, frames only while active, and destroy while the SDK is busy.

#include "ZephyrTestSupport.h"

#include <chrono>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;

TEST_F(ZephyrLinkFixture, RegistersOneRawOutputWithFifteenProcedures)
{
	EXPECT_STREQ(obs_output_get_display_name(RtcOutput::ZephyrLinkId), "ZephyrLink");
	// Compared for equality, so a further flag such as OBS_OUTPUT_ENCODED fails too: the output
	// takes raw frames.
	EXPECT_EQ(obs_get_output_flags(RtcOutput::ZephyrLinkId),
		  uint32_t(OBS_OUTPUT_VIDEO | OBS_OUTPUT_AUDIO));
	ASSERT_TRUE(Create());
	const char *names[] = {"SetUserView",       "SetUserStreamType",    "SetClientRole",
			       "ResetVideoEncoder", "MuteLocalAudioStream", "MuteLocalVideoStream",
			       "MuteAllRemoteVideoStream", "UpdateStreamMixLayout",
			       "SetMixLayoutMode",  "EnumPlaybackDevices",  "SetPlaybackDevice",
			       "PlaybackVolume",    "SetPlaybackVolume",    "PlaybackDeviceMute",
			       "MutePlaybackDevice"};
	for (const char *name : names) {
		calldata_t data;
		calldata_init(&data);
		// The call returns false for a name nobody registered. The calldata is empty, so the
		// procedures also have to cope with missing arguments.
		EXPECT_TRUE(proc_handler_call(obs_output_get_proc_handler(output), name, &data))
		    << name;
		calldata_free(&data);
	}
}

TEST_F(ZephyrLinkFixture, EmptyAppIdIsCreatedButNeverStarts)
{
	// Creating succeeds without an app id; only the start is refused, and by then the SDK must not
	// have been touched at all.
	ASSERT_TRUE(Create({{RtcOutput::Key::AppId, ""}}));
	EXPECT_FALSE(Start());
	EXPECT_TRUE(UCloudRtcProbe::Calls().empty());
	EXPECT_FALSE(UCloudRtcProbe::EngineExists());
}

TEST_F(ZephyrLinkFixture, SetUpConfiguresTheSdkInOrder)
{
	ASSERT_TRUE(Create());
	// The whole list is compared, so an extra, missing or moved call fails. All of this happens at
	// creation, before any start. The default devices are looked up and then selected by id, and
	// the speaker volume is read after the playout device is set.
	std::vector<std::string> expected = {
		"UCloudRtcEngine::sharedInstance consoleLog=0 logDir=" + logFolder +
		    " logName=zephyr_link logMaxBytes=2147483647",
		"regRtcEventListener listener", "regDeviceChangeCallback callback",
		"setChannelType 1", "setAutoPublish 0", "setStreamRole 2", "setTokenSecKey set",
		"setAudioOnlyMode 0", "enableExtendVideoSource 0 1", "enableExtendAudioSource 1",
		"setAutoSubscribe 1", "enableLocalPreview 0", "InitAudioMoudle", "InitVideoMoudle",
		"getDefaultRecordDevice", "setRecordDevice deviceId=standin-microphone",
		"getDefaultPlayoutDevice", "setPlayoutDevice deviceId=standin-speakers",
		"getSpeakerVolume"};
	std::vector<std::string> made;
	for (const auto &call : UCloudRtcProbe::Calls()) {
		std::string line = call.name;
		for (const auto &arg : call.args)
			line += " " + arg;
		made.push_back(line);
	}
	EXPECT_EQ(made, expected);
	EXPECT_EQ(UCloudRtcProbe::LogFilePath(), logFolder + "/zephyr_link.log");
}

TEST_F(ZephyrLinkFixture, HostPublishesPushesAndGoesLiveWhenThePushRuns)
{
	ASSERT_TRUE(Create());
	ASSERT_TRUE(Start(640, 360, 15, 400, 1));
	// The SDK is given a quarter more than was asked: 400 becomes 500.
	EXPECT_EQ(LastArg("setVideoProfile", "bitrateKbps"), "bitrateKbps=500");
	EXPECT_EQ(LastArg("joinChannel", "userId"), "userId=30001");
	// For a host this signal comes when the push runs, not at the join, so join, publish and push
	// have all been through the SDK once it returns.
	ASSERT_TRUE(outputSignals->WaitForStart());

	auto joined = events.Events(InteractEvent::LocalJoinLeave);
	ASSERT_EQ(joined.size(), 1u);
	EXPECT_EQ(joined[0].uid, "30001");
	EXPECT_EQ(joined[0].paramSize, 1u);
	EXPECT_EQ(joined[0].param, 0);
	for (const char *call : {"enableVolumeIndication", "configRemoteVideoRender",
				 "configRemoteAudioPlay", "enableNetworkQualityReport", "publish"})
		EXPECT_EQ(CallCount(call), 1u) << call;
	EXPECT_EQ(UCloudRtcProbe::Calls("setAudioProfile").at(0).args.at(0), "4"); // stereo
	EXPECT_EQ(LastArg("addPublishStreamUrl", "url"), std::string("url=") + url);
	EXPECT_EQ(LastArg("addPublishStreamUrl", "users[0].userId"), "users[0].userId=30001");
	EXPECT_EQ(LastArg("addPublishStreamUrl", "layout"), "layout=5");
	EXPECT_EQ(LastArg("addPublishStreamUrl", "frameRate"), "frameRate=15");

	ASSERT_TRUE(events.WaitFor(InteractEvent::CdnPushState));
	// Param 3 reports a running push; one being added again is reported as 2.
	EXPECT_EQ(events.Events(InteractEvent::CdnPushState)[0].param, 3);
	EXPECT_EQ(events.Events(InteractEvent::CdnPushState)[0].paramSize, 8u);
	ASSERT_TRUE(WaitUntil([] { return UCloudRtcProbe::Video().frames >= 5; }));
	EXPECT_EQ(UCloudRtcProbe::Video().width, 640);
	// I420 takes one and a half bytes a pixel, here 345600 bytes.
	EXPECT_EQ(UCloudRtcProbe::Video().bytes, 640u * 360 * 3 / 2);
	ASSERT_TRUE(WaitUntil([] { return UCloudRtcProbe::Audio().frames >= 5; }));
	EXPECT_EQ(UCloudRtcProbe::Audio().channels, 2);
	EXPECT_EQ(UCloudRtcProbe::Audio().sampleRate, 48000);

	obs_output_stop(output);
	ASSERT_TRUE(outputSignals->WaitForStop());
	EXPECT_EQ(outputSignals->StopCodes().at(0), 0);
	auto calls = UCloudRtcProbe::Calls();
	// Finds the last index of both calls. 0 serves as "not found", which works because the list
	// starts with the set-up's sharedInstance call.
	size_t removed = 0, left = 0;
	for (size_t i = 0; i < calls.size(); ++i) {
		removed = calls[i].name == "removePublishStreamUrl" ? i : removed;
		left = calls[i].name == "leaveChannel" ? i : left;
	}
	EXPECT_TRUE(removed && left && removed < left) << "the push goes before the room";
	// Waited for rather than read, as the last event, code 0 with param 1 for leaving, may come
	// after the stop signal.
	EXPECT_TRUE(events.WaitUntil([](const std::vector<RtcEvent> &all) {
		return !all.empty() && all.back().code == 0 && all.back().param == 1;
	}));
}

TEST_F(ZephyrLinkFixture, ListenerCapturesAtJoinAndPublishesNothing)
{
	ASSERT_TRUE(Create({{RtcOutput::Key::UserType, "student"}}));
	ASSERT_TRUE(Start());
	ASSERT_TRUE(outputSignals->WaitForStart());
	// The counts below must be 0, so anything still on its way has to be handled before they are
	// read.
	Drain();
	EXPECT_EQ(CallCount("publish"), 0u);
	EXPECT_EQ(CallCount("addPublishStreamUrl"), 0u);
	EXPECT_TRUE(WaitUntil([] { return UCloudRtcProbe::Video().frames > 0; }));
}

TEST_F(ZephyrLinkFixture, GuestOnStagePublishesAtJoin)
{
	ASSERT_TRUE(Create({{RtcOutput::Key::UserType, "guest"}}));
	// The role is set before the start and has to be kept until the join. It makes the guest
	// publish, but the CDN push stays with the host.
	CallWithInt("SetClientRole", "client_role", 1);
	ASSERT_TRUE(Start());
	ASSERT_TRUE(outputSignals->WaitForStart());
	Drain();
	EXPECT_EQ(CallCount("publish"), 1u);
	EXPECT_EQ(CallCount("addPublishStreamUrl"), 0u);
}

TEST_F(ZephyrLinkFixture, JoinRefusedByTheCallLeavesNoTap)
{
	// Here the call itself fails, so the start returns false directly. A join refused later by a
	// report ends in a stop signal instead.
	UCloudRtcProbe::FailCall("joinChannel", -4);
	ASSERT_TRUE(Create());
	EXPECT_FALSE(Start());
	// The scripted result belongs to the probe and not to this fixture, so it is taken back here.
	UCloudRtcProbe::FailCall("joinChannel", 0);
}

TEST_F(ScriptedHostFixture, FailedJoinStopsWithConnectFailedAndNoFrames)
{
	// The join call was accepted and the failure comes as a report, after the start has returned.
	// The stop code is then the way to tell libobs.
	UCloudRtcProbe::EmitJoinRoom(5002, "token refused", "30001", "c100003");
	ASSERT_TRUE(outputSignals->WaitForStop());
	EXPECT_EQ(outputSignals->StopCodes(), std::vector<long long>{OBS_OUTPUT_CONNECT_FAILED});
	EXPECT_TRUE(events.Events().empty());
	// A frame that must not come cannot be waited for, so it is given 200 ms in which to show up.
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	EXPECT_EQ(UCloudRtcProbe::Video().frames, 0u);
}

TEST_F(ScriptedHostFixture, FramesReachTheSdkOnlyWhileActive)
{
	// Joined and published, with the push added but not yet reported as running: the output is not
	// active, so neither picture nor sound may reach the SDK.
	UCloudRtcProbe::EmitJoinRoom(0, "ok", "30001", "c100003");
	UCloudRtcProbe::EmitLocalPublish(0, "ok", "30001", 1);
	Drain();
	ASSERT_EQ(CallCount("addPublishStreamUrl"), 1u);
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	EXPECT_EQ(UCloudRtcProbe::Video().frames, 0u) << "the push has not run yet";
	EXPECT_EQ(UCloudRtcProbe::Audio().frames, 0u);

	// State 1 says the push runs. That report alone brings the start signal and opens the way for
	// frames.
	UCloudRtcProbe::EmitRtmpStreamingStateChanged(1, url, 0);
	ASSERT_TRUE(outputSignals->WaitForStart());
	ASSERT_TRUE(WaitUntil([] { return UCloudRtcProbe::Video().frames >= 3; }));

	obs_output_stop(output);
	ASSERT_TRUE(outputSignals->WaitForStop());
	// Read after the stop signal; from here on the count must stand still.
	uint64_t after = UCloudRtcProbe::Video().frames;
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	EXPECT_EQ(UCloudRtcProbe::Video().frames, after);
}

TEST_F(ScriptedHostFixture, FirstPublishFailureStopsTheHostAndLeaves)
{
	UCloudRtcProbe::EmitJoinRoom(0, "ok", "30001", "c100003");
	// This is the first publish of the session, so its failure ends the start: the output stops,
	// leaves the room and never adds a push. Once live, the same code only leads to another try.
	UCloudRtcProbe::EmitLocalPublish(5016, "publish failed", "30001", 1);
	ASSERT_TRUE(outputSignals->WaitForStop());
	EXPECT_EQ(outputSignals->StopCodes().at(0), OBS_OUTPUT_CONNECT_FAILED);
	Drain();
	EXPECT_EQ(CallCount("leaveChannel"), 1u);
	EXPECT_EQ(CallCount("addPublishStreamUrl"), 0u);
}

TEST_F(ScriptedHostFixture, LaterPublishFailureRepublishesAfter400Ms)
{
	GoLive();
	auto failed = Clock::now();
	UCloudRtcProbe::EmitLocalPublish(5016, "publish failed", "30001", 1);
	// One publish came from going live, the second is the retry.
	ASSERT_TRUE(WaitUntil([this] { return CallCount("publish") == 2; }));
	// The clock started before the failure was reported, so the whole delay is measured; 390
	// leaves 10 ms of slack for timers.
	EXPECT_GE(Clock::now() - failed, std::chrono::milliseconds(390));
	EXPECT_TRUE(outputSignals->StopCodes().empty());
}

TEST_F(ScriptedHostFixture, PushFailingBeforeItRanStopsWithInvalidStream)
{
	UCloudRtcProbe::EmitJoinRoom(0, "ok", "30001", "c100003");
	UCloudRtcProbe::EmitLocalPublish(0, "ok", "30001", 1);
	// State 2 before any state 1 means the push never ran. That is fatal: no push event goes out,
	// and start is never signalled.
	UCloudRtcProbe::EmitRtmpStreamingStateChanged(2, url, 0);
	ASSERT_TRUE(outputSignals->WaitForStop());
	EXPECT_EQ(outputSignals->StopCodes().at(0), OBS_OUTPUT_INVALID_STREAM);
	Drain();
	EXPECT_EQ(CallCount("leaveChannel"), 1u);
	EXPECT_TRUE(events.Events(InteractEvent::CdnPushState).empty());
	EXPECT_EQ(outputSignals->Starts(), 0);
}

TEST_F(ScriptedHostFixture, PushFailingWhileRunningIsAddedAgainAfterASecond)
{
	GoLive();
	ASSERT_EQ(events.Events(InteractEvent::CdnPushState).size(), 1u);
	// States 2 and 4 are handled alike once the push has run.
	for (int state : {2, 4}) {
		size_t adds = CallCount("addPublishStreamUrl");
		auto failed = Clock::now();
		UCloudRtcProbe::EmitRtmpStreamingStateChanged(state, url, 0);
		ASSERT_TRUE(WaitUntil([&] { return CallCount("addPublishStreamUrl") == adds + 1; }));
		EXPECT_GE(Clock::now() - failed, std::chrono::milliseconds(990)) << state;
		auto pushes = events.Events(InteractEvent::CdnPushState);
		EXPECT_EQ(pushes.back().param, 2);
		// adds was counted before the failure, so there is one removal for each push added
		// earlier: 1 in the first round, 2 in the second.
		EXPECT_EQ(CallCount("removePublishStreamUrl"), adds) << "removed before added";
	}
	UCloudRtcProbe::EmitRtmpStreamingStateChanged(1, url, 0);
	// The fourth event is the recovery: one came from going live and one from each of the two
	// failures.
	ASSERT_TRUE(events.WaitFor(InteractEvent::CdnPushState, 4));
	EXPECT_EQ(events.Events(InteractEvent::CdnPushState).back().param, 3);
	EXPECT_TRUE(outputSignals->StopCodes().empty());
	// A push that recovers is not a second start for libobs.
	EXPECT_EQ(outputSignals->Starts(), 1);
}

TEST_F(ScriptedHostFixture, PushReportsAfterTheStopChangeNothing)
{
	GoLive();
	obs_output_stop(output);
	ASSERT_TRUE(outputSignals->WaitForStop());
	// The stop's own calls and events have to be through before both records are cleared, or they
	// would be taken for answers to the late reports.
	Drain();
	UCloudRtcProbe::ClearCalls();
	events.Clear();
	for (int state : {2, 4, 1, 3})
		UCloudRtcProbe::EmitRtmpStreamingStateChanged(state, url, 0);
	Drain();
	EXPECT_TRUE(events.Events().empty());
	EXPECT_TRUE(UCloudRtcProbe::Calls().empty());
}

TEST_F(ScriptedHostFixture, DestroyWaitsForTheSdkThreadAndNothingArrivesAfter)
{
	GoLive();
	// The re-push handler now waits a second on the SDK's thread.
	UCloudRtcProbe::EmitRtmpStreamingStateChanged(2, url, 0);
	// The second push event, after the one from going live, shows that the handler has begun, so
	// the next reports queue up behind its wait.
	ASSERT_TRUE(events.WaitFor(InteractEvent::CdnPushState, 2));
	UCloudRtcProbe::EmitRemoteUserJoin("late");
	UCloudRtcProbe::EmitSubscribeResult(0, "ok", "late", 1);
	// The two reports for "late" are still pending here. They must be dropped and not delivered,
	// which the empty join list at the end checks.
	Release();
	EXPECT_FALSE(UCloudRtcProbe::EngineExists());
	// With the engine gone a report finds no one to take it, which the probe tells by returning
	// false.
	EXPECT_FALSE(UCloudRtcProbe::EmitSubscribeResult(0, "ok", "later", 1));
	size_t seen = events.Events().size();
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	EXPECT_EQ(events.Events().size(), seen);
	EXPECT_TRUE(events.Events(InteractEvent::RemoteUserJoinLeave).empty());
}

} // namespace
