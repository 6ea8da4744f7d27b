// zephyr_link in a media core, publishing into the local service's RTC room with the
// service's own credentials: what the room receives, a simulated guest's life as events,
// the remote guest drawn into a tile, CDN push faults, and a room that drops the client.

#include "RemoteTile.h"
#include "RtcRoomScenarios.h"
#include "RtcRoomSupport.h"
#include "ZephyrTestSupport.h"

#include "LocalService.h"
#include "LogCapture.h"
#include "RtcRoomSupport.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <set>
#include <thread>

namespace
{

// Has to equal the channel that ZephyrLinkFixture::Create sets by default: the token is fetched
// for this room, but CreateWithServiceCredentials does not override the channel.
const char room[] = "c100003";

class ZephyrLinkRoom : public ZephyrLinkFixture
{
protected:
	// The order matters: the base SetUp sets the probe's room address to an empty string, so
	// UseDefaultRoomAddress has to come after it or it would be undone. A failed service check
	// ends SetUp with a fatal failure, and googletest then skips the test body.
	void SetUp() override
	{
		ZephyrLinkFixture::SetUp();
		ASSERT_TRUE(service.IsAvailable()) << service.Problem().toStdString();
		service.Reset();
		UCloudRtcProbe::UseDefaultRoomAddress();
	}

	// Asks the service for credentials and lays them over the fixture's defaults. The channel, the
	// RTC uid and the log path stay as Create sets them, so the uid 30001 in the query must remain
	// the same as the default uid there.
	obs_output_t *CreateWithServiceCredentials(const char *userType = "teacher")
	{
		QJsonObject credentials =
		    service.Admin("GET", QString("/admin/signin/credentials?vendor=zephyr"
						 "&channelId=%1&uid=30001").arg(room))
			.toObject();
		return Create({{RtcOutput::Key::AppId, credentials["appId"].toString().toStdString()},
			       {RtcOutput::Key::AppKey, credentials["appToken"].toString().toStdString()},
			       {RtcOutput::Key::Token, credentials["token"].toString().toStdString()},
			       {RtcOutput::Key::UserType, userType}});
	}

	// Asks the service anew on every call, so a condition passed to WaitUntil sees the room
	// change. Keep the result in a variable when several checks must look at the same moment.
	QJsonObject Room() { return service.Admin("GET", QString("/admin/rtc/rooms/") + room).toObject(); }
	// A host that is not in the room gives an empty object, because Qt turns a missing value into
	// one. The thrown-out test relies on this with isEmpty().
	QJsonObject Host() { return Room()["members"].toObject()["30001"].toObject(); }

	// Adds the room id to a copy of the action, so callers give just the uid, the action and its
	// arguments.
	void Guest(const QJsonObject &action)
	{
		QJsonObject body = action;
		body["roomId"] = room;
		service.Admin("POST", "/admin/rtc/user", body);
	}


	// Compares the whole recorded list, not its last entry. The history since the start of the
	// test or the last events.Clear() therefore has to be spelled out, and one event too many
	// makes the wait run into its timeout.
	bool WaitForParams(InteractEvent code, const std::vector<int64_t> &expected,
			   const std::string &uid = {}, int timeoutMs = 5000)
	{
		return WaitUntil([&] { return events.Params(code, uid) == expected; }, timeoutMs);
	}

