// Screen sharing from the main window of live scene 0, with the engine on libobs under the
// X server: the share dialog's region frame where it opens, its corners and its tab, the
// RTC encoder's share values and their return (also while live in the local RTC room), and
// the program closing while the screen is shared.

#include "ScreenShareFixture.h"
#include "QStringPrinter.h"
#include "BasicTips.h"
#include "CameraProperties.h"
#include "EventLoopWait.h"
#include "MonitorLiveDialog.h"
#include "MonitorViewContain.h"
#include "OBSApp.h"
#include "OutputControlWidget.h"
#include "RtcShareEncoder.h"
#include "RoomManager.h"
#include "ScreenshotFolder.h"
#include "SourceControlWidget.h"
#include "UsersTabWidget.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <algorithm>
#include <vector>

#include <enginekit/LiveCoreEngine.h>

#include <UCloudRtcProbe.h>

#include <util/config-file.h>

namespace
{

TEST_F(ScreenShareTest, TheRegionFrameOpensWhereItShouldAndFollowsItsCornersAndTab)
{
	QScreen *primary = QGuiApplication::primaryScreen();
	ASSERT_EQ(primary->geometry(), QRect(0, 0, 1920, 1080)) << "run on a 1920x1080 display";
	OpenWindow();
	config_set_uint(Profile(), "Video", "OutputCX", 1280);
	config_set_uint(Profile(), "Video", "OutputCY", 720);
	QPointer<MonitorLiveDialog> frame = Share();
	ASSERT_TRUE(frame);
	EXPECT_FALSE(frame->isVisible());
	obs_sceneitem_t *screen = frame->ScreenItem();
	EXPECT_EQ(Crop(screen).left + Crop(screen).right, 0);

	// The monitor menu: its region entry, then a monitor entry per screen.
	QAction *type = frame->MonitorMenu()->findChild<QAction *>("monitorTypeAction");
	ASSERT_TRUE(type);
	QMenu *monitors = frame->MonitorMenu()->findChild<QMenu *>("monitorMenu");
	ASSERT_TRUE(monitors);
	ASSERT_FALSE(monitors->actions().isEmpty());
	EXPECT_TRUE(monitors->actions().first()->isChecked());

	type->trigger();
	EXPECT_FALSE(frame->IsFullScreen());
	EXPECT_EQ(type->text(), QTStr("MonitorFull"));
	ASSERT_TRUE(frame->isVisible());
	EXPECT_EQ(frame->geometry(), QRect(100, 100, 656, 382));
	obs_sceneitem_crop crop = Crop(screen);
	EXPECT_EQ(QRect(crop.left, crop.top, crop.right, crop.bottom), QRect(108, 114, 1173, 607));
	// Only the drawn strokes are the window: the inside shows the screen.
	ASSERT_TRUE(ProcessEventsUntil([&] { return !frame->mask().isEmpty(); }));
	EXPECT_FALSE(frame->mask().contains(QPoint(300, 200)));
	EXPECT_TRUE(frame->mask().contains(QPoint(2, 10)));

	// The bottom-right corner to a width of 700: 688 x 400, and the crop follows.
	EXPECT_TRUE(Drag(frame, QPoint(753, 479), QPoint(800, 600)))
	    << "the frame lost its shape while dragged";
	EXPECT_EQ(frame->geometry(), QRect(100, 100, 688, 400));
	crop = Crop(screen);
	EXPECT_EQ(QRect(crop.left, crop.top, crop.right, crop.bottom),
		  QRect(108, 114, 1920 + 8 - 787, 1080 + 8 - 499));
	// Down to the smallest: 320 x 193.
	Drag(frame, QPoint(785, 497), QPoint(120, 120));
	EXPECT_EQ(frame->geometry(), QRect(100, 100, 320, 193));

	// By its tab far off the screen: it stops at the screen's corner.
	const QPoint tab = frame->geometry().topLeft() + QPoint(160, 5);
	EXPECT_TRUE(Drag(frame, tab, QPoint(-600, -400)));
	EXPECT_EQ(frame->geometry().topLeft(), QPoint(0, 0));
	crop = Crop(screen);
	EXPECT_EQ(crop.left, 8);
	EXPECT_EQ(crop.top, 14);

	// Back to the whole screen.
	type->trigger();
	EXPECT_TRUE(frame->IsFullScreen());
	EXPECT_FALSE(frame->isVisible());
	crop = Crop(screen);
	EXPECT_EQ(crop.left + crop.top + crop.right + crop.bottom, 0);
	CloseShare(frame);
}

TEST_F(ScreenShareTest, TheCameraButtonPublishesTheCameraAndShowsItInThePanel)
{
	OpenWindow();
	QPointer<MonitorLiveDialog> dialog = Share();
	ASSERT_TRUE(dialog);
	auto *camera = dialog->ToolBarWindow()->findChild<QToolButton *>("openCamBtn");
	ASSERT_TRUE(camera);
	EXPECT_TRUE(camera->isChecked()) << "the camera starts off";
	ASSERT_TRUE(dialog->CameraPanel());
	EXPECT_EQ(dialog->CameraPanel()->objectName(), "viewContain");

	// On: the add-camera dialog, and the camera is in the published picture and the panel.
	ChooseFirstCamera();
	camera->click();
	ASSERT_TRUE(ProcessEventsUntil([&] { return dialog->CameraItem() != nullptr; }));
	EXPECT_TRUE(obs_sceneitem_visible(dialog->CameraItem())) << "the camera is not published";
	EXPECT_EQ(obs_sceneitem_get_scene(dialog->CameraItem()), dialog->ShareScene().Get());
	EXPECT_TRUE(dialog->CameraPanel()->HasCameraView());

	// Off: the item goes and the panel lets the camera go.
	camera->click();
	EXPECT_TRUE(ProcessEventsUntil([&] { return !dialog->CameraPanel()->HasCameraView(); }));
	EXPECT_FALSE(dialog->CameraItem());
	CloseShare(dialog);
}

TEST_F(ScreenShareTest, StoppingTheShareGivesTheWindowBackAsItWas)
{
	OpenWindow();
	AddTestCamera();
	auto panelShown = [&] {
		auto *panel = window->findChild<CameraProperties *>();
		return panel && panel->isVisible() && panel->height() > 20;
	};
	ASSERT_TRUE(ProcessEventsUntil(panelShown)) << "the camera's panel under the preview";
	window->UsersTab()->SelectTab(UsersTabWidget::SourcesTab);

	QPointer<MonitorLiveDialog> dialog = Share();
	CloseShare(dialog);
	ASSERT_TRUE(ProcessEventsUntil([&] { return window->isVisible(); }));
	// The right panel on the tab it was on, the camera's panel under the preview again.
	EXPECT_EQ(window->UsersTab()->CurrentTab(), int(UsersTabWidget::SourcesTab));
	EXPECT_TRUE(ProcessEventsUntil(panelShown)) << "an empty band under the preview";
}

TEST_F(ScreenShareTest, InRtcModeSharingUsesTheShareEncoderAndGivesTheOldOneBack)
{
	SignInToTheRtcChannel();
	OpenWindow();
	SetRtcEncoder(640, 360, 30, 600);
	config_set_uint(Profile(), "Video", "OutputCX", 1280);
	config_set_uint(Profile(), "Video", "OutputCY", 720);

	QPointer<MonitorLiveDialog> dialog = Share();
	EXPECT_EQ(RtcEncoder(), (RtcEncoderValues{1280, 720, 15, 1000}));
	CloseShare(dialog);
	EXPECT_EQ(RtcEncoder(), (RtcEncoderValues{640, 360, 30, 600}));

	// Outside RTC mode nothing is saved or changed.
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeCDN);
	dialog = Share();
	EXPECT_EQ(RtcEncoder(), (RtcEncoderValues{640, 360, 30, 600}));
	CloseShare(dialog);
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeRTC);
}

