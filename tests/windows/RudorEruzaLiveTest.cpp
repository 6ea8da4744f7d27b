// The cloud-class window live in RTC mode through the local RTC room, with a simulated
// guest on the stage: the guest's picture in the full-screen class view's strip;
// <build>/screenshots/class-full-screen-guest.png.
#include "ClassWindowFixture.h"
#include "DocumentViewWidget.h"
#include "EventLoopWait.h"
#include "FullScreenWidget.h"
#include "OutputControlWidget.h"
#include "RudorEruzaMainWindow.h"
#include "ScreenshotFolder.h"
#include "UserViewWidget.h"
#include "ViewTestSources.h"

#include <QApplication>
#include <QGuiApplication>
#include <QJsonObject>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <enginekit/LiveCoreEngine.h>

#include <UCloudRtcProbe.h>

#include <algorithm>

namespace
{

// Live in RTC mode through the local RTC room, with a simulated guest on the stage.
class RudorEruzaLiveTest : public ClassWindowFixture
{
protected:
	void SetUp() override
	{
		ClassWindowFixture::SetUp();
		UCloudRtcProbe::UseDefaultRoomAddress();
		UCloudRtcProbe::SetAuto(true);
	}
	void TearDown() override
	{
		EndLive();
		ClassWindowFixture::TearDown();
		UCloudRtcProbe::SetAuto(false);
	}
	void Guest(const char *action) const
	{
		service.Admin(
		    "POST", "/admin/rtc/user",
		    QJsonObject{{"roomId", "c100003"}, {"uid", "30002"}, {"action", action}});
	}
	static UserViewWidget *GuestTile(QWidget *top)
	{
		for (UserViewWidget *tile : top->findChildren<UserViewWidget *>())
			if (tile->GetUser() && tile->GetUser()->GetRtcUid() == "30002")
				return tile;
		return nullptr;
	}
};

// The share of the picture's pixels of a colour field: the guest's own hue, not the grey
// of a dark card or a missing picture.
double ColouredShare(const QImage &shot)
{
	if (shot.isNull())
		return 0;
	qint64 coloured = 0;
	for (int y = 0; y < shot.height(); ++y)
		for (int x = 0; x < shot.width(); ++x) {
			const QRgb p = shot.pixel(x, y);
			const int high = std::max({qRed(p), qGreen(p), qBlue(p)});
			const int low = std::min({qRed(p), qGreen(p), qBlue(p)});
			coloured += high - low >= 24;
		}
	return double(coloured) / (qint64(shot.width()) * shot.height());
}

TEST_F(RudorEruzaLiveTest, AStageGuestsPictureShowsInTheFullScreenStrip)
{
	SignIn("100003", "ppt-t");
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeRTC);
	auto *w = qobject_cast<RudorEruzaMainWindow *>(OpenWindow());
	ASSERT_TRUE(w);
	w->resize(1280, 760);
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(w));
	// Only a shown player page lets the teacher go live.
	ASSERT_TRUE(ProcessEventsUntil([&] { return w->DocumentView()->IsWebPageShown(); }, 20000));
	w->OutputControl()->StreamButton()->click();
	ASSERT_TRUE(ProcessEventsUntil([] { return UCloudRtcProbe::Joined(); }, 20000))
	    << "the window never joined the RTC room";
	Guest("join");
	Guest("publish");
	ASSERT_TRUE(ProcessEventsUntil(
	    [&] {
		    UserViewWidget *tile = GuestTile(w);
		    return tile && tile->isVisible();
	    },
	    15000))
	    << "the guest has no tile in the window's strip";

	ScreenshotFolder folder;
	bool opened = false;
	QString lacks = "the full-screen view never showed the guest's tile";
	double coloured = 0;
	bool bars = false;
	QTimer watch;
	WhenFullScreenShown(watch, [&](FullScreenWidget *full) {
		opened = true;
		// The strip lays its tiles out a moment after it was made.
		QPointer<UserViewWidget> tile;
		if (ProcessEventsUntil(
			[&] {
				tile = GuestTile(full);
				return tile && tile->isVisible() && tile->width() > 100 &&
				       full->Strip() && full->Strip()->isAncestorOf(tile);
			},
			10000)) {
			// The guest's picture: the id in white over the guest's colours.
			const QRect area(tile->mapTo(full, QPoint(0, 0)), tile->size());
			lacks = folder.TakeShowing(
			    full, "class-full-screen-guest",
			    {{qRgb(255, 255, 255), 0.01, "the guest's id", area}});
			const QRect global(tile->mapToGlobal(QPoint(0, 0)), tile->size());
			const QImage shot = QGuiApplication::primaryScreen()
						->grabWindow(0, global.x(), global.y(),
							     global.width(), global.height())
						.toImage();
			coloured = ColouredShare(shot);
			bars = ShowsColourBars(shot, shot.rect());
		}
		full->findChild<QPushButton *>("exitFullBtn")->click();
	});
	emit w->DocumentView()->FullScreenWanted();
	ASSERT_TRUE(ProcessEventsUntil([&] { return opened && w->isVisible(); }, 30000));
	EXPECT_EQ(lacks.toStdString(), "");
	EXPECT_GT(coloured, 0.5) << "the tile is not the guest's colour field";
	EXPECT_FALSE(bars) << "the guest's tile shows the host's camera";
	// Back in the window the guest keeps a tile in the strip.
	EXPECT_TRUE(ProcessEventsUntil(
	    [&] {
		    UserViewWidget *tile = GuestTile(w);
		    return tile && tile->isVisible();
	    },
	    10000));
}

} // namespace
