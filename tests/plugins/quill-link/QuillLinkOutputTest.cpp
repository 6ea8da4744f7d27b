// The quill_link output under a real media core over the TRTC stand-in: set-up, going live
// as host, the app-data messages, the stop codes of a refused entry and a push that never
// ran, the re-push, remote users, the mix's arming and the playback devices.

#include "QuillTestSupport.h"

#include <algorithm>
#include <chrono>

namespace
{

using Clock = std::chrono::steady_clock;

// Flattens the probe's whole call log, in call order, into lines such as "setLogLevel 2".
// Comparing that list with an expected one checks names, arguments and order together, and an
// extra call fails it as surely as a missing one.
std::vector<std::string> CallLines()
{
	std::vector<std::string> lines;
	for (const auto &call : TrtcProbe::Calls()) {
		std::string line = call.name;
		for (const auto &arg : call.args)
			line += " " + arg;
		lines.push_back(line);
	}
	return lines;
}

// The text keeps its field name, as in "videoWidth=640", so expected values are written the same
// way. A call that was never made gives an empty string instead of reading the back of an empty
// list.
std::string Last(const std::string &name, const std::string &field)
{
	auto calls = TrtcProbe::Calls(name);
	return calls.empty() ? "" : ArgOf(calls.back().args, field);
}

// Where the last mix puts its user of that index: "left,top right,bottom".
std::string MixPlace(int index)
{
	const std::string rect = "mixUsersArray[" + std::to_string(index) + "].rect.";
	auto value = [&](const char *edge) {
		const std::string arg = Last("setMixTranscodingConfig", rect + edge);
		// For a text without "=", find gives npos and npos + 1 wraps to 0, so substr returns the
		// text unchanged instead of throwing.
		return arg.substr(arg.find('=') + 1);
	};
	return value("left") + "," + value("top") + " " + value("right") + "," + value("bottom");
}

TEST_F(QuillLinkFixture, SetUpHandsTheSdkItsLogFolderAndListener)
{
	EXPECT_STREQ(obs_output_get_display_name(RtcOutput::QuillLinkId), "QuillLink");
	EXPECT_EQ(obs_get_output_flags(RtcOutput::QuillLinkId),
		  uint32_t(OBS_OUTPUT_VIDEO | OBS_OUTPUT_AUDIO));
	ASSERT_TRUE(Create());
	// The list is exact, so it also shows that creating the output does not enter a room yet.
	EXPECT_EQ(CallLines(), (std::vector<std::string>{
				   "getTRTCShareInstance", "setLogDirPath " + logFolder,
				   "setLogLevel 2", "addCallback callback", "getDeviceManager",
				   "setDefaultStreamRecvMode 1 1", "enableAudioVolumeEvaluation 1000"}));
}

TEST_F(QuillLinkFixture, HostEntersPushesAndSendsAppData)
{
	ASSERT_TRUE(Create());
	ASSERT_TRUE(Start());
	ASSERT_TRUE(outputSignals->WaitForStart());

	auto enter = TrtcProbe::Calls("enterRoom");
	ASSERT_EQ(enter.size(), 1u);
	EXPECT_EQ(ArgOf(enter[0].args, "sdkAppId"), "sdkAppId=1400188366");
	EXPECT_EQ(ArgOf(enter[0].args, "strRoomId"), "strRoomId=c100002");
	EXPECT_EQ(ArgOf(enter[0].args, "role"), "role=20");
	EXPECT_EQ(ArgOf(enter[0].args, "streamId"), "streamId=s100002");
	EXPECT_EQ(ArgOf(enter[0].args, "scene"), "scene=1");
	auto encoder = TrtcProbe::Calls("callExperimentalAPI");
	ASSERT_EQ(encoder.size(), 2u);
	// Start asks for 400, but the table of QuillBitrate gives 550 for 640 x 360 at 15 frames, and
	// the higher figure is sent.
	EXPECT_NE(encoder[0].args[0].find("\"videoWidth\":640,\"videoHeight\":360,\"videoFps\":15,"
					  "\"videoBitrate\":550,\"streamType\":0"),
		  std::string::npos);
	EXPECT_NE(encoder[1].args[0].find("\"videoWidth\":256,\"videoHeight\":144"), std::string::npos);
	EXPECT_EQ(Last("startPublishCDNStream", "appId"), "appId=1256786210");
	EXPECT_EQ(Last("startPublishCDNStream", "bizId"), "bizId=30581");
	ASSERT_TRUE(events.WaitFor(InteractEvent::CdnPushState));
	EXPECT_EQ(events.Events(InteractEvent::LocalJoinLeave).at(0).uid, "20001");

	// The first message at once, then one every two seconds (the mean of two intervals, so
	// one late wake-up on a busy machine does not count).
	ASSERT_TRUE(WaitUntil([] { return TrtcProbe::Calls("sendSEIMsg").size() >= 3; }, 7000));
	auto messages = TrtcProbe::Calls("sendSEIMsg");
	int first = -1;
	ASSERT_EQ(sscanf(messages[0].args[0].c_str(), "{\"app_data\":\"%d\"}", &first), 1);
	EXPECT_LT(first, 50);
	EXPECT_EQ(messages[0].args[1], "1");
	// The first and third messages must lie 3800 to 4200 ms apart. A third message that is 150 ms
	// late gives a mean of 2075 and still passes.
	EXPECT_NEAR(double(messages[2].atMs - messages[0].atMs) / 2, 2000.0, 100.0);

	// The canvas arrives at the asked size as I420 while the output is live.
	ASSERT_TRUE(WaitUntil([] { return TrtcProbe::Video().frames >= 5; }, 5000));
	EXPECT_EQ(TrtcProbe::Video().width, 640);
	EXPECT_EQ(TrtcProbe::Video().format, 1);
	EXPECT_EQ(TrtcProbe::Audio().sampleRate, 48000);

	// The worker is woken, not waited out: the stop is prompt.
	auto before = Clock::now();
	obs_output_stop(output);
	auto stopMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before);
	// The worker sleeps about two seconds between messages, so a stop that waited for it to wake
	// by itself would usually break this bound.
	EXPECT_LT(stopMs.count(), 100);
	// Taken only after the stop has returned, so a message sent while the stop was under way is
	// not counted as a late one.
	const std::vector<TrtcProbe::Call> sentBefore = TrtcProbe::Calls("sendSEIMsg");
	ASSERT_TRUE(outputSignals->WaitForStop());
	EXPECT_EQ(outputSignals->StopCodes().at(0), 0);
	Drain();
	// And the worker is gone: nothing comes when its next message was due, and later.
	const int64_t nextDueMs = sentBefore.back().atMs + 2000;
	// Steady-clock milliseconds, because the result is subtracted from a time built on atMs and
	// both must count from the same epoch.
	const int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
				  Clock::now().time_since_epoch())
				  .count();
	// Success here means running into the timeout, one second past the due time. With the last
	// message at 10000 and now at 10300, the next was due at 12000 and the wait is 2700 ms. The
	// max keeps the timeout from going negative when that moment has already passed.
	EXPECT_FALSE(WaitUntil([&] { return TrtcProbe::Calls("sendSEIMsg").size() > sentBefore.size(); },
			       int(std::max<int64_t>(nextDueMs + 1000 - nowMs, 0))))
	    << "an app-data message after the stop";
	EXPECT_EQ(TrtcProbe::Calls("stopPublishCDNStream").size(), 1u);
	EXPECT_EQ(TrtcProbe::Calls("exitRoom").size(), 1u);
}