	LocalService service;
};

TEST_F(ZephyrLinkRoom, HostPublishesTheCanvasAndDrivesTheMix)
{
	ASSERT_TRUE(CreateWithServiceCredentials());
	ASSERT_TRUE(Start(640, 360, 15, 800, 1));
	ASSERT_TRUE(outputSignals->WaitForStart()) << "the room's push never ran";

	QJsonObject pushes = Room()["pushes"].toObject();
	ASSERT_TRUE(pushes.contains(url));
	EXPECT_EQ(pushes[url].toObject()["state"].toString(), "running");
	QJsonObject mix = Room()["mixes"].toArray().first().toObject()["mix"].toObject();
	EXPECT_EQ(mix["users"].toArray().first().toObject()["userId"].toString(), "30001");
	// Start was given mix layout 1, which MixLayoutCode turns into 5.
	EXPECT_EQ(mix["layout"].toInt(), 5);
	// The mix has a canvas of its own: it is 1280 wide although the host publishes 640x360, as
	// checked further down.
	EXPECT_EQ(mix["width"].toInt(), 1280);
	EXPECT_EQ(mix["frameRate"].toInt(), 15);

	// The canvas arrives at the asked size and rate.
	ASSERT_TRUE(WaitUntil(
	    [&] { return Host()["stats"].toObject()["video"].toObject()["frames"].toInt() >= 30; },
	    10000));
	// One snapshot for the checks below, so that size, rate and audio figures belong to the same
	// answer.
	QJsonObject host = Host();
	QJsonObject video = host["stats"].toObject()["video"].toObject();
	EXPECT_EQ(video["width"].toInt(), 640);
	EXPECT_EQ(video["height"].toInt(), 360);
	// The tolerance accepts 12.5 to 17.5 fps, which leaves room for timing jitter and still fails
	// if the canvas frames pass through undivided at 30.
	EXPECT_NEAR(host["fps"].toDouble(), 15.0, 2.5) << "the canvas runs at 30";
	// For 640x360 at 15 fps the bitrate tables give 500, so the requested 800 wins as the larger
	// value.
	EXPECT_EQ(host["profile"].toObject()["bitrate"].toInt(), 800);
	EXPECT_GT(host["stats"].toObject()["audio"].toObject()["samples"].toInt(), 0);
	EXPECT_EQ(host["stats"].toObject()["audio"].toObject()["rate"].toInt(), 48000);

	obs_output_stop(output);
	ASSERT_TRUE(outputSignals->WaitForStop());
	// Polled, since the service's member list is separate from the output's stop signal and need
	// not be up to date when that arrives.
	EXPECT_TRUE(WaitUntil([&] { return Room()["members"].toObject().isEmpty(); }));
	EXPECT_TRUE(Room()["pushes"].toObject().isEmpty());
}

TEST_F(ZephyrLinkRoom, SimulatedGuestReachesTheHostAsEventsAndAPicture)
{
	ASSERT_TRUE(CreateWithServiceCredentials());
	ASSERT_TRUE(Start());
	ASSERT_TRUE(outputSignals->WaitForStart());

	Guest({{"uid", "guest-42"}, {"action", "join"}});
	Guest({{"uid", "guest-42"}, {"action", "publish"}});
	// A join is recorded as 0 and a leave as 1, so the list reads {0, 1} once the guest has gone
	// at the end of the test.
	ASSERT_TRUE(WaitForParams(InteractEvent::RemoteUserJoinLeave, {0}, "guest-42"));

	RemoteTile tile("guest-42");
	tile.move(40, 40);
	tile.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&tile));
	// The view is bound only after the window is exposed, so that the native surface is on screen
	// before frames are drawn into it and read back.
	SetUserView("guest-42", tile.surface->winId());
	ASSERT_TRUE(WaitUntil([] {
		auto views = UCloudRtcProbe::RemoteViews();
		return views.size() == 1 && views[0].framesDrawn >= 3;
	}));
	// Read back from the X server until the picture shows, then until it has moved.
	QImage first, later;
	// The lambda assigns to first on each try, so the picture that passed the colour check is the
	// one the next wait compares against.
	EXPECT_TRUE(QTest::qWaitFor([&] { return Colours(first = Grab(tile.surface)) > 20; }, 5000))
	    << "the surface shows a picture, not a flat fill: " << Colours(first) << " colours";
	EXPECT_TRUE(QTest::qWaitFor([&] { return (later = Grab(tile.surface)) != first; }, 5000))
	    << "the picture moves";
	const QString folder = qEnvironmentVariable("KORVO_BINARY_DIR", ".") + "/screenshots";
	QDir().mkpath(folder);
	Grab(&tile).save(folder + "/zephyr_remote_view.png");

	// Audio is muted once and video is muted and then released, so the expected lists differ: {1}
	// for audio and {1, 0} for video.
	Guest({{"uid", "guest-42"}, {"action", "mute"}, {"track", "audio"}, {"mute", true}});
	Guest({{"uid", "guest-42"}, {"action", "mute"}, {"track", "video"}, {"mute", true}});
	Guest({{"uid", "guest-42"}, {"action", "mute"}, {"track", "video"}, {"mute", false}});
	EXPECT_TRUE(WaitForParams(InteractEvent::RemoteAudioMuted, {1}, "guest-42"));
	EXPECT_TRUE(WaitForParams(InteractEvent::RemoteVideoMuted, {1, 0}, "guest-42"));

	UpdateStreamMixLayout({"guest-42", "30001"});
	// The mix from the start stays in the service's list and the new layout is appended, which is
	// why the last entry is the one to inspect.
	ASSERT_TRUE(WaitUntil([&] { return Room()["mixes"].toArray().size() == 2; }));
	QJsonObject mix = Room()["mixes"].toArray().last().toObject()["mix"].toObject();
	// The first user of the list becomes the main view, here the guest in place of the host.
	EXPECT_EQ(mix["mainViewUserId"].toString(), "guest-42");
	EXPECT_EQ(mix["users"].toArray()[1].toObject()["userId"].toString(), "30001");

	Guest({{"uid", "guest-42"}, {"action", "leave"}});
	EXPECT_TRUE(WaitForParams(InteractEvent::RemoteUserJoinLeave, {0, 1}, "guest-42"));
	// Window id 0 takes the view away again, before the tile is destroyed at the end of the test.
	SetUserView("guest-42", 0);
	EXPECT_TRUE(UCloudRtcProbe::RemoteViews().empty());
}

