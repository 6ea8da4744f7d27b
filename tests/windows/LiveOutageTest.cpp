// What the window shows when the live stops reaching the class, end to end through each
// vendor's output in the local service's RTC room: a host the room puts out (removed, or
// refused on its way back after a drop) ends the live with its message within two seconds
// and goes live again once the room takes it; a lost real-time link or room connection
// shows for as long as it lasts (banner, title, network line, the share toolbar's clock) and
// says so once it is back; with both lost, the one still down shows while the other is back;
// guests who left while the host was away leave its tiles and the mix.
// <build>/screenshots/outage-<vendor>.png shows the window during the outage.

#include "MainWindowFixture.h"
#include "BasicMsgBox.h"
#include "MonitorLiveDialog.h"
#include "EventLoopWait.h"
#include "LinkWatch.h"
#include "MainWindowFrame.h"
#include "OBSApp.h"
#include "OutputControlWidget.h"
#include "OutputStatisWidget.h"
#include "RoomManager.h"
#include "ScreenshotFolder.h"
#include "TitleBar.h"
#include "UserViewWidget.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

#include <enginekit/LiveCoreEngine.h>

#include <optional>

#include <AgoraProbe.h>
#include <TRTCProbe.h>
#include <UCloudRtcProbe.h>

namespace
{

struct Vendor {
	const char *name;
	const char *channel;
	const char *password;
	const char *host;
	const char *guests[2];
};

const Vendor vendors[] = {
    {"ucloud", "100003", "ppt-t", "30001", {"30002", "30003"}},
    {"trtc", "100002", "top-t", "20001", {"20002", "20003"}},
    {"agora", "100004", "agora-t", "40001", {"40002", "40003"}},
};

class LiveOutageTest : public MainWindowFixture
{
protected:
	void SetUp() override
	{
		MainWindowFixture::SetUp();
		UCloudRtcProbe::UseDefaultRoomAddress();
		UCloudRtcProbe::SetAuto(true);
		TrtcProbe::UseDefaultRoomAddress();
		AgoraProbe::UseDefaultRoomAddress();
	}
	void TearDown() override
	{
		service.Admin("POST", "/admin/rtc/settings",
			      QJsonObject{{"refuse_join", QJsonValue()}, {"refuse_connections", 0}});
		if (window && LiveCoreEngine::GetEngine()->StreamingActive())
			StopLive();
		MainWindowFixture::TearDown();
		UCloudRtcProbe::SetAuto(false);
	}

	const Vendor &Current() const { return vendors[vendor]; }
	QString Room() const { return QString("c") + Current().channel; }
	QPushButton *Button() const { return window->OutputControl()->StreamButton(); }
	QString LiveLabel() const
	{
		return window->GetTitleBar()->findChild<QLabel *>("liveLabel")->text();
	}
	QString NetworkLine() const { return window->OutputControl()->Statis()->NetworkText(); }
	QLabel *Banner() const { return window->findChild<QLabel *>("outageBanner"); }
	QString BannerText() const
	{
		return Banner() && Banner()->isVisible() ? Banner()->text() : QString();
	}
	bool WaitForCount(const char *event, int count, int timeoutMs = 20000) const
	{
		return ProcessEventsUntil([&] { return Events(event).size() >= count; }, timeoutMs);
	}