TEST_F(ScreenShareTest, WhileLiveInRtcTheRunningEncoderIsResetAndTheProfileKept)
{
	SignInToTheRtcChannel();
	OpenWindow();
	SetRtcEncoder(640, 360, 30, 600);
	AddTestCamera();
	window->OutputControl()->StreamButton()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStart")) << "the room never took the output";
	ASSERT_TRUE(ProcessEventsUntil(
	    [&] { return Host()["profile"].toObject()["fps"].toInt() == 30; }, 10000))
	    << "the room never heard the profile";
	// The room's bitrate is the SDK's for the size and rate.
	const QJsonObject before = Host()["profile"].toObject();

	QPointer<MonitorLiveDialog> dialog = Share();
	QPushButton *start = dialog->ToolBarWindow()->findChild<QPushButton *>("startLiveBtn");
	EXPECT_EQ(start->property("mode").toString(), "stop");
	EXPECT_TRUE(start->isEnabled());
	const int width = int(config_get_uint(Profile(), "Video", "OutputCX"));
	EXPECT_TRUE(ProcessEventsUntil(
	    [&] {
		    const QJsonObject profile = Host()["profile"].toObject();
		    return profile["fps"].toInt() == 15 && profile["bitrate"].toInt() == 1000 &&
			   profile["width"].toInt() == width;
	    },
	    10000))
	    << "the running encoder kept its values";
	EXPECT_EQ(RtcEncoder(), (RtcEncoderValues{640, 360, 30, 600}));

	CloseShare(dialog);
	EXPECT_TRUE(
	    ProcessEventsUntil([&] { return Host()["profile"].toObject() == before; }, 10000))
	    << QJsonDocument(Host()["profile"].toObject()).toJson().toStdString();
	EXPECT_EQ(RtcEncoder(), (RtcEncoderValues{640, 360, 30, 600}));
	// Leaving the share does not end the live.
	EXPECT_TRUE(LiveCoreEngine::GetEngine()->StreamingActive());
}

