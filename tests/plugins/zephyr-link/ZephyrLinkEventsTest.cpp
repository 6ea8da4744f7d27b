// The SDK's reports turned into "InteractEngineCallback" events: remote users and their
// mutes, re-joins, network quality and volume tables, and the calldata of each code.

#include "ZephyrTestSupport.h"

namespace
{

// A fixture whose tests start inside the room: the successful join is reported and its events are
// dropped before the test body runs. From there a test feeds reports to the probe, drains them and
// compares the events that came out, so an expected list holds only what the test's own reports
// caused.
class ZephyrLinkEvents : public ScriptedHostFixture
{
protected:
	void SetUp() override
	{
		ScriptedHostFixture::SetUp();
		UCloudRtcProbe::EmitJoinRoom(0, "ok", "30001", "c100003");
		// The join's own events must have arrived before the Clear. One that came later would
		// stand at the head of the lists that tests compare whole.
		Drain();
		events.Clear();
	}

	// Keeps the events in order of arrival, so comparing the result checks order and number as
	// well as values. The uid and the sizes are left out and need checks of their own.
	std::vector<std::pair<int64_t, int64_t>> CodesAndParams()
	{
		std::vector<std::pair<int64_t, int64_t>> result;
		for (const RtcEvent &event : events.Events())
			result.emplace_back(event.code, event.param);
		return result;
	}
};

TEST_F(ZephyrLinkEvents, FirstSubscribedStreamAnnouncesTheUser)
{
	UCloudRtcProbe::EmitRemoteUserJoin("u1");
	Drain();
	EXPECT_TRUE(events.Events().empty()) << "a join alone says nothing";
	UCloudRtcProbe::EmitSubscribeResult(0, "ok", "u1", 1);
	Drain();
	auto joined = events.Events(InteractEvent::RemoteUserJoinLeave);
	ASSERT_EQ(joined.size(), 1u);
	EXPECT_EQ(joined[0].uid, "u1");
	// The size counts the terminating zero: two characters of "u1" and one more make 3.
	EXPECT_EQ(joined[0].uidSize, 3u);
	EXPECT_EQ(joined[0].param, 0);

	// Once the user has a view, a second stream moves the view and announces nothing.
	calldata_t data;
	calldata_init(&data);
	calldata_set_int(&data, "window_id", 0x400001);
	calldata_set_string(&data, "userId", "u1");
	Call("SetUserView", &data);
	calldata_free(&data);
	// 5012 is not 0, yet it has to count as a subscribed stream: the view moves to it just the
	// same.
	UCloudRtcProbe::EmitSubscribeResult(5012, "subscribed", "u1", 2);
	Drain();
	EXPECT_EQ(events.Events(InteractEvent::RemoteUserJoinLeave).size(), 1u);
	// Media type 2 takes the view over from type 1, so one start and one stop are expected. Which
	// of them comes first is not checked here.
	EXPECT_EQ(LastArg("startRemoteView", "mediaType"), "mediaType=2");
	EXPECT_EQ(LastArg("stopRemoteView", "mediaType"), "mediaType=1");
}

TEST_F(ZephyrLinkEvents, MutesReportedBeforeTheStreamFollowTheJoin)
{
	UCloudRtcProbe::EmitRemoteTrackNotify("u2", 1, 1, true); // audio
	UCloudRtcProbe::EmitRemoteTrackNotify("u2", 1, 2, true); // video
	UCloudRtcProbe::EmitRemoteTrackNotify("u2", 1, 3, true); // data: ignored
	UCloudRtcProbe::EmitSubscribeResult(0, "ok", "u2", 1);
	Drain();
	// Code 9 is the audio mute, 10 the video mute and 2 the join. The first two pairs are the
	// track reports passed on at once; after the join both mutes are told again, video before
	// audio. A data track that was not ignored would add a sixth entry.
	std::vector<std::pair<int64_t, int64_t>> expected = {{9, 1}, {10, 1}, {2, 0}, {10, 1}, {9, 1}};
	EXPECT_EQ(CodesAndParams(), expected);
	for (const RtcEvent &event : events.Events()) {
		EXPECT_EQ(event.uid, "u2");
		EXPECT_EQ(event.paramSize, 1u);
	}
}

TEST_F(ZephyrLinkEvents, LeavingUsersAreAnnouncedOnlyWhenKnown)
{
	// The subscribed stream is what makes u3 known. The stranger never had one, so two leave
	// reports give a single {2, 1}.
	UCloudRtcProbe::EmitSubscribeResult(0, "ok", "u3", 1);
	UCloudRtcProbe::EmitRemoteUserLeave("u3", 0);
	UCloudRtcProbe::EmitRemoteUserLeave("stranger", 0);
	Drain();
	std::vector<std::pair<int64_t, int64_t>> expected = {{2, 0}, {2, 1}};
	EXPECT_EQ(CodesAndParams(), expected);
	EXPECT_EQ(events.Events().back().uid, "u3");
}

TEST_F(ZephyrLinkEvents, UnpublishingTheOnlyStreamAnnouncesTheLeave)
{
	// No leave report is sent for u4: losing the last stream is enough for param 1, the leave.
	// "nobody" had no stream to lose and adds nothing.
	UCloudRtcProbe::EmitSubscribeResult(0, "ok", "u4", 1);
	UCloudRtcProbe::EmitRemoteUnPublish("u4", 1);
	UCloudRtcProbe::EmitRemoteUnPublish("nobody", 1);
	Drain();
	std::vector<std::pair<int64_t, int64_t>> expected = {{2, 0}, {2, 1}};
	EXPECT_EQ(CodesAndParams(), expected);
}

TEST_F(ZephyrLinkEvents, FailedAutomaticSubscribeIsRetriedOnceByHand)
{
	// These codes must not lead to a subscribe by hand, while 5011 further down must. The retry
	// has to ask for the media type that failed, here 2.
	for (int ignored : {5014, 5015, 5016})
		UCloudRtcProbe::EmitSubscribeResult(ignored, "gone", "u5", 1);
	Drain();
	EXPECT_EQ(CallCount("subscribe"), 0u);
	UCloudRtcProbe::EmitSubscribeResult(5011, "failed", "u5", 2);
	Drain();
	ASSERT_EQ(CallCount("subscribe"), 1u);
	EXPECT_EQ(LastArg("subscribe", "userId"), "userId=u5");
	EXPECT_EQ(LastArg("subscribe", "mediaType"), "mediaType=2");
}

TEST_F(ZephyrLinkEvents, ConnectionLostAndJoinedAgain)
{
	UCloudRtcProbe::EmitServerDisconnect();
	UCloudRtcProbe::EmitRejoining("30001", "c100003");
	UCloudRtcProbe::EmitReJoinRoomResult("30001", "c100003");
	Drain();
	// Lost, then quality 3 with lost again while joining, then recovered.
	std::vector<std::pair<int64_t, int64_t>> expected = {{4, 1}, {6, 3}, {4, 1}, {4, 0}};
	EXPECT_EQ(CodesAndParams(), expected);
	for (const RtcEvent &event : events.Events()) {
		// These events tell of the connection, not of a user, so they carry no uid although the
		// rejoin reports name 30001. Their param takes eight bytes, where joins and mutes take
		// one.
		EXPECT_FALSE(event.hasUid);
		EXPECT_EQ(event.paramSize, 8u);
	}
}

TEST_F(ZephyrLinkEvents, NetworkQualityBucketsOfTheOwnUplinkOnly)
{
	// Pairs of the SDK's quality and the event's param: 0 gives 4, 1 and 2 give 1, 3 and 4 give 2,
	// 5 gives 3. From 6 up, and below zero, the param is 0.
	const std::pair<int, int64_t> table[] = {{0, 4}, {1, 1}, {2, 1}, {3, 2}, {4, 2},
						 {5, 3}, {6, 0}, {9, 0}, {-1, 0}};
	for (const auto &row : table)
		UCloudRtcProbe::EmitNetworkQuality("30001", 1, row.first);
	UCloudRtcProbe::EmitNetworkQuality("30001", 0, 1); // downlink
	UCloudRtcProbe::EmitNetworkQuality("u1", 1, 1);    // someone else
	Drain();
	auto reports = events.Events(InteractEvent::NetworkQuality);
	// The nine rows must give nine reports; the downlink or the other user slipping through would
	// make it more. It is an ASSERT because the loop below indexes the table by report.
	ASSERT_EQ(reports.size(), std::size(table));
	for (size_t i = 0; i < reports.size(); ++i) {
		EXPECT_EQ(reports[i].param, table[i].second) << "quality " << table[i].first;
		EXPECT_FALSE(reports[i].hasUid);
	}
}

TEST_F(ZephyrLinkEvents, VolumeLevelsOfRemoteAndLocalUsers)
{
	// The level is the volume's tens, held between 0 and 9: 55 gives 5, 100 would give 10 and is
	// cut to 9, -5 is raised to 0.
	const std::pair<int, int64_t> table[] = {{-5, 0}, {0, 0},   {9, 0},  {10, 1},
						 {55, 5}, {99, 9}, {100, 9}, {255, 9}};
	for (const auto &row : table)
		UCloudRtcProbe::EmitRemoteAudioLevel("u1", row.first);
	UCloudRtcProbe::EmitLocalAudioLevel(73);
	Drain();
	auto levels = events.Events(InteractEvent::VolumeLevel);
	ASSERT_EQ(levels.size(), std::size(table) + 1);
	for (size_t i = 0; i < std::size(table); ++i) {
		EXPECT_EQ(levels[i].param, table[i].second) << "volume " << table[i].first;
		EXPECT_EQ(levels[i].uid, "u1");
		EXPECT_EQ(levels[i].paramSize, 8u);
	}
	// The own volume goes out under uid "0", not under the joined id 30001; 73 gives level 7.
	EXPECT_EQ(levels.back().uid, "0");
	EXPECT_EQ(levels.back().param, 7);
}

TEST_F(ZephyrLinkEvents, ReportsWithoutEventsStaySilent)
{
	UCloudRtcProbe::EmitRemotePublish("u1", 1);
	UCloudRtcProbe::EmitUnSubscribeResult(0, "ok", "u1", 1);
	UCloudRtcProbe::EmitLocalStreamMuteRsp(0, "ok", 1, true);
	UCloudRtcProbe::EmitRemoteStreamMuteRsp(0, "ok", "u1", 1, true);
	UCloudRtcProbe::EmitRtmpUpdateMixStreamRes(1, 0, "ok");
	UCloudRtcProbe::EmitWarning(7);
	UCloudRtcProbe::EmitError(9);
	UCloudRtcProbe::EmitLeaveRoom(5001, "refused", "30001", "c100003");
	// Without the drain the list could be empty just because the reports had not been handled yet.
	Drain();
	EXPECT_TRUE(events.Events().empty());
}

} // namespace
