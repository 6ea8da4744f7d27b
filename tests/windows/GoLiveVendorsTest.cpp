// Going live in RTC mode through each vendor's output, end to end: the demo channel's
// sign-in, the window's button, the room client, the engine, the vendor's output module
// and SDK stand-in in the local service's RTC room, and two simulated guests whose streams
// the window's tiles show. <build>/screenshots/going-live-<vendor>.png. And, through each of
// the three vendors' outputs, the RTC room ending the live: refusing the host's publish, and
// removing the host.

#include "MainWindowFixture.h"
#include "BasicMsgBox.h"
#include "EventLoopWait.h"
#include "OBSApp.h"
#include "OutputControlWidget.h"
#include "RoomManager.h"
#include "ScreenshotFolder.h"
#include "UserViewWidget.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

#include <enginekit/LiveCoreEngine.h>

#include <AgoraProbe.h>
#include <TRTCProbe.h>
#include <UCloudRtcProbe.h>

#include <algorithm>
#include <functional>
#include <map>

namespace
{

struct Vendor {
	const char *name;
	const char *channel;
	const char *password;
	const char *outputId;
	QString guests[2];
	std::function<std::vector<RtcStandin::RemoteView>()> views;
};

const Vendor vendors[] = {
    {"trtc", "100002", "top-t", "quill_link", {"20002", "20003"}, [] { return TrtcProbe::RemoteViews(); }},
    {"agora", "100004", "agora-t", "brisk_link", {"40002", "40003"}, [] { return AgoraProbe::RemoteViews(); }},
};

// The host of each vendor's demo channel, as the RTC room lists it.
struct RoomHost {
	const char *name;
	const char *channel;
	const char *password;
	const char *uid;
};

const RoomHost roomHosts[] = {
    {"ucloud", "100003", "ppt-t", "30001"},
    {"trtc", "100002", "top-t", "20001"},
    {"agora", "100004", "agora-t", "40001"},
};

class GoLiveVendorsTest : public MainWindowFixture, public testing::WithParamInterface<int>
{
protected:
	QPushButton *Button() const { return window->OutputControl()->StreamButton(); }
	bool WaitForEvent(const char *event, int timeoutMs = 20000) const
	{
		return ProcessEventsUntil([&] { return !Events(event).isEmpty(); }, timeoutMs);
	}
	void TearDown() override
	{
		// A test that failed while live stops first: closing a live window asks.
		if (window && !Events("OnRoomStart").isEmpty() && Events("OnRoomStop").isEmpty()) {
			Button()->click();
			WaitForEvent("OnRoomStop");
		}
		MainWindowFixture::TearDown();
	}
	void Guest(const QString &room, const QString &uid, const char *action) const
	{
		service.Admin("POST", "/admin/rtc/user",
			      QJsonObject{{"roomId", room}, {"uid", uid}, {"action", action}});
	}
};

TEST_P(GoLiveVendorsTest, TeacherGoesLiveAndTwoGuestsShowInTheirTiles)
{
	const Vendor &vendor = vendors[GetParam()];
	TrtcProbe::UseDefaultRoomAddress();
	AgoraProbe::UseDefaultRoomAddress();
	std::string message;
	ASSERT_EQ(RoomManager::GetInstance()->SyncLogin(vendor.channel, vendor.password, "", message),
		  0)
	    << message;
	ASSERT_EQ(LiveCoreEngine::GetEngine()->GetOutputMode(), OutputModeRTC);
	ASSERT_EQ(RoomManager::GetInstance()->GetLoginData().rtcOutputId, vendor.outputId);
	OpenWindow();
	ASSERT_TRUE(window->IsEngineStarted());
	AddTestCamera();
	ScreenshotFolder shots;
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(window));

	Button()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStart")) << "the room never took the output";
	EXPECT_EQ(Events("OnRoomStart"), QStringList({"b:true,l:0"}));
	if (std::string(vendor.outputId) == "brisk_link") {
		// The CDN's background picture lies on the service's picture host.
		ASSERT_TRUE(ProcessEventsUntil(
		    [] { return !AgoraProbe::Calls("setLiveTranscoding").empty(); }, 10000));
		const std::vector<std::string> args =
		    AgoraProbe::Calls("setLiveTranscoding").back().args;
		const std::string wanted =
		    "backgroundImage.url=https://" + service.ApiHost() + "/mute/cdn_bg.jpg";
		EXPECT_NE(std::find(args.begin(), args.end(), wanted), args.end()) << wanted;
	}

	const QString room = QString("c") + vendor.channel;
	for (const QString &uid : vendor.guests) {
		Guest(room, uid, "join");
		Guest(room, uid, "publish");
	}
	// Both guests get a tile on the stage strip, and the SDK draws into each while it shows.
	auto shownTiles = [&] {
		int shown = 0;
		for (UserViewWidget *tile : window->findChildren<UserViewWidget *>())
			shown += tile->isVisible() && tile->width() > 100 && tile->height() > 50;
		return shown;
	};
	ASSERT_TRUE(ProcessEventsUntil([&] { return shownTiles() == 2; }, 15000))
	    << "the guests have no tiles on the stage";
	std::map<int64_t, uint64_t> drawnBefore;
	for (const RtcStandin::RemoteView &view : vendor.views())
		drawnBefore[view.window] = view.framesDrawn;
	ASSERT_EQ(drawnBefore.size(), 2u);
	ASSERT_TRUE(ProcessEventsUntil(
	    [&] {
		    size_t drawn = 0;
		    for (const RtcStandin::RemoteView &view : vendor.views())
			    drawn += view.framesDrawn > drawnBefore[view.window] + 3;
		    return drawn == 2;
	    },
	    15000))
	    << "the guests' tiles show no picture";
	const QImage shot = shots.Take(window, QString("going-live-") + vendor.name);
	EXPECT_TRUE(ScreenshotFolder::LooksLikeAWindow(shot));