// I420 keeps one chroma sample for each 2 x 2 block of pixels, so an odd width or height has no
// whole number of samples. 641 x 361 must become 640 x 360.
TEST_F(QuillLinkFixture, OddSizesAreCutToWholeChromaSamples)
{
	ASSERT_TRUE(Create());
	ASSERT_TRUE(Start(641, 361, 15, 400, 1));
	ASSERT_TRUE(outputSignals->WaitForStart());
	ASSERT_TRUE(WaitUntil([] { return TrtcProbe::Video().frames >= 2; }, 5000));
	EXPECT_EQ(TrtcProbe::Video().width, 640);
	EXPECT_EQ(TrtcProbe::Video().height, 360);
	// One full luma plane and two chroma planes of a quarter each: 230400 + 2 * 57600 = 345600
	// bytes.
	EXPECT_EQ(TrtcProbe::Video().bytes, 640u * 360 * 3 / 2);
}

// One way for a start to fail. The settings are laid over the fixture's defaults, and the script
// then plays the SDK's answers by hand.
struct Refusal {
	const char *name;
	std::map<std::string, std::string> settings;
	std::function<void()> script;
	// Compared only when starts is true, since a start refused on the spot returns from the test
	// before any stop code is read.
	long long stopCode;
	bool starts; // whether obs_output_start itself succeeds
};

