// brisk_link in a media core, joining the local service's RTC room of channel 100004 with
// the service's own credentials: what the room receives, two simulated guests drawn into
// tiles, the CDN relay failing and a room that drops the client.

#include "BriskTestSupport.h"
#include "LogCapture.h"

#include "RtcRoomScenarios.h"
#include "RtcRoomSupport.h"

#include <QApplication>
#include <QJsonArray>

namespace
{

class BriskLinkRoom : public BriskLinkFixture
{
protected:
	void SetUp() override
	{
		BriskLinkFixture::SetUp();
		ASSERT_TRUE(service.IsAvailable()) << service.Problem().toStdString();
		service.Reset();
		AgoraProbe::UseDefaultRoomAddress();
	}

	obs_output_t *CreateWithServiceCredentials()
	{
		QJsonObject c = service.Admin("GET", QString("/admin/signin/credentials?vendor=brisk"
							     "&channelId=%1&uid=40001")
							     .arg(room))
				    .toObject();
		return Create(
		    {{RtcOutput::Key::AppId, c["connect_appId"].toString().toStdString()},
		     {RtcOutput::Key::Token, c["connect_channel_key"].toString().toStdString()}});
	}

	QJsonObject Room() { return RoomOf(service, room); }
	QJsonObject Host() { return Room()["members"].toObject()["40001"].toObject(); }