	Button()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStop"));
	EXPECT_EQ(Events("OnRoomStop"), QStringList({"i:0"}));
	EXPECT_EQ(service.WaitForRequest("/live/client/livestatus/end", 5000)["sign"].toString(),
		  "ok");
}

INSTANTIATE_TEST_SUITE_P(Vendors, GoLiveVendorsTest, testing::Range(0, 2));

class RoomEndsTheLiveTest : public GoLiveVendorsTest
{
protected:
	void SetUp() override
	{
		GoLiveVendorsTest::SetUp();
		UCloudRtcProbe::UseDefaultRoomAddress();
		TrtcProbe::UseDefaultRoomAddress();
		AgoraProbe::UseDefaultRoomAddress();
	}
	QJsonObject Host(const RoomHost &host) const
	{
		return service.Admin("GET", QString("/admin/rtc/rooms/c") + host.channel)
		    .toObject()["members"]
		    .toObject()[host.uid]
		    .toObject();
	}
	QString StreamStatus(const RoomHost &host) const
	{
		return service.Admin("GET", "/admin/stream/status")
		    .toObject()[QString("s") + host.channel]
		    .toObject()["status"]
		    .toString();
	}
	// The text of the next message box, which is closed.
	QString NextMessage(const std::function<void()> &action)
	{
		QString told;
		QTimer *watcher = WhenShown<BasicMsgBox>([&told](BasicMsgBox *box) {
			told = box->findChild<QLabel *>("label")->text();
			box->reject();
		});
		action();
		ProcessEventsUntil([&] { return !told.isEmpty(); }, 20000);
		if (told.isEmpty())
			delete watcher;
		return told;
	}
	// The live is over: one stop with the connect failure, the host back at Go Live, and
	// the service shows the stream ended.
	void ExpectTheLiveEnded(const RoomHost &host)
	{
		EXPECT_EQ(Events("OnRoomStop").join(' ').toStdString(), "i:-2");
		EXPECT_TRUE(ProcessEventsUntil(
		    [&] {
			    return Button()->isEnabled() &&
				   Button()->text() == QTStr("MasterStart");
		    },
		    5000));
		EXPECT_TRUE(ProcessEventsUntil([&] { return StreamStatus(host) == "end"; }, 5000))
		    << "the service holds the stream " << StreamStatus(host).toStdString();
	}
};

// The RTC room refuses the host's publish, then, once the host is live, removes the host:
// each time the live ends at once with the host told why, the service hears that the stream
// ended, and Go Live works again.
TEST_P(RoomEndsTheLiveTest, ARefusedPublishAndARemovalAreToldAsSuch)
{
	const RoomHost &host = roomHosts[GetParam()];
	std::string message;
	ASSERT_EQ(RoomManager::GetInstance()->SyncLogin(host.channel, host.password, "", message),
		  0)
	    << message;
	ASSERT_EQ(LiveCoreEngine::GetEngine()->GetOutputMode(), OutputModeRTC);
	OpenWindow();
	AddTestCamera();

	service.Admin("POST", "/admin/rtc/settings",
		      QJsonObject{{"publish_result", QJsonArray{5001}}});
	EXPECT_EQ(NextMessage([&] { Button()->click(); }).toStdString(),
		  QTStr("Basic.MsgBox.PublishRefused").toStdString());
	EXPECT_TRUE(Events("OnRoomStart").isEmpty()) << "the refused live showed as live";
	ExpectTheLiveEnded(host);
	EXPECT_TRUE(ProcessEventsUntil([&] { return Host(host).isEmpty(); }, 5000))
	    << "the room still lists the host";

	recorder->clear();
	Button()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStart")) << "Go Live does not work again";
	EXPECT_TRUE(Host(host)["published"].toObject().contains("1"));
	EXPECT_EQ(StreamStatus(host), "live");

	recorder->clear();
	EXPECT_EQ(NextMessage([&] {
			  service.Admin("POST", "/admin/rtc/kick",
					QJsonObject{{"roomId", QString("c") + host.channel},
						    {"uid", host.uid},
						    {"code", 5010}});
		  }).toStdString(),
		  QTStr("KickUserOff").toStdString());
	ExpectTheLiveEnded(host);
	EXPECT_TRUE(Host(host).isEmpty());
	// Nor does the room relay the removed host's picture to the CDN any more.
	const QJsonObject pushes = service.Admin("GET", QString("/admin/rtc/rooms/c") + host.channel)
					   .toObject()["pushes"]
					   .toObject();
	EXPECT_TRUE(pushes.isEmpty()) << QJsonDocument(pushes).toJson().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Vendors, RoomEndsTheLiveTest, testing::Range(0, 3),
			 [](const testing::TestParamInfo<int> &info) {
				 return std::string(roomHosts[info.param].name);
			 });

} // namespace
