#include "ClassWindowFixture.h"
#include "BasicTips.h"
#include "CameraCaptureDialog.h"
#include "DocManagerDialog.h"
#include "DocumentViewWidget.h"
#include "EventLoopWait.h"
#include "FullScreenWidget.h"
#include "MainWindowFixture.h"
#include "MediaPlayerWidget.h"
#include "MediaTestFiles.h"
#include "MonitorLiveDialog.h"
#include "MonitorViewContain.h"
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
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <enginekit/LiveCoreEngine.h>

#include <cstring>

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

// A media item brings the player bar over the class's video, for that item; the bar goes
// with the item.
TEST_F(RudorEruzaWindowTest, ThePlayerBarFollowsTheMediaItem)
{
	QTemporaryDir files;
	const std::string clip = files.filePath("clip.mp4").toStdString();
	std::string error;
	ASSERT_TRUE(MakeClip(clip, "testsrc=size=320x180:rate=25:duration=2",
			     "sine=f=440:duration=2",
			     {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a",
			      "aac", "-shortest"},
			     error))
	    << error;
	RudorEruzaMainWindow *w = Open();
	ASSERT_TRUE(w);
	auto bar = [&] { return qobject_cast<MediaPlayerWidget *>(w->GetPreview()->GetMediaPlayer()); };
	EXPECT_FALSE(bar()) << "a player bar without a media item";
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_string(settings, "local_file", clip.c_str());
	OBSSourceAutoRelease source = LiveCoreEngine::GetEngine()->AddSource(
	    w->GetCurrentScene(), "ffmpeg_source", "clip", settings, true);
	ASSERT_TRUE(source);
	OBSSceneItem media;
	ASSERT_TRUE(ProcessEventsUntil([&] {
		media = w->SourceControl()->FindSceneItemByKind("ffmpeg_source", false);
		return media != nullptr;
	}));
	EXPECT_TRUE(ProcessEventsUntil(
	    [&] { return bar() && bar()->GetItem() == media && bar()->isVisible(); }, 5000))
	    << "no player bar for the media item";
	obs_sceneitem_remove(media);
	EXPECT_TRUE(ProcessEventsUntil([&] { return !bar(); }, 5000)) << "the bar outlived its item";
}

// The document manager shows only while the host has master rights: rights that go close
// it, other rights leave it open.
TEST_F(RudorEruzaWindowTest, TheDocumentManagerClosesWhenMasterRightsGo)
{
	RudorEruzaMainWindow *w = Open();
	ASSERT_TRUE(w);
	const struct {
		int level;
		bool stays;
	} cases[] = {{3, true}, {1, false}, {0, false}};
	for (const auto &c : cases) {
		SCOPED_TRACE("rights level " + std::to_string(c.level));
		w->OnLocalMasterAccess(3);
		ASSERT_TRUE(w->DocumentButton()->isEnabled());
		bool shown = false, stayed = false;
		MainWindowFixture::WhenShown<DocManagerDialog>([&](DocManagerDialog *manager) {
			shown = true;
			w->OnLocalMasterAccess(c.level);
			stayed = manager->isVisible();
			if (stayed)
				manager->reject();
		});
		// The manager runs modally until it closes.
		w->DocumentButton()->click();
		EXPECT_TRUE(shown);
		EXPECT_EQ(stayed, c.stays);
	}
}

// Sharing the screen from the cloud class tells the room that the video is in the centre,
// and that the document is back when the share ends. The share's camera button publishes
// the class's own camera, without asking for one or making a second.
TEST_F(RudorEruzaWindowTest, SharingTellsTheRoomAndTakesTheClassCamera)
{
	RudorEruzaMainWindow *w = Open();
	ASSERT_TRUE(w);
	OBSSourceAutoRelease classCamera = obs_get_source_by_name("camera_device");
	ASSERT_TRUE(classCamera) << "the class has its camera";
	auto cameras = [] {
		int count = 0;
		obs_enum_sources(
		    [](void *counted, obs_source_t *source) {
			    *static_cast<int *>(counted) +=
				strcmp(obs_source_get_id(source), "dshow_input") == 0;
			    return true;
		    },
		    &count);
		return count;
	};
	const int camerasBefore = cameras();

	QMetaObject::invokeMethod(w, "OnCreateMonitorLive");
	QPointer<MonitorLiveDialog> dialog = w->ShareDialog();
	ASSERT_TRUE(dialog);
	ASSERT_TRUE(ProcessEventsUntil([&] { return dialog->ScreenItem() != nullptr; }));
	EXPECT_TRUE(ProcessEventsUntil([&] { return CentreMessages() == QList<int>{1}; }, 10000))
	    << CentreMessages().size() << " centre messages";

	bool asked = false;
	QPointer<QTimer> askWatch =
	    MainWindowFixture::WhenShown<CameraCaptureDialog>([&](CameraCaptureDialog *ask) {
		    asked = true;
		    ask->reject();
	    });
	auto *camera = dialog->ToolBarWindow()->findChild<QToolButton *>("openCamBtn");
	ASSERT_TRUE(camera);
	camera->click();
	ASSERT_TRUE(ProcessEventsUntil([&] { return dialog->CameraItem() != nullptr; }));
	delete askWatch.data();
	EXPECT_FALSE(asked) << "the share asked for a camera the class has";
	EXPECT_EQ(obs_sceneitem_get_source(dialog->CameraItem()), classCamera.Get());
	EXPECT_EQ(cameras(), camerasBefore);
	EXPECT_TRUE(obs_sceneitem_visible(dialog->CameraItem()));
	EXPECT_TRUE(ProcessEventsUntil([&] { return dialog->CameraPanel()->HasCameraView(); }));

	dialog->ToolBarWindow()->findChild<QPushButton *>("closeButton")->click();
	ASSERT_TRUE(ProcessEventsUntil([&] {
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		return dialog.isNull();
	}));
	EXPECT_TRUE(
	    ProcessEventsUntil([&] { return CentreMessages() == (QList<int>{1, 0}); }, 10000))
	    << CentreMessages().size() << " centre messages";
	// The class's camera stays the class's.
	EXPECT_TRUE(w->SourceControl()->FindSceneItemByName("camera_device"));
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
	// And the chat beside it.
	EXPECT_TRUE(WaitForChatPage(w)) << "the chat page never loaded";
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