// The parameter is an index into the table inside the test body, so the instantiated range has to
// match the number of rows there.
class QuillLinkRefusals : public QuillLinkFixture, public testing::WithParamInterface<int>
{
};

TEST_P(QuillLinkRefusals, EndWithTheirStopCode)
{
	const Refusal refusals[] = {
		{"entry refused",
		 {},
		 [] {
			 // A negative result is a refused entry, while a positive one, like the 12 in the next
			 // case, means the room was entered.
			 TrtcProbe::Emit([](trtc::ITRTCCloudCallback *c) { c->onEnterRoom(-3320); });
		 },
		 OBS_OUTPUT_CONNECT_FAILED,
		 true},
		{"push never runs",
		 {},
		 [] {
			 TrtcProbe::Emit([](trtc::ITRTCCloudCallback *c) { c->onEnterRoom(12); });
			 // The entry has to be handled before the push result follows, as this case is about a
			 // push refused inside a room that was joined.
			 TrtcProbe::WaitIdle();
			 TrtcProbe::Emit([](trtc::ITRTCCloudCallback *c) {
				 c->onStartPublishCDNStream(-3323, "relay refused");
			 });
		 },
		 OBS_OUTPUT_INVALID_STREAM,
		 true},
		{"application id not a number", {{RtcOutput::Key::AppId, "trtc-app"}}, [] {}, 0, false},
	};
	const Refusal &refusal = refusals[GetParam()];
	SCOPED_TRACE(refusal.name);
	// Must come before Start. Otherwise the probe answers the entry by itself and the output could
	// go live before the script runs.
	TrtcProbe::SetAuto(false);
	ASSERT_TRUE(Create(refusal.settings));
	ASSERT_EQ(Start(), refusal.starts);
	if (!refusal.starts) {
		// A bad application id is caught before the SDK is asked to enter anything.
		EXPECT_TRUE(TrtcProbe::Calls("enterRoom").empty());
		return;
	}
	refusal.script();
	ASSERT_TRUE(outputSignals->WaitForStop());
	EXPECT_EQ(outputSignals->StopCodes().at(0), refusal.stopCode);
	EXPECT_EQ(outputSignals->Starts(), 0);
	// Here the room had already been entered, so ending the output must also leave it, exactly
	// once.
	if (refusal.stopCode == OBS_OUTPUT_INVALID_STREAM) {
		Drain();
		EXPECT_EQ(TrtcProbe::Calls("exitRoom").size(), 1u);
	}
}

// Range excludes its end, so this runs indexes 0, 1 and 2. A row added to the table is not run
// until the end is raised.
INSTANTIATE_TEST_SUITE_P(Faults, QuillLinkRefusals, testing::Range(0, 3));

TEST_F(QuillLinkFixture, PushFailureWhileRunningIsPushedAgain)
{
	ASSERT_TRUE(Create());
	ASSERT_TRUE(Start());
	ASSERT_TRUE(events.WaitFor(InteractEvent::CdnPushState));
	auto failedAt = Clock::now();
	Emit([](trtc::ITRTCCloudCallback *c) { c->onStartPublishCDNStream(-3323, "relay lost"); });
	ASSERT_TRUE(WaitUntil([] { return TrtcProbe::Calls("startPublishCDNStream").size() == 2; }));
	// The second push must not follow the failure at once. The clock was read before the callback
	// was emitted, so the measured time includes its delivery.
	EXPECT_GE(Clock::now() - failedAt, std::chrono::milliseconds(480));
	ASSERT_TRUE(events.WaitFor(InteractEvent::CdnPushState, 3));
	std::vector<int64_t> states;
	for (const RtcEvent &event : events.Events(InteractEvent::CdnPushState))
		states.push_back(event.param);
	// 3 is reported when the push runs, 2 when it is lost and 3 again after the second push.
	EXPECT_EQ(states, (std::vector<int64_t>{3, 2, 3}));
	// A push that has run once is retried without ending the output, unlike the refusal case where
	// it never ran.
	EXPECT_TRUE(outputSignals->StopCodes().empty());
}

