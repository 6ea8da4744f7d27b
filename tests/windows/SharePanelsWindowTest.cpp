// The share tip and the stage-connection dialog in the window, as a host reaches them: the
// title bar's share button on the demo channel, "AVConnect" while live in RTC mode on
// channel 100003 with the local RTC room; <build>/screenshots/share-tip.png and
// stage-connection.png.

#include "MainWindowFixture.h"

#include "BasicTips.h"
#include "ConnectModeDialog.h"
#include "EventLoopWait.h"
#include "OBSApp.h"
#include "OutputControlWidget.h"
#include "RoomManager.h"
#include "ScreenShareFixture.h"
#include "ScreenshotFolder.h"
#include "ShareTipWidget.h"
#include "TitleBar.h"
#include "ToolButton.h"
#include "ViewContainWidget.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <enginekit/LiveCoreEngine.h>

#include <UCloudRtcProbe.h>

namespace
{

class SharePanelsWindowTest : public MainWindowFixture
{
protected:
	void TearDown() override
	{
		UCloudRtcProbe::SetAuto(false);
		MainWindowFixture::TearDown();
	}
	ShareTipWidget *Tip() const
	{
		return window->findChild<ShareTipWidget *>("shareTipWidget");
	}
	// The kind of the window's one tile container.
	int TileKind() const
	{
		const auto containers = window->findChildren<ViewContainWidget *>();
		return containers.size() == 1 ? containers.first()->GetKind() : -1;
	}
	QJsonArray OpenMicrophoneMessages() const
	{
		QJsonArray found;
		for (const QJsonValue &entry :
		     service.Admin("GET", "/admin/room/received?event=message").toArray())
			if (entry["parsed"]["EVENT"].toString() == "OPEN_MICROPHONE")
				found.append(entry["parsed"]);
		return found;
	}
};

} // namespace

// The demo channel shares its broadcast: the tip has the sign-in's link and its QR picture
// from the service, opens under the share button and copies the link.
TEST_F(SharePanelsWindowTest, ShareButtonShowsTheTipWithTheLinkAndItsQrCode)
{
	OpenWindow();
	ShareTipWidget *tip = Tip();
	ASSERT_NE(tip, nullptr);
	const LoginData &login = RoomClient::Login();
	ASSERT_FALSE(login.preview.empty());
	auto *qr = tip->findChild<QLabel *>("qrcodeLabel");
	ASSERT_TRUE(ProcessEventsUntil([&] { return !qr->pixmap(Qt::ReturnByValue).isNull(); }));
	EXPECT_EQ(service.Requests("/standin/share/qrcode/c100001.png").size(), 1);

	TitleBar *bar = window->GetTitleBar();
	QWidget *button = bar->ShareButton();
	ASSERT_TRUE(button->isVisible());
	QTest::mouseClick(button, Qt::LeftButton);
	ASSERT_TRUE(ProcessEventsUntil([&] { return tip->isVisible(); }, 3000));
	const QPoint buttonCorner = button->mapToGlobal(button->rect().bottomRight());
	EXPECT_EQ(tip->geometry().right() + 1, buttonCorner.x());
	EXPECT_EQ(tip->geometry().top(), window->mapToGlobal(QPoint(0, bar->height())).y());

	const QString missing = ScreenshotFolder().TakeShowing(
	    tip, "share-tip",
	    {{qRgb(0x2b, 0x2e, 0x36), 0.3, "the tip's background"},
	     {qRgb(0xff, 0xff, 0xff), 0.01, "the QR code's light modules"},
	     {qRgb(0x10, 0x10, 0x10), 0.01, "the QR code's dark modules"}});
	EXPECT_TRUE(missing.isEmpty()) << missing.toStdString();

	QGuiApplication::clipboard()->clear();
	tip->findChild<QPushButton *>("copyShareLinkBtn")->click();
	EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(login.preview));

	// Another window taking the focus closes the tip; the button shows it again in place.
	const QRect shown = tip->geometry();
	window->activateWindow();
	EXPECT_TRUE(ProcessEventsUntil([&] { return !tip->isVisible(); }, 3000));
	QTest::mouseClick(button, Qt::LeftButton);
	ASSERT_TRUE(ProcessEventsUntil([&] { return tip->isVisible(); }, 3000));
	EXPECT_EQ(tip->geometry(), shown);

	// The next window of the channel finds the picture in the cache.
	CloseWindow();
	SignIn();
	OpenWindow();
	ASSERT_NE(Tip(), nullptr);
	auto *cached = Tip()->findChild<QLabel *>("qrcodeLabel");
	EXPECT_FALSE(cached->pixmap(Qt::ReturnByValue).isNull());
	EXPECT_EQ(service.Requests("/standin/share/qrcode/c100001.png").size(), 1);
}

