// The main view of a live with a guest on the stage, end to end: channel 100003 live in RTC
// mode through the local RTC room, a simulated guest publishing, and the room's main view
// going to the guest and back. Whatever holds the main area fills it and the strip holds
// tiles, in both directions, after a resize and after the guest leaves;
// <build>/screenshots/main-view-guest.png and main-view-back.png.

#include "MainWindowFixture.h"
#include "BasicPreview.h"
#include "EventLoopWait.h"
#include "OutputControlWidget.h"
#include "RoomManager.h"
#include "ScreenshotFolder.h"
#include "UserViewWidget.h"
#include "ViewTestSources.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QScreen>

#include <enginekit/LiveCoreEngine.h>

#include <UCloudRtcProbe.h>

namespace
{

const QSize tileSize(144, 81);

class MainViewSwapTest : public MainWindowFixture
{
protected:
	void SetUp() override
	{
		MainWindowFixture::SetUp();
		UCloudRtcProbe::UseDefaultRoomAddress();
		UCloudRtcProbe::SetAuto(true);
	}
	void TearDown() override
	{
		if (window && !Events("OnRoomStart").isEmpty() && Events("OnRoomStop").isEmpty()) {
			Button()->click();
			WaitForEvent("OnRoomStop");
		}
		MainWindowFixture::TearDown();
		UCloudRtcProbe::SetAuto(false);
	}
	QPushButton *Button() const { return window->OutputControl()->StreamButton(); }
	bool WaitForEvent(const char *event, int timeoutMs = 20000) const
	{
		return ProcessEventsUntil([&] { return !Events(event).isEmpty(); }, timeoutMs);
	}
	void Guest(const QString &uid, const char *action) const
	{
		service.Admin("POST", "/admin/rtc/user",
			      QJsonObject{{"roomId", "c100003"}, {"uid", uid}, {"action", action}});
	}
	UserViewWidget *GuestTile() const
	{
		const auto tiles = window->findChildren<UserViewWidget *>();
		return tiles.isEmpty() ? nullptr : tiles.first();
	}
	BasicPreview *Preview() const { return window->GetPreview(); }
	// The view fills the main area: the size the preview had there before any swap.
	bool Fills(QWidget *view, int timeoutMs = 5000) const
	{
		return ProcessEventsUntil(
		    [&] { return view && view->isVisible() && view->size() == mainArea; },
		    timeoutMs);
	}
	bool IsTile(QWidget *view, int timeoutMs = 5000) const
	{
		return ProcessEventsUntil([&] { return view && view->size() == tileSize; },
					  timeoutMs);
	}
	static std::string SizeOf(const QWidget *view)
	{
		return view ? std::to_string(view->width()) + "x" + std::to_string(view->height())
			    : "gone";
	}
	QImage GrabPreview() const
	{
		return QGuiApplication::primaryScreen()->grabWindow(Preview()->winId()).toImage();
	}

	// The room gives the main view to the RTC user, as a master elsewhere would.
	void RoomMainView(const QString &rtcUid) const
	{
		service.Admin("POST", "/admin/room/emit",
			      QJsonObject{{"event", "switchView"},
					  {"data", QString("{\"userId\":\"%1\"}").arg(rtcUid)}});
	}
	// The main view of the last mix the local RTC room got.
	QString MixMainView() const
	{
		const QJsonArray mixes =
		    service.Admin("GET", "/admin/rtc/rooms/c100003").toObject()["mixes"].toArray();
		return mixes.isEmpty()
			   ? QString()
			   : mixes.last().toObject()["mix"].toObject()["mainViewUserId"].toString();
	}
	// The main view of the channel's room as the room keeps it (its stage's master).
	// The users the room was asked to give the main view to, after the event numbered since.
	QStringList MainViewsAsked(int since) const
	{
		QStringList users;
		for (const QJsonValue &entry :
		     service.Admin("GET", QString("/admin/room/received?event=switchView&since=%1")
					      .arg(since))
			 .toArray()) {
			const QJsonObject asked =
			    QJsonDocument::fromJson(entry.toObject()["data"].toString().toUtf8()).object();
			users << asked["userId"].toString();
		}
		return users;
	}
	int LastReceived() const
	{
		const QJsonArray all = service.Admin("GET", "/admin/room/received").toArray();
		return all.isEmpty() ? 0 : all.last().toObject()["seq"].toInt();
	}
	QString RoomMaster() const
	{
		const QJsonObject stages = service.Admin("GET", "/admin/room/stage").toObject();
		for (const QString &roomId : stages.keys())
			if (roomId.contains("100003"))
				return stages[roomId].toObject()["master"].toString();
		return QString();
	}
	UserViewWidget *TileOf(const QString &rtcUid) const
	{
		for (UserViewWidget *tile : window->findChildren<UserViewWidget *>())
			if (tile->GetUser() && tile->GetUser()->GetRtcUid() == rtcUid.toStdString())
				return tile;
		return nullptr;
	}