	void OpenOnVendor()
	{
		std::string message;
		ASSERT_EQ(RoomManager::GetInstance()->SyncLogin(Current().channel, Current().password,
								"", message),
			  0)
		    << message;
		ASSERT_EQ(LiveCoreEngine::GetEngine()->GetOutputMode(), OutputModeRTC);
		OpenWindow();
		ASSERT_TRUE(window->IsEngineStarted());
		AddTestCamera();
		ASSERT_TRUE(ScreenshotFolder::ShowPainted(window));
	}
	// Clicks Go Live and waits for the live's start (the count-th of the test).
	void GoLive(int count)
	{
		Button()->click();
		ASSERT_TRUE(WaitForCount("OnRoomStart", count)) << "the room never took the output";
		ASSERT_EQ(LiveLabel(), QTStr("LiveBegin"));
	}
	void StopLive()
	{
		const int stops = Events("OnRoomStop").size();
		Button()->click();
		WaitForCount("OnRoomStop", stops + 1);
	}
	void Guest(const QString &uid, const char *action) const
	{
		service.Admin("POST", "/admin/rtc/user",
			      QJsonObject{{"roomId", Room()}, {"uid", uid}, {"action", action}});
	}
	UserViewWidget *TileOf(const QString &uid) const
	{
		for (UserViewWidget *tile : window->findChildren<UserViewWidget *>())
			if (tile->GetUser() && tile->GetUser()->GetRtcUid() == uid.toStdString())
				return tile;
		return nullptr;
	}
	// The users of the last mix the room got.
	QStringList MixUsers() const
	{
		const QJsonArray mixes =
		    service.Admin("GET", "/admin/rtc/rooms/" + Room()).toObject()["mixes"].toArray();
		QStringList users;
		if (!mixes.isEmpty())
			for (const QJsonValue &user :
			     mixes.last().toObject()["mix"].toObject()["users"].toArray())
				users << user.toObject()["userId"].toString();
		return users;
	}
	int RefusalsLeft() const
	{
		return service.Admin("GET", "/admin/rtc/settings")
		    .toObject()["refuse_connections"]
		    .toInt();
	}
	// The window shows the outage: banner, title and network line.
	bool ShowsOutage(const char *bannerKey) const
	{
		return BannerText() == QTStr(bannerKey) && LiveLabel() == QTStr("LiveReconnecting") &&
		       NetworkLine() == QTStr("NetworkStatusLost");
	}
	std::string Shown() const
	{
		return "banner \"" + BannerText().toStdString() + "\", title \"" +
		       LiveLabel().toStdString() + "\", network \"" + NetworkLine().toStdString() +
		       "\"";
	}

	// The channel's CDN stream is the room's mix (else the room gets no mix).
	bool Mixes() const { return RoomManager::GetInstance()->GetLoginData().multiplexingEnabled; }