TEST_F(SharePanelsWindowTest, AVConnectWhileNotLiveOnlySaysToGoLiveFirst)
{
	OpenWindow();
	window->OnAddAVConnectClicked();
	EXPECT_NE(WaitForToast(QTStr("StreamFirst")), nullptr);
	EXPECT_TRUE(window->findChildren<ConnectModeDialog *>().isEmpty());
}

// Live in RTC mode, "AVConnect" runs the dialog: its layouts lay out the window's tiles
// at once, and opening the stage tells the room, whose acknowledgement opens the dialog.
TEST_F(SharePanelsWindowTest, StageDialogSetsTheWindowsLayoutAndOpensTheStage)
{
	ASSERT_NO_FATAL_FAILURE(SignInToTheRtcRoom());
	OpenWindow();
	// An empty scene does not go live.
	AddTestCamera();
	window->OutputControl()->StreamButton()->click();
	ASSERT_TRUE(ProcessEventsUntil([&] { return !Events("OnRoomStart").isEmpty(); }, 20000));
	ASSERT_TRUE(LiveCoreEngine::GetEngine()->IsActive());
	ASSERT_EQ(TileKind(), int(ViewContainWidget::HorizontalStrip));

	int kindAfterMulti = -1, kindAfterMaster = -1;
	bool opened = false;
	QString shotMissing = "no dialog";
	WhenShown<ConnectModeDialog>([&](ConnectModeDialog *dialog) {
		dialog->findChild<QRadioButton *>("mutiLayoutRadioBtn")->click();
		kindAfterMulti = TileKind();
		dialog->findChild<ToolButton *>("masterLayoutBtn")->click();
		kindAfterMaster = TileKind();
		dialog->findChild<QPushButton *>("connectBtn")->click();
		opened = ProcessEventsUntil([&] { return dialog->IsOpen(); }, 10000);
		shotMissing = ScreenshotFolder().TakeShowing(
		    dialog, "stage-connection",
		    {{qRgb(0x23, 0x26, 0x2d), 0.4, "the dialog's background"},
		     {qRgb(0xe5, 0x48, 0x4d), 0.005, "the red close-connection button"}});
		dialog->reject();
	});
	window->findChild<ToolButton *>("openAVConnect")->click();

	EXPECT_EQ(kindAfterMulti, int(ViewContainWidget::Grid));
	EXPECT_EQ(kindAfterMaster, int(ViewContainWidget::HorizontalStrip));
	EXPECT_TRUE(opened);
	EXPECT_TRUE(shotMissing.isEmpty()) << shotMissing.toStdString();
	const QJsonArray sent = OpenMicrophoneMessages();
	ASSERT_EQ(sent.size(), 1);
	EXPECT_EQ(sent[0]["type"].toString(), "video");
	EXPECT_EQ(sent[0]["status"].toString(), "open");

	// The same dialog again, in the state the room left it.
	bool stillOpen = false;
	WhenShown<ConnectModeDialog>([&](ConnectModeDialog *dialog) {
		stillOpen = dialog->IsOpen();
		dialog->reject();
	});
	window->findChild<ToolButton *>("openAVConnect")->click();
	EXPECT_TRUE(stillOpen);
	EXPECT_EQ(window->findChildren<ConnectModeDialog *>().size(), 1);

	window->OutputControl()->StreamButton()->click();
	ASSERT_TRUE(ProcessEventsUntil([&] { return !Events("OnRoomStop").isEmpty(); }, 20000));
}
