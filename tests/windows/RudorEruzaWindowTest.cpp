#include "ClassWindowFixture.h"
#include "BasicTips.h"
#include "DocumentViewWidget.h"
#include "EventLoopWait.h"
#include "FullScreenWidget.h"
#include "MonitorLiveDialog.h"
#include "OBSApp.h"
#include "RoomClient.h"
#include "RudorEruzaMainWindow.h"
#include "ScreenshotFolder.h"
#include "SourceControlWidget.h"
#include "ToolButton.h"
#include "ViewTestSources.h"

#include <QApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace
{

class RudorEruzaWindowTest : public ClassWindowFixture
{
protected:
	RudorEruzaMainWindow *Open()
	{
		SignIn("100003", "ppt-t");
		auto *w = qobject_cast<RudorEruzaMainWindow *>(OpenWindow());
		if (w)
			w->resize(1280, 760);
		return w;
	}
	// The statuses of the centre-view messages the room got, oldest first.
	QList<int> CentreMessages() const
	{
		QList<int> statuses;
		const QJsonArray received =
		    service.Admin("GET", "/admin/room/received?event=message").toArray();
		for (const QJsonValue &entry : received) {
			const QJsonObject message =
			    QJsonDocument::fromJson(entry.toObject().value("data").toString().toUtf8())
				.object();
			if (message.value("EVENT").toString() == "changeVideoAndPPTPosition")
				statuses << message.value("status").toInt();
		}
		return statuses;
	}
	static QWidget *First(QLayout *layout)
	{
		QLayoutItem *item = layout && layout->count() ? layout->itemAt(0) : nullptr;
		return item ? item->widget() : nullptr;
	}
	static bool ToastShown(QWidget *page, const QString &key)
	{
		for (BasicTips *tip : page->findChildren<BasicTips *>()) {
			auto *label = tip->findChild<QLabel *>("tipsLabel");
			if (label && label->text() == QTStr(key.toUtf8().constData()))
				return true;
		}
		return false;
	}
};

TEST_F(RudorEruzaWindowTest, TheSwitchButtonSwapsTheCentreAndTellsTheRoom)
{
	RudorEruzaMainWindow *w = Open();
	ASSERT_TRUE(w) << "live scene 2 opens its own window";
	EXPECT_FALSE(w->IsVideoInCentre()) << "the document fills the centre at start";
	EXPECT_EQ(First(w->SideViewLayout()), w->GetPreview());
	EXPECT_EQ(w->GetPreview()->size(), QSize(298, 168));
	EXPECT_TRUE(w->GetPreview()->IsFixedView());
	EXPECT_FALSE(w->SwitchCenterButton()->isVisible());

	// The document view's own switch brings the video to the centre; the floating button
	// then shows at the centre's corner and takes it back.
	emit w->DocumentView()->SwitchViewWanted();
	ASSERT_TRUE(ProcessEventsUntil([&] { return w->IsVideoInCentre(); }, 3000));
	EXPECT_EQ(First(w->SideViewLayout()), w->DocumentView());
	EXPECT_TRUE(w->SwitchCenterButton()->isVisible());
	w->SwitchCenterButton()->click();
	ASSERT_TRUE(ProcessEventsUntil([&] { return !w->IsVideoInCentre(); }, 3000));
	EXPECT_EQ(First(w->SideViewLayout()), w->GetPreview());
	EXPECT_FALSE(w->SwitchCenterButton()->isVisible());
	EXPECT_TRUE(ProcessEventsUntil([&] { return CentreMessages().size() >= 2; }, 10000));
	EXPECT_EQ(CentreMessages(), (QList<int>{1, 0}));
}

// The two views change places without changing parent (a web view given a new parent
// draws itself anew), and each one still covers its slot: the centre below the strip, the
// side slot at the top of the right panel, also once the window's width changes and the
// right panel moves without its layout running.
TEST_F(RudorEruzaWindowTest, TheSwitchKeepsTheViewsParentsAndFillsTheSlots)
{
	RudorEruzaMainWindow *w = Open();
	ASSERT_TRUE(w);
	ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
	QWidget *document = w->DocumentView();
	QWidget *video = w->GetPreview();
	QWidget *const documentParent = document->parentWidget();
	QWidget *const videoParent = video->parentWidget();
	auto *centre = w->findChild<QWidget *>("centerPage");
	QWidget *right = w->SideViewLayout()->parentWidget();
	ASSERT_TRUE(centre && right);
	auto globalRect = [](QWidget *widget) {
		return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
	};
	// The centre's view fills the page under the strip; the side's sits at the panel's top.
	auto inSlots = [&](QWidget *inCentre, QWidget *atSide) {
		const QRect page = globalRect(centre);
		const QRect main = globalRect(inCentre);
		const QRect strip = w->ViewContainer() && w->ViewContainer()->isVisible()
					? globalRect(w->ViewContainer())
					: QRect();
		return inCentre->isVisible() && atSide->isVisible() &&
		       main.bottomRight() == page.bottomRight() && main.left() == page.left() &&
		       main.top() == (strip.isNull() ? page.top() : strip.bottom() + 1) &&
		       atSide->size() == QSize(298, 168) &&
		       globalRect(atSide).top() == globalRect(right).top() &&
		       globalRect(right).contains(globalRect(atSide));
	};
	EXPECT_TRUE(ProcessEventsUntil([&] { return inSlots(document, video); }, 3000));
	for (const bool toVideo : {true, false, true}) {
		w->OnSwitchCenterView();
		ASSERT_EQ(w->IsVideoInCentre(), toVideo);
		EXPECT_EQ(document->parentWidget(), documentParent);
		EXPECT_EQ(video->parentWidget(), videoParent);
		EXPECT_TRUE(ProcessEventsUntil(
		    [&] { return toVideo ? inSlots(video, document) : inSlots(document, video); },
		    3000))
		    << "after switching to " << (toVideo ? "the video" : "the document");
	}
	w->resize(w->width() + 160, w->height());
	EXPECT_TRUE(ProcessEventsUntil([&] { return inSlots(video, document); }, 3000))
	    << "the side view did not follow the right panel";
	w->resize(w->width() - 240, w->height() - 60);
	EXPECT_TRUE(ProcessEventsUntil([&] { return inSlots(video, document); }, 3000));
}

TEST_F(RudorEruzaWindowTest, TheRoomsOwnSwitchSendsNothingAndIgnoresTheSameState)
{
	RudorEruzaMainWindow *w = Open();
	ASSERT_TRUE(w);
	w->OnRoomCenterView(0);
	EXPECT_FALSE(w->IsVideoInCentre());
	w->OnRoomCenterView(7);
	EXPECT_FALSE(w->IsVideoInCentre());
	w->OnRoomCenterView(1);
	EXPECT_TRUE(w->IsVideoInCentre());
	w->OnRoomCenterView(1);
	EXPECT_TRUE(w->IsVideoInCentre());
	EXPECT_EQ(First(w->SideViewLayout()), w->DocumentView());
	// Only the host's own switch reaches the room: the one message is its status 0.
	w->OnSwitchCenterView();
	EXPECT_FALSE(w->IsVideoInCentre());
	EXPECT_TRUE(ProcessEventsUntil([&] { return !CentreMessages().isEmpty(); }, 10000));
	EXPECT_EQ(CentreMessages(), (QList<int>{0}));
}

// A share shows the class the host's screen (status 1); once it ends, the class goes back
// to what the host's window shows: the video or the document in the centre.
TEST_F(RudorEruzaWindowTest, AfterAShareTheClassSeesWhatTheHostsWindowShows)
{
	RudorEruzaMainWindow *w = Open();
	ASSERT_TRUE(w);
	auto share = [&] {
		QMetaObject::invokeMethod(w, "OnCreateMonitorLive");
		QPointer<MonitorLiveDialog> dialog = w->ShareDialog();
		ASSERT_TRUE(dialog);
		ASSERT_TRUE(ProcessEventsUntil([&] { return dialog->ScreenItem() != nullptr; }));
		dialog->close();
		ASSERT_TRUE(ProcessEventsUntil([&] {
			QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
			return dialog.isNull();
		}));
	};
	w->OnSwitchCenterView();
	ASSERT_TRUE(w->IsVideoInCentre());
	ASSERT_NO_FATAL_FAILURE(share());
	EXPECT_TRUE(w->IsVideoInCentre());
	w->OnSwitchCenterView();
	ASSERT_FALSE(w->IsVideoInCentre());
	ASSERT_NO_FATAL_FAILURE(share());
	EXPECT_FALSE(w->IsVideoInCentre());
	const QList<int> expected{1, 1, 1, 0, 1, 0};
	EXPECT_TRUE(ProcessEventsUntil([&] { return CentreMessages().size() >= 6; }, 10000));
	EXPECT_EQ(CentreMessages(), expected);
}

TEST_F(RudorEruzaWindowTest, TheGridPutsTheVideoInTheCentreAndRefusesSwitching)
{
	RudorEruzaMainWindow *w = Open();
	ASSERT_TRUE(w);
	w->OnAdjustVideoView(2);
	ASSERT_TRUE(w->ViewContainer());
	EXPECT_EQ(w->ViewContainer()->GetKind(), ViewContainWidget::Grid);
	EXPECT_TRUE(w->IsVideoInCentre());
	EXPECT_EQ(First(w->SideViewLayout()), w->DocumentView());
	EXPECT_EQ(w->DocumentView()->size(), QSize(298, 168));
	w->OnSwitchCenterView();
	QCoreApplication::processEvents();
	EXPECT_TRUE(w->IsVideoInCentre());
	// The host is told why nothing moved, for its own switch and the room's.
	EXPECT_TRUE(ProcessEventsUntil([&] { return ToastShown(w->MainWidget(), "SwitchViewInGrid"); },
				       3000));
	for (BasicTips *tip : w->MainWidget()->findChildren<BasicTips *>())
		delete tip;
	w->OnRoomCenterView(0);
	QCoreApplication::processEvents();
	EXPECT_TRUE(w->IsVideoInCentre());
	EXPECT_TRUE(ProcessEventsUntil([&] { return ToastShown(w->MainWidget(), "SwitchViewInGrid"); },
				       3000));
	EXPECT_FALSE(w->SwitchCenterButton()->isVisible());
	// Back in the strip, switching works again.
	w->OnAdjustVideoView(0);
	w->OnSwitchCenterView();
	EXPECT_FALSE(w->IsVideoInCentre());
	EXPECT_EQ(First(w->SideViewLayout()), w->GetPreview());
}

TEST_F(RudorEruzaWindowTest, ASwitchTheRoomDoesNotCarryIsToldToTheHost)
{
	RudorEruzaMainWindow *w = Open();
	ASSERT_TRUE(w);
	// Without presenter rights the room sends nothing to the class: the host's screen
	// switches, and the host learns that the class does not follow.
	RoomClient::LocalUser()->SetMasterAccess(false);
	w->OnSwitchCenterView();
	EXPECT_TRUE(w->IsVideoInCentre());
	EXPECT_TRUE(ProcessEventsUntil(
	    [&] { return ToastShown(w->MainWidget(), "SwitchViewNotShared"); }, 3000));
	// With the rights back the next switch reaches the room, the only message it got.
	RoomClient::LocalUser()->SetMasterAccess(true);
	w->OnSwitchCenterView();
	EXPECT_FALSE(w->IsVideoInCentre());
	EXPECT_TRUE(ProcessEventsUntil([&] { return !CentreMessages().isEmpty(); }, 10000));
	EXPECT_EQ(CentreMessages(), (QList<int>{0}));
}

TEST_F(RudorEruzaWindowTest, RightsEnableTheToolsAndAreAnnounced)
{
	RudorEruzaMainWindow *w = Open();
	ASSERT_TRUE(w);
	w->OnLocalMasterAccess(0);
	for (ToolButton *button : {w->DocumentButton(), w->MediaButton(), w->MonitorButton()})
		EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
	EXPECT_EQ(w->AccessLevel(), 0);
	EXPECT_TRUE(ProcessEventsUntil([&] { return ToastShown(w->MainWidget(), "DelMasterAccess"); },
				       3000));

	// Hidden: the tools follow, the stored level and the toasts do not.
	w->hide();
	w->OnLocalMasterAccess(3);
	EXPECT_TRUE(w->DocumentButton()->isEnabled());
	EXPECT_EQ(w->AccessLevel(), 0);
	w->show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
	w->OnLocalMasterAccess(3);
	EXPECT_EQ(w->AccessLevel(), 3);
	w->OnLocalDrawAccess(1);
	EXPECT_EQ(w->AccessLevel(), 1);
	EXPECT_TRUE(
	    ProcessEventsUntil([&] { return ToastShown(w->MainWidget(), "HasDrawAccess"); }, 3000));
}

TEST_F(RudorEruzaWindowTest, TheFloatingSwitchUsesFlagsTheWindowSystemKnows)
{
	const Qt::WindowFlags flags = RudorEruzaMainWindow::FloatingButtonFlags();
	EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
	EXPECT_TRUE(flags & Qt::FramelessWindowHint);
	RudorEruzaMainWindow *w = Open();
	ASSERT_TRUE(w);
	w->OnRoomCenterView(1);
	ASSERT_TRUE(ProcessEventsUntil([&] { return w->SwitchCenterButton()->isVisible(); }, 3000));
	EXPECT_TRUE(QTest::qWaitForWindowExposed(w->SwitchCenterButton()));
	// At the bottom-right corner of the centre, 8 pixels in and 80 up.
	auto *page = w->findChild<QWidget *>("centerPage");
	ASSERT_TRUE(page);
	const QPoint corner = page->mapToGlobal(QPoint(page->width() - 8 - 36, page->height() - 80 - 36));
	EXPECT_EQ(w->SwitchCenterButton()->pos(), corner);
	w->hide();
	EXPECT_FALSE(w->SwitchCenterButton()->isVisible());
}

TEST_F(RudorEruzaWindowTest, TheFullScreenViewOpensFromTheWindowAndGivesTheViewsBack)
{
	RudorEruzaMainWindow *w = Open();
	ASSERT_TRUE(w);
	ScreenshotFolder folder;
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(w));
	// The player page of the local service, as the host sees it once loaded.
	EXPECT_TRUE(ProcessEventsUntil([&] { return w->DocumentView()->IsWebPageShown(); }, 20000));
	const QImage window = folder.Take(w, "class-window-ppt");
	EXPECT_TRUE(ScreenshotFolder::LooksLikeAWindow(window));
	EXPECT_TRUE(ScreenshotFolder::IsDark(window, QPoint(4, window.height() - 4)));

	bool opened = false, stripToggled = false, borrowed = false;
	QTimer watch;
	WhenFullScreenShown(watch, [&](FullScreenWidget *full) {
		opened = true;
		borrowed = w->DocumentView()->window() == full && !w->isVisible();
		// The strip lays its tiles out a moment after it was made: the video's tile.
		BasicPreview *preview = w->GetPreview();
		EXPECT_TRUE(ProcessEventsUntil(
		    [&] {
			    return preview->window() == full && preview->isVisible() &&
				   preview->width() <= 227;
		    },
		    5000));
		// The camera's picture shows in its tile once the display draws in its new window.
		const QRect tile(preview->mapToGlobal(QPoint(0, 0)), preview->size());
		EXPECT_TRUE(ProcessEventsUntil(
		    [&] {
			    const QImage shot = QGuiApplication::primaryScreen()
						    ->grabWindow(0, tile.x(), tile.y(),
								 tile.width(), tile.height())
						    .toImage();
			    return ShowsColourBars(shot, shot.rect());
		    },
		    10000))
		    << "the strip's tile of the video shows no picture";
		const QImage shot = folder.Take(full, "class-full-screen");
		EXPECT_TRUE(ScreenshotFolder::LooksLikeAWindow(shot));
		auto *hide = full->findChild<QPushButton *>("hideViewBtn");
		hide->click();
		stripToggled = full->Strip() && full->Strip()->isHidden();
		full->findChild<QPushButton *>("exitFullBtn")->click();
	});
	emit w->DocumentView()->FullScreenWanted();
	ASSERT_TRUE(ProcessEventsUntil([&] { return opened && w->isVisible(); }, 15000));
	EXPECT_TRUE(borrowed) << "the document view went into full screen and the window hid";
	EXPECT_TRUE(stripToggled);
	// Everything is back: the document in the centre, the video at the side, the strip.
	EXPECT_EQ(First(w->SideViewLayout()), w->GetPreview());
	EXPECT_EQ(w->DocumentView()->window(), w);
	EXPECT_TRUE(w->ViewContainer());
	EXPECT_FALSE(w->IsVideoInCentre());
}

} // namespace