TEST_F(QuillLinkFixture, RemoteUsersCountAsMutedUntilTheirStreamsArrive)
{
	ASSERT_TRUE(Create());
	ASSERT_TRUE(Start());
	ASSERT_TRUE(events.WaitFor(InteractEvent::CdnPushState));
	// Drops what going live reported, so the exact list below holds the scripted callbacks' events
	// only.
	events.Clear();
	Emit([](trtc::ITRTCCloudCallback *c) {
		c->onRemoteUserEnterRoom("20002");
		c->onUserVideoAvailable("20002", true);
		trtc::TRTCVolumeInfo volumes[2];
		volumes[0].userId = "20002";
		volumes[0].volume = 57;
		// The user id is left unset, and the output reports this entry under its own uid, as the
		// last check shows.
		volumes[1].volume = 120; // the local user
		c->onUserVoiceVolume(volumes, 2, 60);
		c->onRemoteUserLeaveRoom("20002", 0);
	});
	Drain();
	std::vector<std::pair<int64_t, int64_t>> seen;
	for (const RtcEvent &event : events.Events())
		if (event.code != int64_t(InteractEvent::NetworkQuality))
			seen.emplace_back(event.code, event.param);
	// In order: the join (2, 0), both mutes set (10 and 9 at 1), video unmuted by its arrival (10,
	// 0), the two volume levels and the leave (2, 1). Volume 57 becomes level 5 and 120 is capped
	// at 9. Code 9 stays at 1, since no callback announces that stream.
	EXPECT_EQ(seen, (std::vector<std::pair<int64_t, int64_t>>{
			    {2, 0}, {10, 1}, {9, 1}, {10, 0}, {7, 5}, {7, 9}, {2, 1}}));
	EXPECT_EQ(events.Events(InteractEvent::VolumeLevel).at(1).uid, "20001");
}

TEST_F(QuillLinkFixture, TheMixIsArmedByTheFirstListOfTwo)
{
	ASSERT_TRUE(Create());
	ASSERT_TRUE(Start(1280, 720, 30, 1500, 1));
	ASSERT_TRUE(outputSignals->WaitForStart());
	UpdateStreamMixLayout({"20001"});
	EXPECT_TRUE(TrtcProbe::Calls("setMixTranscodingConfig").empty());
	UpdateStreamMixLayout({"20001", "20002", "20003", "20004", "20005"});
	auto mixes = TrtcProbe::Calls("setMixTranscodingConfig");
	ASSERT_EQ(mixes.size(), 1u);
	EXPECT_EQ(ArgOf(mixes[0].args, "mixUsersArraySize"), "mixUsersArraySize=5");
	// The last row holds two tiles of 426.67, so it starts at (1280 - 853.33) / 2 = 213, and its
	// second tile starts at 640.
	EXPECT_EQ(ArgOf(mixes[0].args, "mixUsersArray[3].rect.left"), "mixUsersArray[3].rect.left=213");
	EXPECT_EQ(ArgOf(mixes[0].args, "mixUsersArray[4].rect.left"), "mixUsersArray[4].rect.left=640");
	EXPECT_EQ(ArgOf(mixes[0].args, "mixUsersArray[0].rect.top"), "mixUsersArray[0].rect.top=120");
	EXPECT_EQ(ArgOf(mixes[0].args, "audioBitrate"), "audioBitrate=128");
	EXPECT_EQ(ArgOf(mixes[0].args, "appId"), "appId=1256786210");
	// A new mix mode places the five at once, and stays for the lists after it.
	const struct {
		int mode;
		const char *second, *fifth; // "left,top right,bottom"
	} modes[] = {
	    {2, "0,600 213,720", "640,600 853,720"}, // under the main user, in a strip
	    {0, "0,0 1,1", "0,0 1,1"},               // the main user alone
	};
	// In mode 2 a tile is a sixth of the width, 213.33, so user 1 spans 0 to 213 and user 4 spans
	// 640 to 853. In mode 0 the others shrink to a single pixel but stay in the mix.
	for (const auto &m : modes) {
		CallWithInt("SetMixLayoutMode", "mixlayout", m.mode);
		EXPECT_EQ(MixPlace(0), "0,0 1280,720") << "mode " << m.mode;
		EXPECT_EQ(MixPlace(1), m.second) << "mode " << m.mode;
		EXPECT_EQ(MixPlace(4), m.fifth) << "mode " << m.mode;
	}
	UpdateStreamMixLayout({"20001", "20002"});
	EXPECT_EQ(MixPlace(1), "0,0 1,1") << "a new list keeps the mode";
	// Armed, a list of one is applied too, and so is a new encoder size.
	const size_t mixed = TrtcProbe::Calls("setMixTranscodingConfig").size();
	UpdateStreamMixLayout({"20001"});
	EXPECT_EQ(TrtcProbe::Calls("setMixTranscodingConfig").size(), mixed + 1);
	calldata_t data;
	calldata_init(&data);
	calldata_set_int(&data, "width", 640);
	calldata_set_int(&data, "height", 360);
	calldata_set_int(&data, "fps", 15);
	calldata_set_int(&data, "bitrate", 400);
	Call("ResetVideoEncoder", &data);
	calldata_free(&data);
	EXPECT_EQ(Last("setMixTranscodingConfig", "videoWidth"), "videoWidth=640");
	// Two encoder calls came from the start, for the main and the small stream. The reset adds
	// only one, for the main stream.
	EXPECT_EQ(TrtcProbe::Calls("callExperimentalAPI").size(), 3u) << "no second small stream";
}

