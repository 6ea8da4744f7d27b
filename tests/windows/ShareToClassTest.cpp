// What the class receives while the teacher shares the screen, on each RTC vendor's demo
// channel (100002 TRTC in the classroom window, 100003 UCloud in the cloud-class window,
// 100004 Agora in the single host's window), read from the local RTC room: the brightness
// grid of the host's published picture, with a left-to-right black-to-white gradient on
// the screen. The whole screen and the smallest region fill the picture whatever the
// canvas's size; the share toolbar's camera sits over the share in a corner, and the camera
// panel's switch makes it the large picture. The grids of each case are printed.

#include "ClassWindowFixture.h"
#include "DocumentViewWidget.h"
#include "EventLoopWait.h"
#include "MainWindowFixture.h"
#include "MonitorLiveDialog.h"
#include "MonitorViewContain.h"
#include "OutputControlWidget.h"
#include "PublishedGrid.h"
#include "ScreenshotFolder.h"
#include "SourceControlWidget.h"
#include "ToolButton.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <enginekit/EngineSourceIds.h>
#include <enginekit/LiveCoreEngine.h>

#include <AgoraProbe.h>
#include <TRTCProbe.h>
#include <UCloudRtcProbe.h>

#include <cstdio>

namespace
{

struct ShareVendor {
	const char *name;
	const char *channel;
	const char *password;
};

const ShareVendor shareVendors[] = {
    {"trtc", "100002", "top-t"},
    {"ucloud", "100003", "ppt-t"},
    {"agora", "100004", "agora-t"},
};

class ShareToClassTest : public ClassWindowFixture, public testing::WithParamInterface<int>
{
protected:
	void SetUp() override
	{
		ClassWindowFixture::SetUp();
		UCloudRtcProbe::UseDefaultRoomAddress();
		UCloudRtcProbe::SetAuto(true);
		TrtcProbe::UseDefaultRoomAddress();
		AgoraProbe::UseDefaultRoomAddress();
	}
	void TearDown() override
	{
		if (window && window->ShareDialog())
			window->ShareDialog()->close();
		EndLive();
		ClassWindowFixture::TearDown();
		UCloudRtcProbe::SetAuto(false);
	}

	const ShareVendor &Vendor() const { return shareVendors[GetParam()]; }
	QString Room() const { return QString("c") + Vendor().channel; }
	PublishedGrid WaitForGrid(const std::function<bool(const PublishedGrid &)> &test)
	{
		return PublishedGrid::WaitFor(service, Room(), test, 20000);
	}
	// The grid of one case, for the record.
	void Tell(const char *what, const PublishedGrid &grid) const
	{
		std::printf("[%s] %s:\n%s", Vendor().name, what, qPrintable(grid.Text()));
	}
	// The window's button, pressed until the live starts (the cloud class starts only once
	// its player page shows).
	bool GoLive()
	{
		// The single host's window goes live only with something in its scene.
		if (window->SourceControl()->SourceCount() < 1) {
			OBSDataAutoRelease settings = obs_data_create();
			obs_data_set_string(settings, "video_device_id", "test_camera");
			OBSSourceAutoRelease camera = LiveCoreEngine::GetEngine()->AddSource(
			    window->GetCurrentScene(), EngineSourceIds::Camera, "camera", settings,
			    true);
			if (!ProcessEventsUntil(
				[&] { return window->SourceControl()->SourceCount() > 0; }))
				return false;
		}
		auto *documents = window->findChild<DocumentViewWidget *>("documentView");
		if (documents &&
		    !ProcessEventsUntil([&] { return documents->IsWebPageShown(); }, 30000))
			return false;
		window->OutputControl()->StreamButton()->click();
		return ProcessEventsUntil([] { return LiveCoreEngine::GetEngine()->IsActive(); },
					  20000);
	}
	// The region frame where the user put it; the crop follows when the mouse lets go.
	static void PutRegion(MonitorLiveDialog *dialog, const QRect &frame)
	{
		dialog->setGeometry(frame);
		QMouseEvent release(QEvent::MouseButtonRelease, QPointF(frame.width() / 2, 4),
				    Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
		QApplication::sendEvent(dialog, &release);
	}
	static QAction *RegionAction(MonitorLiveDialog *dialog)
	{
		return dialog->MonitorMenu()->findChild<QAction *>("monitorTypeAction");
	}
};

TEST_P(ShareToClassTest, TheClassSeesTheWholeShareAndTheCameraInACornerThatSwitchSwaps)
{
	ASSERT_NO_FATAL_FAILURE(SignIn(Vendor().channel, Vendor().password));
	ASSERT_TRUE(OpenWindow());
	ASSERT_EQ(LiveCoreEngine::GetEngine()->GetOutputMode(), OutputModeRTC);

	// The screen shows the gradient under the share's windows.
	const QRect screen = QGuiApplication::primaryScreen()->geometry();
	QLabel desktop(nullptr, Qt::FramelessWindowHint);
	desktop.setPixmap(QPixmap::fromImage(GradientPicture(screen.width(), screen.height())));
	desktop.setGeometry(screen);
	desktop.show();
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(&desktop));
	ASSERT_TRUE(GoLive()) << "the live never started";