	LocalService service;
};

TEST_F(BriskLinkRoom, TeacherGoesLiveWithTwoGuestsInTiles)
{
	ASSERT_TRUE(CreateWithServiceCredentials());
	ASSERT_TRUE(Start(640, 360, 15, 400, 1));
	ASSERT_TRUE(outputSignals->WaitForStart()) << "the room's push never ran";
	QJsonObject pushes = Room()["pushes"].toObject();
	ASSERT_TRUE(pushes.contains(url));
	EXPECT_EQ(pushes[url].toObject()["state"].toString(), "running");
	ASSERT_TRUE(WaitUntil(
	    [&] { return Host()["stats"].toObject()["video"].toObject()["frames"].toInt() >= 20; },
	    10000));
	EXPECT_EQ(Host()["profile"].toObject()["bitrate"].toInt(), 400);
	EXPECT_TRUE(Host()["published"].toObject().contains("1"));

	for (const char *uid : {"40002", "40003"})
		GuestJoinsAndPublishes(service, room, uid);
	for (const char *uid : {"40002", "40003"}) {
		ASSERT_TRUE(WaitUntil([&] {
			return events.Params(InteractEvent::RemoteUserJoinLeave, uid) == std::vector<int64_t>{0};
		})) << uid << " never joined";
		EXPECT_TRUE(events.Params(InteractEvent::RemoteVideoMuted, uid).empty()) << uid;
	}

	RemoteTileRow row({"40002", "40003"});
	row.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
	SetUserView("40002", row.tiles[0]->surface->winId());
	SetUserView("40003", row.tiles[1]->surface->winId());
	EXPECT_TRUE(TilesShowPictures(row, "brisk_remote_views"));

	// The two guests join the mix, which arms it.
	UpdateStreamMixLayout({"40001", "40002", "40003"});
	QJsonObject mix;
	ASSERT_TRUE(WaitUntil([&] {
		mix = Room()["mixes"].toArray().last().toObject()["mix"].toObject();
		return mix["users"].toArray().size() == 3;
	}));
	EXPECT_EQ(mix["users"].toArray()[0].toObject()["userId"].toString(), "40001");
	EXPECT_EQ(mix["width"].toInt(), 640);

	GuestAction(service, room, {{"uid", "40003"}, {"action", "leave"}});
	EXPECT_TRUE(WaitUntil(
	    [&] { return events.Params(InteractEvent::RemoteUserJoinLeave, "40003") == std::vector<int64_t>{0, 1}; }));
	SetUserView("40003", 0);

	obs_output_stop(output);
	ASSERT_TRUE(outputSignals->WaitForStop());
	EXPECT_TRUE(WaitUntil([&] { return Room()["members"].toObject().isEmpty(); }));
	EXPECT_TRUE(Room()["pushes"].toObject().isEmpty());
}

TEST_F(BriskLinkRoom, RelayFailureIsPushedAgainAndADroppedRoomRecovers)
{
	ASSERT_TRUE(CreateWithServiceCredentials());
	ASSERT_TRUE(Start());
	ASSERT_TRUE(outputSignals->WaitForStart());
	ASSERT_TRUE(WaitUntil([&] { return events.Params(InteractEvent::CdnPushState) == std::vector<int64_t>{3}; }));

	// A relay that is lost for a moment is recovering; one that fails is added again.
	service.Admin("POST", "/admin/rtc/push", QJsonObject{{"roomId", room}, {"action", "lost"}});
	service.Admin("POST", "/admin/rtc/push", QJsonObject{{"roomId", room}, {"action", "fail"}});
	ASSERT_TRUE(WaitUntil(
	    [&] { return events.Params(InteractEvent::CdnPushState) == std::vector<int64_t>{3, 1, 2, 3}; }));
	EXPECT_EQ(Room()["pushes"].toObject()[url].toObject()["state"].toString(), "running");

	events.Clear();
	LogCapture log;
	service.Admin("POST", "/admin/rtc/drop", QJsonObject{{"roomId", room}});
	ASSERT_TRUE(WaitUntil(
	    [&] { return events.Params(InteractEvent::ConnectionState) == std::vector<int64_t>{1, 0}; }, 8000));
	// The log tells the loss as a loss, and the way back once it is done.
	EXPECT_EQ(RejoinStory(log.Lines()), "connection-lost|re join success");
	EXPECT_TRUE(Host()["rejoined"].toBool());
	EXPECT_TRUE(Host()["published"].toObject().contains("1"));
	EXPECT_TRUE(outputSignals->StopCodes().empty());
}

TEST_F(BriskLinkRoom, RefusedEntryStopsWithTheConnectFailureCode)
{
	service.Admin("POST", "/admin/rtc/settings", QJsonObject{{"refuse_join", 5003}});
	ASSERT_TRUE(CreateWithServiceCredentials());
	ASSERT_TRUE(Start());
	ASSERT_TRUE(outputSignals->WaitForStop());
	EXPECT_EQ(outputSignals->StopCodes().at(0), OBS_OUTPUT_CONNECT_FAILED);
	EXPECT_EQ(outputSignals->Starts(), 0);
}

// The room puts the host out, by removing it or by refusing to take it back after a drop:
// the output stops as a refused entry does, and its remote users go with it.
class BriskLinkRoomThrownOut : public BriskLinkRoom, public testing::WithParamInterface<int>
{
};

TEST_P(BriskLinkRoomThrownOut, StopsWithTheConnectFailureCode)
{
	const char *how = throwOutNames[GetParam()];
	ASSERT_TRUE(CreateWithServiceCredentials());
	ASSERT_TRUE(Start());
	ASSERT_TRUE(outputSignals->WaitForStart());
	ThrowOutOfRoom(service, room, "40001", GetParam());
	ASSERT_TRUE(outputSignals->WaitForStop(8000)) << how;
	EXPECT_EQ(outputSignals->StopCodes(), std::vector<long long>{OBS_OUTPUT_CONNECT_FAILED})
	    << how;
	// A removal says so; a refused way back says nothing more than the code.
	EXPECT_EQ(outputSignals->StopErrors(),
		  std::vector<std::string>{GetParam() == RemovedFromTheRoom
					       ? RtcOutput::StopReason::RemovedFromRoom
					       : ""})
	    << how;
	EXPECT_TRUE(WaitUntil([&] {
		return events.Params(InteractEvent::LocalJoinLeave) == std::vector<int64_t>{0, 1};
	})) << how;
	EXPECT_TRUE(Host().isEmpty()) << how;
	// Once the room takes joins again, the host goes live anew.
	service.Admin("POST", "/admin/rtc/settings", QJsonObject{{"refuse_join", QJsonValue()}});
	// The stopped output takes a start once its capture has ended.
	ASSERT_TRUE(WaitUntil([&] { return Start(); })) << how;
	ASSERT_TRUE(WaitUntil([&] { return outputSignals->Starts() == 2; })) << how;
	EXPECT_TRUE(WaitUntil([&] { return !Host().isEmpty(); })) << how;
	obs_output_stop(output);
}

INSTANTIATE_TEST_SUITE_P(Ways, BriskLinkRoomThrownOut, testing::Range(0, 2));

// What every vendor's host output does in the room.
using BriskLinkRoomScenarios = RtcRoomScenarios<BriskLinkRoom>;

TEST_F(BriskLinkRoomScenarios, RefusedPublishStopsTheOutputAndSaysWhy)
{
	RefusedPublishStopsTheOutputAndSaysWhy();
}

TEST_F(BriskLinkRoomScenarios, ThePushAddedAgainMixesOnlyTheUsersStillThere)
{
	PushAddedAgainMixesOnlyTheUsersStillThere(room, "40001", "40002");
}

} // namespace

int main(int argc, char **argv)
{
	QApplication app(argc, argv);
	testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