	QSize mainArea;
};

TEST_F(MainViewSwapTest, TheMainAreaStaysFilledThroughSwapsResizesAndTheGuestLeaving)
{
	std::string message;
	ASSERT_EQ(RoomManager::GetInstance()->SyncLogin("100003", "ppt-t", "", message), 0)
	    << message;
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeRTC);
	OpenWindow();
	ASSERT_TRUE(window->IsEngineStarted());
	AddTestCamera();
	ScreenshotFolder shots;
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(window));

	Button()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStart")) << "the room never took the output";
	Guest("30002", "join");
	Guest("30002", "publish");
	ASSERT_TRUE(ProcessEventsUntil(
	    [&] {
		    UserViewWidget *tile = GuestTile();
		    return tile && tile->isVisible() && tile->size() == tileSize;
	    },
	    15000))
	    << "the guest has no tile on the stage";
	// The strip has taken its height: the main area is what the preview now has.
	ASSERT_TRUE(ProcessEventsUntil(
	    [&] {
		    const QSize now = Preview()->size();
		    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
		    return now == Preview()->size() && now.width() > 400;
	    },
	    5000));
	mainArea = Preview()->size();
	QPointer<UserViewWidget> guest = GuestTile();
	SharedUserPtr guestUser = guest->GetUser();
	SharedUserPtr self = RoomManager::GetInstance()->GetLocalUser();
	ASSERT_TRUE(guestUser);
	ASSERT_TRUE(self);

	// To the guest: the guest fills the main area, the preview is a tile in the strip.
	RoomManager::GetInstance()->SendMainView(guestUser);
	EXPECT_TRUE(Fills(guest)) << "the guest shows as " << SizeOf(guest);
	EXPECT_TRUE(IsTile(Preview())) << "the preview shows as " << SizeOf(Preview());
	// The host's scene goes on in its tile.
	EXPECT_TRUE(ProcessEventsUntil(
	    [&] { return ShowsColourBars(GrabPreview(), QRect(QPoint(0, 0), Preview()->size())); },
	    10000))
	    << "the preview's tile does not show the camera";
	// The SDK draws the guest there: its number in white over the main area.
	const QRect mainRect(guest->mapTo(window, QPoint(0, 0)), mainArea);
	EXPECT_EQ(shots
		      .TakeShowing(window, "main-view-guest",
				   {{qRgb(255, 255, 255), 0.01, "the guest's picture", mainRect}})
		      .toStdString(),
		  "");

	// And back: the host's scene fills the main area again, the guest is a tile.
	RoomManager::GetInstance()->SendMainView(self);
	EXPECT_TRUE(Fills(Preview())) << "the preview shows as " << SizeOf(Preview());
	EXPECT_TRUE(IsTile(guest)) << "the guest shows as " << SizeOf(guest);
	const QRect wholePreview(QPoint(0, 0), Preview()->size());
	EXPECT_TRUE(
	    ProcessEventsUntil([&] { return ShowsColourBars(GrabPreview(), wholePreview); }, 10000))
	    << "the preview does not show the camera";
	shots.Take(window, "main-view-back");

	// A resize: the preview follows the new main area.
	const QSize before = window->size();
	window->resize(before.width() - 120, before.height() - 80);
	EXPECT_TRUE(ProcessEventsUntil(
	    [&] {
		    return Preview()->width() > tileSize.width() * 2 &&
			   Preview()->width() < mainArea.width();
	    },
	    5000))
	    << "after a resize the preview shows as " << SizeOf(Preview());
	window->resize(before);
	EXPECT_TRUE(Fills(Preview()));

	// The guest holds the main area and leaves: the preview takes it back, whole.
	RoomManager::GetInstance()->SendMainView(guestUser);
	EXPECT_TRUE(Fills(guest));
	Guest("30002", "leave");
	EXPECT_TRUE(ProcessEventsUntil([&] { return guest.isNull(); }, 15000))
	    << "the guest's tile stays";
	EXPECT_TRUE(ProcessEventsUntil(
	    [&] { return Preview()->isVisible() && Preview()->width() >= mainArea.width(); }, 5000))
	    << "after the guest left the preview shows as " << SizeOf(Preview());

	Button()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStop"));
}

} // namespace

