// A push to the CDN server that keeps failing while live shows as an outage, the way a
// lost room does: the banner under the title, the title's "RECONNECTING" and the network
// line's "Offline", from the moment the window asks whether to end or retry, through a
// Retry and the statistics that still come meanwhile; once the push works again the window
// says so and the live goes on. <build>/screenshots/outage-cdn.png shows the window while
// the push fails.

#include "MainWindowFixture.h"
#include "BasicMsgBox.h"
#include "EventLoopWait.h"
#include "MediaProbe.h"
#include "OBSApp.h"
#include "OutputControlWidget.h"
#include "OutputStatisWidget.h"
#include "RoomManager.h"
#include "RtmpServer.h"
#include "ScreenshotFolder.h"
#include "TitleBar.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <enginekit/LiveCoreEngine.h>
#include <enginekit/testing/EngineProbe.h>

#include <util/config-file.h>

namespace
{

class CdnPushOutageTest : public MainWindowFixture
{
protected:
	void TearDown() override
	{
		EngineProbe::SetStreamReconnect(-1, -1);
		MainWindowFixture::TearDown();
		server.reset();
	}

	QString LiveLabel() const
	{
		return window->GetTitleBar()->findChild<QLabel *>("liveLabel")->text();
	}
	QString NetworkLine() const { return window->OutputControl()->Statis()->NetworkText(); }
	QString BannerText() const
	{
		auto *banner = window->findChild<QLabel *>("outageBanner");
		return banner && banner->isVisible() ? banner->text() : QString();
	}
	bool ShowsFailingPush() const
	{
		return BannerText() == QTStr("OutageCdn") &&
		       LiveLabel() == QTStr("LiveReconnecting") &&
		       NetworkLine() == QTStr("NetworkStatusLost");
	}
	std::string Shown() const
	{
		return "banner \"" + BannerText().toStdString() + "\", title \"" +
		       LiveLabel().toStdString() + "\", network \"" + NetworkLine().toStdString() +
		       "\"";
	}

	std::unique_ptr<RtmpServer> server;
};

TEST_F(CdnPushOutageTest, AFailingPushShowsAsAnOutageUntilItWorksAgain)
{
	std::string error;
	server = RtmpServer::StartOwn(&error);
	ASSERT_TRUE(server) << error;
	// The output retries every second for as long as the test needs.
	EngineProbe::SetStreamReconnect(30, 1);
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeCDN);
	OpenWindow();
	AddTestCamera();
	const std::string url = server->Url("live", "s100001");
	config_set_string(LiveCoreEngine::GetEngine()->Config(), "SimpleOutput", "CDNStreamPath",
			  url.c_str());
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(window));
	window->OutputControl()->StreamButton()->click();
	ASSERT_TRUE(ProcessEventsUntil([&] { return !Events("OnRoomStart").isEmpty(); }, 15000));
	ASSERT_TRUE(WaitForStreamPastItsStart(url));
	// The statistics tell the push's state (how good depends on the machine's load).
	ASSERT_TRUE(
	    ProcessEventsUntil([&] { return !Events("OnCDNStreamStats").isEmpty(); }, 10000));
	EXPECT_FALSE(ShowsFailingPush()) << Shown();

	// Each question the failing push brings is answered with Retry; what the window shows
	// behind it is noted first.
	int questions = 0;
	QStringList behindQuestions;
	QTimer retry;
	QObject::connect(&retry, &QTimer::timeout, [&] {
		for (QWidget *top : QApplication::topLevelWidgets()) {
			auto *box = qobject_cast<BasicMsgBox *>(top);
			if (!box || !box->isVisible() || box->property("answered").toBool() ||
			    box->findChild<QLabel *>("label")->text() !=
				QTStr("Basic.MsgBox.CDNStreamFailed"))
				continue;
			box->setProperty("answered", true);
			++questions;
			if (!ShowsFailingPush())
				behindQuestions << QString::fromStdString(Shown());
			box->findChild<QDialogButtonBox *>("buttonBox")
			    ->button(QDialogButtonBox::Cancel)
			    ->click();
		}
	});
	retry.start(20);

	ASSERT_TRUE(server->Stop());
	ASSERT_TRUE(ProcessEventsUntil([&] { return questions >= 1; }, 10000))
	    << "the failing push asked nothing";
	EXPECT_TRUE(behindQuestions.isEmpty()) << behindQuestions.join("; ").toStdString();
	// Retried, and two statistics reports later, the push still fails and the window
	// still says so.
	const int reports = Events("OnCDNStreamStats").size();
	ASSERT_TRUE(ProcessEventsUntil(
	    [&] { return Events("OnCDNStreamStats").size() >= reports + 2; }, 10000));
	EXPECT_TRUE(ShowsFailingPush()) << Shown();
	EXPECT_TRUE(LiveCoreEngine::GetEngine()->StreamingActive());
	ScreenshotFolder shots;
	shots.Take(window, "outage-cdn");

	// The server is back: the window says the push works again, and the live goes on.
	ASSERT_TRUE(server->Start());
	EXPECT_TRUE(ProcessEventsUntil(
	    [&] {
		    return BannerText() == QTStr("OutageOverCdn") &&
			   LiveLabel() == QTStr("LiveBegin") &&
			   NetworkLine() != QTStr("NetworkStatusLost");
	    },
	    20000))
	    << Shown();
	EXPECT_TRUE(Events("OnRoomStop").isEmpty());
	EXPECT_TRUE(behindQuestions.isEmpty()) << behindQuestions.join("; ").toStdString();
	retry.stop();

	window->OutputControl()->StreamButton()->click();
	ASSERT_TRUE(ProcessEventsUntil([&] { return !Events("OnRoomStop").isEmpty(); }, 15000));
	EXPECT_EQ(LiveLabel().toStdString(), QTStr("LiveStop").toStdString());
	EXPECT_EQ(NetworkLine().toStdString(), QTStr("NoLiveStart").toStdString());
}

} // namespace