TEST_F(ScreenShareTest, AGuestInTheRoomReceivesTheSharedScreen)
{
	SignInToTheRtcChannel();
	OpenWindow();
	AddTestCamera();
	// The screen shows a colour of its own under the toolbar.
	QWidget desktop(nullptr, Qt::FramelessWindowHint);
	desktop.setStyleSheet("background-color: #2e7d32;");
	desktop.setGeometry(QGuiApplication::primaryScreen()->geometry());
	window->OutputControl()->StreamButton()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStart")) << "the room never took the output";
	service.Admin("POST", "/admin/rtc/user",
		      QJsonObject{{"roomId", "c100003"}, {"uid", "30002"}, {"action", "join"}});

	// First the camera's colour bars reach the guest.
	ASSERT_TRUE(
	    ProcessEventsUntil([&] { return Received("30002")["frames"].toInt() > 5; }, 15000))
	    << "the guest receives nothing";
	const QString camera = Received("30002")["luma"].toString();
	const int cameraFrames = Received("30002")["frames"].toInt();

	desktop.show();
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(&desktop));
	QPointer<MonitorLiveDialog> dialog = Share();
	ASSERT_TRUE(dialog);
	// Then the screen: mostly the desktop's green (luma about 100 of 255), not the bars.
	EXPECT_TRUE(ProcessEventsUntil(
	    [&] {
		    const QJsonObject now = Received("30002");
		    const int median = MedianLuma(now["luma"].toString());
		    return now["frames"].toInt() > cameraFrames && median >= 85 && median <= 120;
	    },
	    15000))
	    << "the guest sees " << Received("30002")["luma"].toString().toStdString()
	    << ", the camera was " << camera.toStdString();
	EXPECT_NE(Received("30002")["luma"].toString(), camera);

	// The room drops the link: the host hears it over the toolbar (the window is hidden),
	// and the live goes on once the link is back.
	service.Admin("POST", "/admin/rtc/drop", QJsonObject{{"roomId", "c100003"}});
	EXPECT_TRUE(ProcessEventsUntil(
	    [&] {
		    for (BasicTips *tip : dialog->ToolBarWindow()->findChildren<BasicTips *>()) {
			    for (QLabel *label : tip->findChildren<QLabel *>())
				    if (tip->isVisible() &&
					label->text() == QTStr("RtcConnectLost"))
					    return true;
		    }
		    return false;
	    },
	    8000))
	    << "no word of the lost link over the toolbar";
	QPushButton *start = dialog->ToolBarWindow()->findChild<QPushButton *>("startLiveBtn");
	EXPECT_EQ(start->property("mode").toString(), "stop");
	EXPECT_TRUE(start->isEnabled());
	CloseShare(dialog);
}