	int vendor = 0;
};

class LiveOutageVendorTest : public LiveOutageTest, public testing::WithParamInterface<int>
{
protected:
	void SetUp() override
	{
		vendor = GetParam();
		LiveOutageTest::SetUp();
	}
};

// The room puts the host out, by removing it or by refusing to take it back after a drop:
// within two seconds the window is not live and says why (the host was removed, or the
// server could not be reached); once the room takes joins again the host goes live anew.
TEST_P(LiveOutageVendorTest, TheRoomThrowingTheHostOutEndsTheLiveAtOnce)
{
	OpenOnVendor();
	const struct {
		const char *name;
		std::function<void()> act;
		const char *message;
	} ways[] = {
	    {"removed from the room",
	     [&] {
		     service.Admin("POST", "/admin/rtc/kick",
				   QJsonObject{{"roomId", Room()}, {"uid", Current().host}, {"code", 5010}});
	     },
	     "KickUserOff"},
	    {"refused on its way back",
	     [&] {
		     service.Admin("POST", "/admin/rtc/settings", QJsonObject{{"refuse_join", 5002}});
		     service.Admin("POST", "/admin/rtc/drop", QJsonObject{{"roomId", Room()}});
	     },
	     "Basic.MsgBox.ConnectFailed"},
	};
	int lives = 0;
	for (const auto &way : ways) {
		GoLive(++lives);
		if (HasFatalFailure())
			return;
		QString message;
		qint64 shownAfter = -1;
		QElapsedTimer since;
		WhenShown<BasicMsgBox>([&](BasicMsgBox *box) {
			shownAfter = since.elapsed();
			message = box->findChild<QLabel *>("label")->text();
			box->reject();
		});
		since.start();
		way.act();
		EXPECT_TRUE(ProcessEventsUntil(
		    [&] { return shownAfter >= 0 && LiveLabel() == QTStr("LiveStop"); }, 2000))
		    << way.name << ": after 2 s the title says \"" << LiveLabel().toStdString()
		    << "\", the message came after " << shownAfter << " ms";
		ASSERT_TRUE(ProcessEventsUntil([&] { return shownAfter >= 0; }, 20000)) << way.name;
		EXPECT_EQ(message.toStdString(), QTStr(way.message).toStdString()) << way.name;
		EXPECT_EQ(Events("OnRoomStop").size(), lives) << way.name;
		EXPECT_EQ(Events("OnRoomStop").last(), "i:-2") << way.name;
		EXPECT_EQ(NetworkLine(), QTStr("NoLiveStart")) << way.name;
		EXPECT_EQ(Button()->text(), QTStr("MasterStart")) << way.name;
		service.Admin("POST", "/admin/rtc/settings", QJsonObject{{"refuse_join", QJsonValue()}});
	}
	// The room takes the host again.
	GoLive(++lives);
	StopLive();
}

// The real-time link is lost while live and every way back is refused for a while: the
// window says so until the link is back (whatever else comes meanwhile), then says it is
// back. A guest who left meanwhile is gone from the tiles and the mix.
TEST_P(LiveOutageVendorTest, ALostRealTimeLinkShowsUntilItIsBack)
{
	OpenOnVendor();
	GoLive(1);
	if (HasFatalFailure())
		return;
	const QString stays = Current().guests[0], leaves = Current().guests[1];
	for (const QString &uid : {stays, leaves}) {
		Guest(uid, "join");
		Guest(uid, "publish");
	}
	const QString host = Current().host;
	ASSERT_TRUE(ProcessEventsUntil(
	    [&] {
		    return TileOf(stays) && TileOf(leaves) && (!Mixes() || MixUsers().size() == 3);
	    },
	    15000))
	    << "the guests have no tiles, or the mix is " << MixUsers().join(",").toStdString();
	ASSERT_TRUE(ProcessEventsUntil([&] { return NetworkLine() == QTStr("NetworkStatusExcellent"); },
				       5000))
	    << NetworkLine().toStdString();

	service.Admin("POST", "/admin/rtc/drop",
		      QJsonObject{{"roomId", Room()}, {"refuse_connections", 1000}});
	EXPECT_TRUE(ProcessEventsUntil([&] { return ShowsOutage("OutageRtc"); }, 5000)) << Shown();
	// A guest leaves while the host cannot hear it.
	Guest(leaves, "leave");
	// Three refused ways back later, the window still says it.
	EXPECT_TRUE(ProcessEventsUntil([&] { return RefusalsLeft() <= 997; }, 15000));
	EXPECT_TRUE(ShowsOutage("OutageRtc")) << Shown();
	EXPECT_TRUE(LiveCoreEngine::GetEngine()->StreamingActive());
	ScreenshotFolder shots;
	shots.Take(window, QString("outage-") + Current().name);

	service.Admin("POST", "/admin/rtc/settings", QJsonObject{{"refuse_connections", 0}});
	EXPECT_TRUE(ProcessEventsUntil(
	    [&] {
		    return BannerText() == QTStr("OutageOverLive") &&
			   LiveLabel() == QTStr("LiveBegin");
	    },
	    10000))
	    << Shown();
	EXPECT_TRUE(ProcessEventsUntil([&] { return NetworkLine() == QTStr("NetworkStatusExcellent"); },
				       5000))
	    << NetworkLine().toStdString();
	// The tiles and the mix follow who is in the room now.
	EXPECT_TRUE(ProcessEventsUntil([&] { return !TileOf(leaves); }, 5000))
	    << "the tile of the guest who left stays";
	EXPECT_TRUE(TileOf(stays));
	EXPECT_TRUE(ProcessEventsUntil(
	    [&] {
		    const QStringList users = MixUsers();
		    return !Mixes() || (users.size() == 2 && users.contains(host) &&
					users.contains(stays));
	    },
	    5000))
	    << "the mix holds " << MixUsers().join(",").toStdString();
	// The banner that says so goes by itself.
	EXPECT_TRUE(ProcessEventsUntil([&] { return BannerText().isEmpty(); }, 10000));
	StopLive();
}

// The service is killed while live, with two guests on stage, and comes back a while
// later: the window says the class is reached by nothing until both the room and the
// real-time link are back, then says it is back; the guests, gone with the old service,
// leave the tiles and the mix.
TEST_P(LiveOutageVendorTest, AKilledServiceShowsUntilItIsBackAndItsGuestsGo)
{
	OpenOnVendor();
	GoLive(1);
	if (HasFatalFailure())
		return;
	for (const char *uid : Current().guests) {
		Guest(uid, "join");
		Guest(uid, "publish");
	}
	ASSERT_TRUE(ProcessEventsUntil(
	    [&] {
		    return TileOf(Current().guests[0]) && TileOf(Current().guests[1]) &&
			   (!Mixes() || MixUsers().size() == 3);
	    },
	    15000))
	    << "the guests have no tiles, or the mix is " << MixUsers().join(",").toStdString();
	ASSERT_TRUE(ProcessEventsUntil([&] { return NetworkLine() == QTStr("NetworkStatusExcellent"); },
				       5000))
	    << NetworkLine().toStdString();

	ServiceOutage outage(service);
	const int reconnects = Events("OnClientDisconnect").size();
	ASSERT_TRUE(outage.Begin());
	EXPECT_TRUE(ProcessEventsUntil([&] { return ShowsOutage("OutageRoomAndRtc"); }, 10000))
	    << Shown();
	// Three tries of the room later, the window still says it.
	EXPECT_TRUE(ProcessEventsUntil(
	    [&] { return Events("OnClientDisconnect").size() >= reconnects + 3; }, 30000));
	EXPECT_TRUE(ShowsOutage("OutageRoomAndRtc")) << Shown();
	EXPECT_TRUE(LiveCoreEngine::GetEngine()->StreamingActive());

	ASSERT_TRUE(outage.End());
	EXPECT_TRUE(ProcessEventsUntil(
	    [&] {
		    return BannerText() == QTStr("OutageOverLive") &&
			   LiveLabel() == QTStr("LiveBegin");
	    },
	    30000))
	    << Shown();
	EXPECT_TRUE(ProcessEventsUntil([&] { return NetworkLine() == QTStr("NetworkStatusExcellent"); },
				       5000))
	    << NetworkLine().toStdString();
	// The new service's room has none of the old guests: neither have the tiles nor the mix.
	EXPECT_TRUE(ProcessEventsUntil(
	    [&] { return !TileOf(Current().guests[0]) && !TileOf(Current().guests[1]); }, 5000))
	    << "the guests' tiles stay";
	EXPECT_TRUE(ProcessEventsUntil(
	    [&] { return !Mixes() || MixUsers() == QStringList{Current().host}; }, 5000))
	    << "the mix holds " << MixUsers().join(",").toStdString();
	StopLive();
}

// The room's connection is lost while live and no chat token can be had for a while: the
// window says so until the room is back, then says it is back.
TEST_F(LiveOutageTest, ALostRoomConnectionShowsUntilItIsBack)
{
	OpenOnVendor();
	GoLive(1);
	if (HasFatalFailure())
		return;
	const int logins = Events("OnClientLogin").size();
	const QString tokenPath = "/live/v3/channel/common/get-chat-token";
	service.AddRule({{"path", tokenPath}, {"status", 503}});
	service.Admin("POST", "/admin/room/tokens/expire");
	service.Admin("POST", "/admin/room/drop", QJsonObject{{"how", "cut"}});
	EXPECT_TRUE(ProcessEventsUntil([&] { return ShowsOutage("OutageRoom"); }, 10000)) << Shown();
	// Two refused tokens later, the window still says it.
	const int asked = service.Requests(tokenPath).size();
	EXPECT_TRUE(
	    ProcessEventsUntil([&] { return service.Requests(tokenPath).size() >= asked + 2; }, 30000));
	EXPECT_TRUE(ShowsOutage("OutageRoom")) << Shown();

	// Sharing the screen hides the window meanwhile: the share toolbar's clock says it.
	QMetaObject::invokeMethod(window, "OnCreateMonitorLive");
	QPointer<MonitorLiveDialog> share = window->ShareDialog();
	ASSERT_TRUE(share);
	QLabel *clock = share->ToolBarWindow()->findChild<QLabel *>("durationLabel");
	EXPECT_TRUE(ProcessEventsUntil([&] { return clock->text() == QTStr("LiveReconnecting"); },
				       5000))
	    << clock->text().toStdString();
	share->ToolBarWindow()->findChild<QPushButton *>("closeButton")->click();
	ASSERT_TRUE(ProcessEventsUntil([&] {
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		return share.isNull();
	}));
	EXPECT_TRUE(ShowsOutage("OutageRoom")) << Shown();

	service.ClearRules();
	EXPECT_TRUE(ProcessEventsUntil(
	    [&] {
		    return Events("OnClientLogin").size() > logins &&
			   BannerText() == QTStr("OutageOver") && LiveLabel() == QTStr("LiveBegin");
	    },
	    30000))
	    << Shown();
	StopLive();
}

// The room's connection and the real-time link are both lost while live, and come back one
// after the other, in either order: while one is back the window still says that the other
// is not (banner, title, network line), for as long as it stays down, and says that the
// class is reached again only once both are back.
TEST_F(LiveOutageTest, WhileOneLinkIsBackTheOtherStillShows)
{
	OpenOnVendor();
	GoLive(1);
	if (HasFatalFailure())
		return;
	ASSERT_TRUE(ProcessEventsUntil(
	    [&] { return NetworkLine() == QTStr("NetworkStatusExcellent"); }, 5000))
	    << NetworkLine().toStdString();
	const QString tokenPath = "/live/v3/channel/common/get-chat-token";
	int logins = 0, rtcBacks = 0;
	auto rtcBacksSoFar = [&] { return Events("OnRTCConnectStatus").count("i:0"); };

	struct Link {
		const char *name;
		// The banner while this link alone is down.
		const char *aloneKey;
		std::function<void()> comeBack;
		std::function<bool()> isBack;
		// The link is still being tried, and still refused, since the last call.
		std::function<bool()> refusedAgain;
	};
	int refusalsLeft = 0, tokensAsked = 0;
	const Link room = {"the room", "OutageRoom", [&] { service.ClearRules(); },
			   [&] { return Events("OnClientLogin").size() > logins; },
			   [&] { return service.Requests(tokenPath).size() >= tokensAsked + 2; }};
	const Link rtc = {"the real-time link", "OutageRtc",
			  [&] {
				  service.Admin("POST", "/admin/rtc/settings",
						QJsonObject{{"refuse_connections", 0}});
			  },
			  [&] { return rtcBacksSoFar() > rtcBacks; },
			  [&] { return RefusalsLeft() <= refusalsLeft - 2; }};
	const struct {
		const Link &first;
		const Link &second;
	} orders[] = {{room, rtc}, {rtc, room}};
	for (const auto &order : orders) {
		SCOPED_TRACE(std::string(order.first.name) + " comes back first");
		logins = Events("OnClientLogin").size();
		rtcBacks = rtcBacksSoFar();
		service.AddRule({{"path", tokenPath}, {"status", 503}});
		service.Admin("POST", "/admin/room/tokens/expire");
		service.Admin("POST", "/admin/room/drop", QJsonObject{{"how", "cut"}});
		service.Admin("POST", "/admin/rtc/drop",
			      QJsonObject{{"roomId", Room()}, {"refuse_connections", 1000}});
		ASSERT_TRUE(
		    ProcessEventsUntil([&] { return ShowsOutage("OutageRoomAndRtc"); }, 10000))
		    << Shown();
		// Not for a moment, until the second is back, may the window take the class for
		// reached.
		int reachedMeanwhile = 0;
		LinkWatch *links = window->Frame()->Links();
		std::optional<QObject> counting;
		counting.emplace();
		QObject::connect(links, &LinkWatch::Changed, &*counting,
				 [&] { reachedMeanwhile += links->Down() ? 0 : 1; });

		order.first.comeBack();
		ASSERT_TRUE(ProcessEventsUntil(order.first.isBack, 30000)) << order.first.name;
		EXPECT_TRUE(
		    ProcessEventsUntil([&] { return ShowsOutage(order.second.aloneKey); }, 5000))
		    << Shown();
		// Two refused tries of the other later, the window still says it.
		refusalsLeft = RefusalsLeft();
		tokensAsked = service.Requests(tokenPath).size();
		EXPECT_TRUE(ProcessEventsUntil(order.second.refusedAgain, 30000))
		    << order.second.name;
		EXPECT_TRUE(ShowsOutage(order.second.aloneKey)) << Shown();
		EXPECT_TRUE(LiveCoreEngine::GetEngine()->StreamingActive());
		counting.reset();
		EXPECT_EQ(reachedMeanwhile, 0)
		    << "the class was shown as reached while " << order.second.name << " was down";

		order.second.comeBack();
		EXPECT_TRUE(ProcessEventsUntil(
		    [&] {
			    return order.second.isBack() &&
				   BannerText() == QTStr("OutageOverLive") &&
				   LiveLabel() == QTStr("LiveBegin");
		    },
		    30000))
		    << Shown();
		EXPECT_TRUE(ProcessEventsUntil(
		    [&] { return NetworkLine() == QTStr("NetworkStatusExcellent"); }, 5000))
		    << NetworkLine().toStdString();
	}
	StopLive();
}

INSTANTIATE_TEST_SUITE_P(Vendors, LiveOutageVendorTest, testing::Range(0, 3),
			 [](const testing::TestParamInfo<int> &info) {
				 return std::string(vendors[info.param].name);
			 });

} // namespace