	QMetaObject::invokeMethod(window, "OnCreateMonitorLive");
	QPointer<MonitorLiveDialog> dialog = window->ShareDialog();
	ASSERT_TRUE(dialog);
	ASSERT_TRUE(ProcessEventsUntil([&] { return dialog->ScreenItem() != nullptr; }));
	desktop.lower();

	// The whole screen fills the picture: the gradient from black at the left edge to
	// white at the right (the rows at the top show the toolbar and the panel too).
	const PublishedGrid whole =
	    WaitForGrid([](const PublishedGrid &grid) { return grid.ShowsWholeGradient(); });
	Tell("the whole screen", whole);
	ASSERT_TRUE(whole.ShowsWholeGradient()) << whole.Text().toStdString();

	// The smallest region, on the bright right side of the screen, fills the picture too:
	// no black around it.
	RegionAction(dialog)->trigger();
	ASSERT_FALSE(dialog->IsFullScreen());
	PutRegion(dialog, QRect(screen.right() - 420, screen.top() + 600, 320, 193));
	auto regionFills = [](const PublishedGrid &grid) {
		for (int row = 0; row < PublishedGrid::rows; ++row) {
			for (int column = 0; column < PublishedGrid::columns; ++column)
				if (grid.At(column, row) < 150)
					return false;
			if (grid.At(PublishedGrid::columns - 1, row) < grid.At(0, row) + 10)
				return false;
		}
		return true;
	};
	const PublishedGrid region = WaitForGrid(regionFills);
	Tell("the smallest region", region);
	EXPECT_TRUE(regionFills(region)) << region.Text().toStdString();
	RegionAction(dialog)->trigger();
	ASSERT_TRUE(dialog->IsFullScreen());
	ASSERT_TRUE(WaitForGrid([&](const PublishedGrid &grid) {
			    return grid.MeanDifference(whole, 0, 15, 3, 8) < 12;
		    }).MeanDifference(whole, 0, 15, 3, 8) < 12)
	    << "the whole screen did not come back";

	// The camera goes over the share in the top-right corner; the rest is the screen.
	auto *camera = dialog->ToolBarWindow()->findChild<QToolButton *>("openCamBtn");
	ASSERT_TRUE(camera);
	// Where the program has no camera yet, the add-camera dialog asks which.
	QPointer<QTimer> cameraDialog = MainWindowFixture::ChooseFirstCamera();
	camera->click();
	ASSERT_TRUE(ProcessEventsUntil([&] { return dialog->CameraItem() != nullptr; }));
	delete cameraDialog.data();
	auto cameraInCorner = [&](const PublishedGrid &grid) {
		return grid.MeanDifference(whole, 0, 10, 3, 8) < 12 &&
		       grid.MeanDifference(whole, 12, 14, 1, 1) > 25;
	};
	const PublishedGrid corner = WaitForGrid(cameraInCorner);
	Tell("the camera over the screen", corner);
	EXPECT_TRUE(cameraInCorner(corner)) << corner.Text().toStdString();

	// Switch: the camera fills the picture, the screen's gradient is the corner's.
	ASSERT_TRUE(dialog->CameraPanel());
	auto *switchButton = dialog->CameraPanel()->findChild<ToolButton *>("switchButton");
	ASSERT_TRUE(switchButton);
	switchButton->click();
	EXPECT_TRUE(dialog->IsCameraLarge());
	auto screenInCorner = [&](const PublishedGrid &grid) {
		return grid.MeanDifference(whole, 0, 10, 3, 8) > 25 &&
		       grid.Rises(1, 12, 14, 100, 130);
	};
	const PublishedGrid switched = WaitForGrid(screenInCorner);
	Tell("switched: the screen over the camera", switched);
	EXPECT_TRUE(screenInCorner(switched)) << switched.Text().toStdString();

	// The camera off: the whole screen again.
	camera->click();
	ASSERT_TRUE(ProcessEventsUntil([&] { return dialog->CameraItem() == nullptr; }));
	const PublishedGrid after =
	    WaitForGrid([](const PublishedGrid &grid) { return grid.ShowsWholeGradient(); });
	EXPECT_TRUE(after.ShowsWholeGradient()) << after.Text().toStdString();
	dialog->close();
}

INSTANTIATE_TEST_SUITE_P(Vendors, ShareToClassTest, testing::Range(0, 3),
			 [](const testing::TestParamInfo<int> &info) {
				 return std::string(shareVendors[info.param].name);
			 });

} // namespace