TEST_F(ScreenShareTest, ClosingTheProgramWhileSharingLeavesNoShareSceneAndRestoresTheEncoder)
{
	SignInToTheRtcChannel();
	OpenWindow();
	SetRtcEncoder(640, 360, 30, 600);
	const QString before = obs_source_get_name(window->GetCurrentSceneSource());
	QPointer<MonitorLiveDialog> dialog = Share();
	ASSERT_TRUE(dialog);
	const QString share = obs_source_get_name(obs_scene_get_source(dialog->ShareScene()));
	ASSERT_NE(share, before);

	// As the user closes the program; the engine stays until the services stop.
	window->close();
	EXPECT_TRUE(ProcessEventsUntil([&] {
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		return window.isNull() && dialog.isNull();
	}));
	EXPECT_EQ(RtcEncoder(), (RtcEncoderValues{640, 360, 30, 600}));
	QFile collection(roots->configFile("sources/rudoreruza-100003.json"));
	ASSERT_TRUE(collection.open(QIODevice::ReadOnly))
	    << QDir(roots->configFile("sources")).entryList().join(",").toStdString();
	const QByteArray saved = collection.readAll();
	EXPECT_TRUE(saved.contains(before.toUtf8()));
	EXPECT_FALSE(saved.contains(("\"" + share + "\"").toUtf8())) << "the share scene was saved";
}

TEST_F(ScreenShareTest, TheToolbarAndTheRegionFrameLookRight)
{
	OpenWindow();
	// Something on the screen below, in a colour of its own: the frame's inside shows it.
	QWidget desktop(nullptr, Qt::FramelessWindowHint);
	desktop.setStyleSheet("background-color: #2e7d32;");
	desktop.setGeometry(QGuiApplication::primaryScreen()->geometry());
	desktop.show();
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(&desktop));

	QPointer<MonitorLiveDialog> frame = Share();
	ASSERT_TRUE(frame);
	QWidget *toolbar = frame->ToolBarWindow();
	// The mouse on it brings it down in full and keeps it there.
	ASSERT_TRUE(ProcessEventsUntil([&] {
		PointerOnToolbar(frame);
		return Down(frame);
	}, 10000)) << "the toolbar did not come down in full";
	ScreenshotFolder shots;
	EXPECT_EQ(shots.TakeShowing(toolbar, "share-toolbar",
				    {{qRgb(0x23, 0x26, 0x2e), 0.3, "the toolbar's background"},
				     {qRgb(0x2f, 0x7c, 0xf6), 0.01, "the start button"}}),
		  "");
	frame->MonitorMenu()->findChild<QAction *>("monitorTypeAction")->trigger();
	ASSERT_TRUE(ProcessEventsUntil([&] { return !frame->mask().isEmpty(); }));
	EXPECT_EQ(shots.TakeShowing(frame, "share-region",
				    {{qRgb(255, 0, 0), 0.01, "the red frame"},
				     {qRgb(0x2e, 0x7d, 0x32), 0.5, "the screen inside the frame"}}),
		  "");
	CloseShare(frame);
}

} // namespace
