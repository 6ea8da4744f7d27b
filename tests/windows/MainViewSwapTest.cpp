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