TEST_F(ZephyrLinkRoom, CdnPushFailureIsRepushedAndTheRoomDropIsRecovered)
{
	ASSERT_TRUE(CreateWithServiceCredentials());
	ASSERT_TRUE(Start());
	ASSERT_TRUE(outputSignals->WaitForStart());
	// Waiting for the first 3 here fixes the starting point, so that the 2 and 3 in the next wait
	// can come only from the failure and the push that follows it.
	ASSERT_TRUE(WaitForParams(InteractEvent::CdnPushState, {3}));

	service.Admin("POST", "/admin/rtc/push", QJsonObject{{"roomId", room}, {"action", "fail"}});
	ASSERT_TRUE(WaitForParams(InteractEvent::CdnPushState, {3, 2, 3}, {}, 5000));
	EXPECT_EQ(Room()["pushes"].toObject()[url].toObject()["state"].toString(), "running");
	EXPECT_EQ(Room()["mixes"].toArray().size(), 2) << "added again with the same mix";

	// Both steps come before the drop: the cleared recorder makes the connection list start at the
	// loss, and the log capture has to be running when the first line is written.
	events.Clear();
	LogCapture log;
	service.Admin("POST", "/admin/rtc/drop", QJsonObject{{"roomId", room}});
	ASSERT_TRUE(WaitForParams(InteractEvent::ConnectionState, {1, 1, 0}, {}, 8000));
	EXPECT_EQ(events.Params(InteractEvent::NetworkQuality).front(), 3);
	EXPECT_TRUE(Host()["rejoined"].toBool());
	EXPECT_TRUE(Host()["published"].toObject().contains("1"));
	// No stop code means the output stayed up throughout the drop and the rejoin.
	EXPECT_TRUE(outputSignals->StopCodes().empty());
	// The log tells the loss as a loss, and the way back once it is done.
	EXPECT_EQ(RejoinStory(log.Lines()),
		  "connection-lost|connection lost, rejoining|re join success");
}

// One way to be refused. The arrange step runs after SetUp has reset the service and the probe,
// and before the output is created, so that the fault is in place when the output connects.
struct Refusal {
	const char *name;
	std::function<void(LocalService &)> arrange;
	long long stopCode;
};

class ZephyrLinkRoomRefusals : public ZephyrLinkRoom, public testing::WithParamInterface<int>
{
};