// The main view given by the room goes into the CDN mix as well; when its user leaves, the
// host takes the main view back in the window, the room and the mix, and no other guest
// steps in.
TEST_F(MainViewSwapTest, TheMixFollowsTheMainViewAndTheHostTakesItBackWhenItsUserLeaves)
{
	std::string message;
	ASSERT_EQ(RoomManager::GetInstance()->SyncLogin("100003", "ppt-t", "", message), 0)
	    << message;
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeRTC);
	OpenWindow();
	ASSERT_TRUE(window->IsEngineStarted());
	AddTestCamera();
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(window));

	Button()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStart")) << "the room never took the output";
	const QString host =
	    QString::fromStdString(RoomManager::GetInstance()->GetLocalUser()->GetRtcUid());
	for (const char *uid : {"30002", "30003"}) {
		Guest(uid, "join");
		Guest(uid, "publish");
	}
	ASSERT_TRUE(ProcessEventsUntil(
	    [&] {
		    UserViewWidget *a = TileOf("30002"), *b = TileOf("30003");
		    return a && b && a->size() == tileSize && b->size() == tileSize &&
			   MixMainView() == host;
	    },
	    15000))
	    << "the guests have no tiles, or the mix (" << MixMainView().toStdString()
	    << ") is not the host's";
	ASSERT_TRUE(ProcessEventsUntil(
	    [&] {
		    const QSize now = Preview()->size();
		    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
		    return now == Preview()->size() && now.width() > 400;
	    },
	    5000));
	mainArea = Preview()->size();

	// The later guest: its tile is the strip's last, after the other guest's.
	RoomMainView("30003");
	QPointer<UserViewWidget> guest = TileOf("30003");
	EXPECT_TRUE(Fills(guest)) << "the guest shows as " << SizeOf(guest);
	EXPECT_TRUE(ProcessEventsUntil([&] { return MixMainView() == "30003"; }, 5000))
	    << "the mix's main view is " << MixMainView().toStdString();

	const int before = LastReceived();
	Guest("30003", "leave");
	EXPECT_TRUE(ProcessEventsUntil([&] { return guest.isNull(); }, 15000))
	    << "the guest's tile stays";
	EXPECT_TRUE(Fills(Preview())) << "after the guest left the preview shows as "
				      << SizeOf(Preview());
	EXPECT_TRUE(IsTile(TileOf("30002"))) << "the other guest shows as "
					     << SizeOf(TileOf("30002"));
	EXPECT_TRUE(ProcessEventsUntil([&] { return MixMainView() == host; }, 5000))
	    << "the mix's main view is " << MixMainView().toStdString();
	EXPECT_TRUE(ProcessEventsUntil([&] { return MainViewsAsked(before).contains(host); }, 5000))
	    << "the room was asked for " << MainViewsAsked(before).join(",").toStdString();
	EXPECT_EQ(RoomMaster(), host);
	EXPECT_EQ(RoomManager::GetInstance()->GetMainViewUid(), host.toStdString());

	Button()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStop"));
}