// The engine's "MuteAllRemoteVideoStream" stops the remote users' video and leaves their
// sound alone.
TEST_F(QuillLinkFixture, MutingAllRemoteVideoMutesVideoNotSound)
{
	ASSERT_TRUE(Create());
	// Removes the set-up calls, so the comparison below would show any additional call, such as
	// one that mutes sound.
	TrtcProbe::ClearCalls();
	CallWithBool(RtcOutput::Proc::MuteAllRemoteVideoStream.name, RtcOutput::Arg::Mute, true);
	CallWithBool(RtcOutput::Proc::MuteAllRemoteVideoStream.name, RtcOutput::Arg::Mute, false);
	EXPECT_EQ(CallLines(), (std::vector<std::string>{"muteAllRemoteVideoStreams 1",
							 "muteAllRemoteVideoStreams 0"}));
}

TEST_F(QuillLinkFixture, PlaybackDevicesThroughTheSpeakerManager)
{
	ASSERT_TRUE(Create());
	std::vector<PlaybackDeviceRecord> devices = EnumPlaybackDevices();
	// The order is that of the list given in the fixture's SetUp, which makes the headphones index
	// 1.
	ASSERT_EQ(devices.size(), 2u);
	EXPECT_STREQ(devices[1].id, "standin-headphones");
	CallWithString("SetPlaybackDevice", "deviceId", "standin-headphones");
	EXPECT_EQ(TrtcProbe::CurrentPlaybackDevice(), "standin-headphones");
	CallWithInt("SetPlaybackVolume", "volume", 60);
	// The fixture starts the volume at 80, so reading 60 back shows that the set took effect.
	EXPECT_EQ(CallForInt("PlaybackVolume", "volume"), 60);
	CallWithBool("MutePlaybackDevice", "mute", true);
	EXPECT_TRUE(TrtcProbe::PlaybackMuted());
	ASSERT_EQ(events.Events(InteractEvent::PlaybackDeviceMuted).size(), 1u);
	EXPECT_EQ(events.Events(InteractEvent::PlaybackDeviceMuted)[0].param, 1);
}

// Repeating the cycle shows that a new engine can be created after the previous one was destroyed
// in the middle of a session.
TEST_F(QuillLinkFixture, DestroyedLiveWithoutAStopIsClean)
{
	for (int cycle = 0; cycle < 3; ++cycle) {
		ASSERT_TRUE(Create());
		ASSERT_TRUE(Start());
		ASSERT_TRUE(outputSignals->WaitForStart());
		// The first message proves the worker is running, so Release has a live thread to end.
		ASSERT_TRUE(WaitUntil([] { return !TrtcProbe::Calls("sendSEIMsg").empty(); }));
		Release();
		EXPECT_FALSE(TrtcProbe::EngineExists());
		// Without this, the next cycle's wait would be met at once by this cycle's messages.
		TrtcProbe::ClearCalls();
	}
}

} // namespace