TEST_P(ZephyrLinkRoomRefusals, StopWithThePartsCode)
{
	const Refusal refusals[] = {
		{"malformed token",
		 [](LocalService &) {},
		 OBS_OUTPUT_CONNECT_FAILED},
		{"unreachable room",
		 [](LocalService &) { UCloudRtcProbe::SetRoomAddress("127.0.0.1:1"); },
		 OBS_OUTPUT_CONNECT_FAILED},
		{"join refused",
		 [](LocalService &s) {
			 s.Admin("POST", "/admin/rtc/settings", QJsonObject{{"refuse_join", 5003}});
		 },
		 OBS_OUTPUT_CONNECT_FAILED},
		{"push never runs",
		 [](LocalService &s) {
			 // This fault concerns the push and not the entry into the room, hence a different
			 // stop code from the three rows above.
			 s.Admin("POST", "/admin/rtc/settings", QJsonObject{{"push_result", 2}});
		 },
		 OBS_OUTPUT_INVALID_STREAM},
	};
	const Refusal &refusal = refusals[GetParam()];
	refusal.arrange(service);
	// Row 0 keeps the fixture's other defaults and spoils the token. The other rows take the
	// service's credentials, so that the arranged fault is what stops them.
	if (GetParam() == 0)
		ASSERT_TRUE(Create({{RtcOutput::Key::Token, "not-a-token"}}));
	else
		ASSERT_TRUE(CreateWithServiceCredentials());
	// Start succeeds even in these cases, because the refusal arrives later through the stop
	// signal.
	ASSERT_TRUE(Start()) << refusal.name;
	ASSERT_TRUE(outputSignals->WaitForStop()) << refusal.name;
	EXPECT_EQ(outputSignals->StopCodes().at(0), refusal.stopCode) << refusal.name;
	// The start signal must not be sent on the way to a failure, not even when the trouble comes
	// as late as the push.
	EXPECT_EQ(outputSignals->Starts(), 0);
	EXPECT_TRUE(WaitUntil([&] { return Room()["members"].toObject().isEmpty(); }));
}

// The end of Range is exclusive, so this runs indices 0 to 3. A row added to the refusals table is
// not run until the end is raised with it.
INSTANTIATE_TEST_SUITE_P(Faults, ZephyrLinkRoomRefusals, testing::Range(0, 4));

// The room puts the host out, by removing it or by refusing to take it back after a drop:
// the output stops as a refused entry does, and its remote users go with it.
class ZephyrLinkRoomThrownOut : public ZephyrLinkRoom, public testing::WithParamInterface<int>
{
};

TEST_P(ZephyrLinkRoomThrownOut, StopsWithTheConnectFailureCode)
{
	const char *how = throwOutNames[GetParam()];
	ASSERT_TRUE(CreateWithServiceCredentials());
	ASSERT_TRUE(Start());
	ASSERT_TRUE(outputSignals->WaitForStart());
	// The parameter picks the way out here and its name in throwOutNames, so the two must keep the
	// same order, and the Range below must cover both.
	ThrowOutOfRoom(service, room, "30001", GetParam());
	ASSERT_TRUE(outputSignals->WaitForStop(8000)) << how;
	EXPECT_EQ(outputSignals->StopCodes(), std::vector<long long>{OBS_OUTPUT_CONNECT_FAILED})
	    << how;
	// A removal says so; a refused way back says nothing more than the code.
	EXPECT_EQ(outputSignals->StopErrors(),
		  std::vector<std::string>{GetParam() == RemovedFromTheRoom
					       ? RtcOutput::StopReason::RemovedFromRoom
					       : ""})
	    << how;
	// The host's own join and leave: 0 when it entered and 1 when it was put out, each reported
	// once.
	EXPECT_TRUE(WaitUntil([&] {
		return events.Params(InteractEvent::LocalJoinLeave) == std::vector<int64_t>{0, 1};
	})) << how;
	EXPECT_TRUE(Host().isEmpty()) << how;}

INSTANTIATE_TEST_SUITE_P(Ways, ZephyrLinkRoomThrownOut, testing::Range(0, 2));

// What every vendor's host output does in the room.
using ZephyrLinkRoomScenarios = RtcRoomScenarios<ZephyrLinkRoom>;

// The steps live in RtcRoomScenarios, which is built on this file's fixture. The TEST_F merely
// registers them under this suite's name.
TEST_F(ZephyrLinkRoomScenarios, RefusedPublishStopsTheOutputAndSaysWhy)
{
	RefusedPublishStopsTheOutputAndSaysWhy();
}

TEST_F(ZephyrLinkRoomScenarios, ThePushAddedAgainMixesOnlyTheUsersStillThere)
{
	PushAddedAgainMixesOnlyTheUsersStillThere(room, "30001", "30002");
}

} // namespace

// The tests open widgets such as RemoteTile, and Qt needs a QApplication before the first widget
// is made, so it is created ahead of the test run.
int main(int argc, char **argv)
{
	QApplication app(argc, argv);
	testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
