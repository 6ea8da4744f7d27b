#include "MainWindowFixture.h"
#include "BasicSystemSetting.h"
#include "BasicMsgBox.h"
#include "BasicTips.h"
#include "EngineEventObserve.h"
#include "EventLoopWait.h"
#include "HttpManager.h"
#include "MainWindowReactions.h"
#include "MediaProbe.h"
#include "OBSApp.h"
#include "OutputControlWidget.h"
#include "OutputStatisWidget.h"
#include "RoomHelpers.h"
#include "RoomManager.h"
#include "RtmpServer.h"
#include "ScreenshotFolder.h"
#include "TitleBar.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

#include <enginekit/ItemGeometry.h>
#include <enginekit/LiveCoreEngine.h>
#include <enginekit/testing/EngineProbe.h>

#include <UCloudRtcProbe.h>

// Going live from the main window, end to end: the window's button, the room client, the
// local service, the engine's real output to a file or to an RTMP server, and what the
// window shows on the way.

namespace
{

class GoLiveTest : public MainWindowFixture
{
protected:
	void TearDown() override
	{
		EngineProbe::SetStreamReconnect(-1, -1);
		MainWindowFixture::TearDown();
		server.reset();
	}

	// Signs in to the demo channel with another password, then opens the window in mode.
	void Open(int mode, const char *channel = "100001", const char *password = "alone-t")
	{
		std::string message;
		ASSERT_EQ(RoomManager::GetInstance()->SyncLogin(channel, password, "", message), 0)
		    << message;
		LiveCoreEngine::GetEngine()->ResetOutputMode(mode);
		OpenWindow();
		ASSERT_TRUE(window->IsEngineStarted());
		AddTestCamera();
		recorder->clear();
		EngineProbe::ClearCalls();
	}
	// Opens the window in CDN mode streaming to an RTMP server of the test's own, which
	// may stop and come back; the output retries every second meanwhile.
	void OpenWithOwnServer(const char *password = "alone-t")
	{
		std::string error;
		server = RtmpServer::StartOwn(&error);
		ASSERT_TRUE(server) << error;
		EngineProbe::SetStreamReconnect(30, 1);
		Open(OutputModeCDN, "100001", password);
		streamUrl = server->Url("live", "s100001");
		config_set_string(Profile(), "SimpleOutput", "CDNStreamPath", streamUrl.c_str());
	}
	OutputControlWidget *Control() const { return window->OutputControl(); }
	QPushButton *Button() const { return Control()->StreamButton(); }
	config_t *Profile() const { return LiveCoreEngine::GetEngine()->Config(); }
	bool WaitForEvent(const char *event, int timeoutMs = 15000) const
	{
		return ProcessEventsUntil([&] { return !Events(event).isEmpty(); }, timeoutMs);
	}
	// From now on every message box that shows is noted and closed (in its own loop); End
	// Live's question is the host's to answer.
	QTimer *CatchMessages()
	{
		auto *timer = new QTimer(window);
		QObject::connect(timer, &QTimer::timeout, [this]() {
			for (QWidget *widget : QApplication::topLevelWidgets()) {
				auto *box = qobject_cast<BasicMsgBox *>(widget);
				if (box && box->isVisible() && !box->property("caught").toBool() &&
				    box->objectName() != "endLiveQuestion") {
					box->setProperty("caught", true);
					caught << box->findChild<QLabel *>("label")->text();
					box->reject();
				}
			}
		});
		timer->start(20);
		return timer;
	}
	// The messages caught within timeoutMs (at least one when expectOne).
	QStringList Caught(int timeoutMs, bool expectOne)
	{
		ProcessEventsUntil([&] { return expectOne && !caught.isEmpty(); }, timeoutMs);
		return caught;
	}
	bool TitleSaysLive() const
	{
		return window->GetTitleBar()
		    ->findChild<QLabel *>("liveLabel")
		    ->property("live")
		    .toBool();
	}
	QStringList caught;
	std::unique_ptr<RtmpServer> server;
	std::string streamUrl;
	// Seconds the live clock shows on the button.
	int ClockSeconds() const
	{
		const QStringList parts = Button()->text().section('\n', 1).split(':');
		if (parts.size() != 3)
			return -1;
		return parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt();
	}
};

TEST_F(GoLiveTest, RecordModeClockMatchesTheFile)
{
	QTemporaryDir folder;
	Open(OutputModeRecord);
	config_set_string(Profile(), "SimpleOutput", "FilePath",
			  folder.path().toUtf8().constData());

	Button()->click();
	EXPECT_FALSE(Button()->isEnabled());
	ASSERT_TRUE(WaitForEvent("OnRoomStart"));
	EXPECT_EQ(Events("OnRoomStart"), QStringList({"b:true,l:0"}));
	EXPECT_TRUE(Button()->isEnabled());
	EXPECT_EQ(Button()->property("mode").toString(), "end");
	EXPECT_TRUE(TitleSaysLive());
	// No notification in Record mode.
	EXPECT_EQ(service.Requests("/api/v2/notify_stream2.json").size(), 0);

	// Stopped as the clock turns to 3 s: the clock is read afresh, not at its last tick.
	ASSERT_TRUE(ProcessEventsUntil(
	    [&] {
		    Control()->OnUpdateStatus();
		    return ClockSeconds() >= 3;
	    },
	    10000));
	const int clock = ClockSeconds();
	Button()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStop"));
	EXPECT_EQ(Events("OnRoomStop"), QStringList({"i:0"}));
	EXPECT_EQ(Button()->text(), QTStr("MasterStart"));
	EXPECT_FALSE(TitleSaysLive());

	const QStringList files = QDir(folder.path()).entryList(QDir::Files);
	ASSERT_EQ(files.size(), 1);
	// The file's own duration, as ffprobe reads it.
	QProcess ffprobe;
	ffprobe.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
				  "default=noprint_wrappers=1:nokey=1", folder.filePath(files[0])});
	ASSERT_TRUE(ffprobe.waitForFinished(20000));
	bool read = false;
	const double seconds =
	    QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed().toDouble(&read);
	ASSERT_TRUE(read);
	EXPECT_NEAR(seconds, clock, 1.0);
	EXPECT_EQ(UnfinishedContainer(folder.filePath(files[0]).toStdString(), clock, 1.0), "");
}

// Out of the box the record folder is the Videos folder, which a fresh home may lack: it
// is made, and when the recording stops a tip says where the file is;
// <build>/screenshots/record-saved-tip.png.
TEST_F(GoLiveTest, MissingDefaultRecordFolderIsMadeAndTheFileNamed)
{
	QTemporaryDir home;
	const QString videos = home.filePath("Videos");
	Open(OutputModeRecord);
	config_set_default_string(Profile(), "SimpleOutput", "FilePath",
				  videos.toUtf8().constData());
	config_remove_value(Profile(), "SimpleOutput", "FilePath");
	CatchMessages();
	ScreenshotFolder shots;
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(window));

	Button()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStart"));
	ASSERT_TRUE(ProcessEventsUntil([&] { return ClockSeconds() >= 1; }, 10000));
	Button()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStop"));
	EXPECT_EQ(Events("OnRoomStop"), QStringList({"i:0"}));
	EXPECT_TRUE(Caught(300, false).isEmpty());

	const QStringList files = QDir(videos).entryList(QDir::Files);
	ASSERT_EQ(files.size(), 1) << "nothing recorded into " << videos.toStdString();
	const QString file = QDir(videos).filePath(files[0]);
	// The tip names the file, whole (wrapped between its folders where it is long), with
	// the whole path as the text's tool tip and a button that opens its folder.
	BasicTips *tip = nullptr;
	ProcessEventsUntil(
	    [&] {
		    for (BasicTips *shownTip : window->findChildren<BasicTips *>()) {
			    auto *label = shownTip->findChild<QLabel *>("tipsLabel");
			    if (label && label->toolTip() == file)
				    tip = shownTip;
		    }
		    return tip != nullptr;
	    },
	    3000);
	ASSERT_TRUE(tip);
	const QString text = tip->findChild<QLabel *>("tipsLabel")->text().remove(QChar(0x200b));
	EXPECT_EQ(text, QTStr("RecordSavedTo").arg(file));
	auto *openFolder = tip->findChild<QPushButton *>("openFolderButton");
	ASSERT_TRUE(openFolder);
	EXPECT_EQ(openFolder->text(), QTStr("OpenFolder"));
	// The tip in its green, held from fading while a loaded machine takes the picture (a
	// faded or covered tip lacks the colour).
	for (QTimer *delay : tip->findChildren<QTimer *>())
		delay->stop();
	tip->RestoreOpacity(); // as while the pointer rests on it
	EXPECT_EQ(shots.TakeShowing(tip, "record-saved-tip",
				    {{qRgb(0x18, 0x30, 0x22), 0.3, "the success tip"}})
		      .toStdString(),
		  "");
}

TEST_F(GoLiveTest, CdnModeNotifiesPublishesAndEndsTheLiveStatus)
{
	ASSERT_NO_FATAL_FAILURE(OpenWithOwnServer());

	Button()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStart"));
	// The notification was answered before the output started.
	QJsonArray notified = service.Requests("/api/v2/notify_stream2.json");
	ASSERT_EQ(notified.size(), 1);
	EXPECT_EQ(notified[0].toObject()["sign"].toString(), "ok");
	EXPECT_FALSE(Helpers(*RoomManager::GetInstance()).shared.sessionId.empty());
	ASSERT_TRUE(WaitForStreamPastItsStart(streamUrl));

	// The server goes away: the push fails and the window asks (in the question's own
	// loop); the server's return closes the question and the live goes on. Any other
	// message (the live's end, when the stream is not retried) is closed at once.
	QString asked;
	bool closedByItself = false;
	WhenShown<BasicMsgBox>([&](BasicMsgBox *box) {
		asked = box->findChild<QLabel *>("label")->text();
		if (asked != QTStr("Basic.MsgBox.CDNStreamFailed")) {
			box->reject();
			return;
		}
		QPointer<BasicMsgBox> question = box;
		ASSERT_TRUE(server->Start());
		closedByItself = ProcessEventsUntil([&] { return question.isNull(); }, 30000);
	});
	ASSERT_TRUE(server->Stop());
	ASSERT_TRUE(ProcessEventsUntil([&] { return !asked.isEmpty(); }, 20000));
	ASSERT_EQ(asked.toStdString(), QTStr("Basic.MsgBox.CDNStreamFailed").toStdString());
	EXPECT_TRUE(closedByItself);
	EXPECT_TRUE(LiveCoreEngine::GetEngine()->StreamingActive());
	EXPECT_TRUE(Events("OnRoomStop").isEmpty());

	Button()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStop"));
	QJsonObject end = service.WaitForRequest("/live/client/livestatus/end", 5000);
	EXPECT_EQ(end["sign"].toString(), "ok");
	QJsonObject status = service.Admin("GET", "/admin/stream/status").toObject();
	EXPECT_EQ(status["s100001"].toObject()["status"].toString(), "end");
	EXPECT_EQ(Control()->Statis()->NetworkText(), QTStr("NoLiveStart"));
}

TEST_F(GoLiveTest, EndingTheLiveFromThePushQuestionStopsIt)
{
	ASSERT_NO_FATAL_FAILURE(OpenWithOwnServer());
	Button()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStart"));
	// The stream flows before the server goes.
	ASSERT_TRUE(WaitForStreamPastItsStart(streamUrl));
	QString asked;
	WhenShown<BasicMsgBox>([&](BasicMsgBox *box) {
		asked = box->findChild<QLabel *>("label")->text();
		if (asked != QTStr("Basic.MsgBox.CDNStreamFailed")) {
			box->reject();
			return;
		}
		box->findChild<QDialogButtonBox *>("buttonBox")
		    ->button(QDialogButtonBox::Ok)
		    ->click();
	});
	ASSERT_TRUE(server->Stop());
	EXPECT_TRUE(WaitForEvent("OnRoomStop", 20000));
	EXPECT_EQ(asked.toStdString(), QTStr("Basic.MsgBox.CDNStreamFailed").toStdString());
	EXPECT_EQ(Button()->text(), QTStr("MasterStart"));
	EXPECT_TRUE(Button()->isEnabled());
}

// Until the live begins the button reads "Cancel" and calls the start off: here while the
// output waits for a server that took the connection and never answers.
TEST_F(GoLiveTest, AStartConnectingToASilentServerIsCalledOff)
{
	QTcpServer silent;
	ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
	Open(OutputModeCDN);
	const std::string url =
	    "rtmp://127.0.0.1:" + std::to_string(silent.serverPort()) + "/live/s100001";
	config_set_string(Profile(), "SimpleOutput", "CDNStreamPath", url.c_str());
	ScreenshotFolder shots;
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(window));
	CatchMessages();

	Button()->click();
	EXPECT_EQ(Button()->text(), QTStr("Cancel"));
	EXPECT_TRUE(Button()->isEnabled());
	ASSERT_TRUE(ProcessEventsUntil([&] { return silent.hasPendingConnections(); }, 10000));
	std::unique_ptr<QTcpSocket> connection(silent.nextPendingConnection());
	ASSERT_TRUE(Events("OnRoomStart").isEmpty());
	// An active button in the colour of the live's end.
	EXPECT_EQ(shots
		      .TakeShowing(Button(), "going-live-cancel",
				   {{qRgb(0xd9, 0x3c, 0x41), 0.4, "the red of a stop"}})
		      .toStdString(),
		  "");

	QElapsedTimer clock;
	clock.start();
	Button()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStop", 5000));
	EXPECT_LT(clock.elapsed(), 3000) << "not the connection's own time-out";
	EXPECT_EQ(Events("OnRoomStop"), QStringList({"i:0"}));
	EXPECT_TRUE(Events("OnRoomStart").isEmpty());
	EXPECT_FALSE(LiveCoreEngine::GetEngine()->StreamingActive());
	EXPECT_TRUE(ProcessEventsUntil(
	    [&] { return Button()->isEnabled() && Button()->text() == QTStr("MasterStart"); },
	    1000));
	EXPECT_EQ(Button()->property("mode").toString(), "start");
	// A start called off is no failure; the service, told of the start, hears its end.
	EXPECT_TRUE(Caught(300, false).isEmpty()) << Caught(0, false).join('|').toStdString();
	EXPECT_FALSE(service.WaitForRequest("/live/client/livestatus/end", 5000).isEmpty());
	EXPECT_EQ(service.Requests("/live/client/livestatus/end").size(), 1);
	EXPECT_EQ(service.Admin("GET", "/admin/stream/status")
		      .toObject()["s100001"]
		      .toObject()["status"]
		      .toString(),
		  "end");
}

// Called off while the service's answer to the stream notification is awaited: the room
// stops at once, and the answer that comes later starts nothing.
TEST_F(GoLiveTest, AStartAwaitingTheNotificationIsCalledOff)
{
	service.AddRule(
	    {{"path", "/api/v2/notify_stream2.json"}, {"action", "pass"}, {"delay_ms", 1500}});
	ASSERT_NO_FATAL_FAILURE(OpenWithOwnServer());
	Button()->click();
	ASSERT_EQ(Button()->text(), QTStr("Cancel"));
	Button()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStop", 1000));
	EXPECT_EQ(Events("OnRoomStop"), QStringList({"i:0"}));
	EXPECT_EQ(Button()->text(), QTStr("MasterStart"));
	EXPECT_TRUE(Button()->isEnabled());

	// The answer arrives and is handed over; nothing starts.
	uint32_t &task = Helpers(*RoomManager::GetInstance()).live.NotifyStartTask();
	ASSERT_TRUE(ProcessEventsUntil(
	    [&] { return HttpManager::Instance()->RemoveTask(task, false); }, 10000));
	task = 0;
	QCoreApplication::processEvents();
	EXPECT_EQ(service.Requests("/api/v2/notify_stream2.json").size(), 1);
	EXPECT_FALSE(EngineProbe::WasCalled("StartStreamOutput"));
	EXPECT_EQ(Events("OnRoomStop").size(), 1);
	// The service marked the stream live for the start it answered: it hears its end.
	EXPECT_FALSE(service.WaitForRequest("/live/client/livestatus/end", 5000).isEmpty());

	// A new start goes live as usual.
	service.ClearRules();
	Button()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStart"));
	EXPECT_EQ(Button()->property("mode").toString(), "end");
	Button()->click();
	ASSERT_TRUE(ProcessEventsUntil([&] { return Events("OnRoomStop").size() == 2; }, 10000));
}

// A start the room refuses ends as a normal stop: the button comes back within a second.
void ExpectRefusedStart(QPushButton *button, const std::function<QStringList()> &stops)
{
	QElapsedTimer clock;
	clock.start();
	button->click();
	EXPECT_TRUE(ProcessEventsUntil(
	    [&] { return button->isEnabled() && button->text() == QTStr("MasterStart"); }, 1000));
	EXPECT_LT(clock.elapsed(), 1000);
	EXPECT_FALSE(EngineProbe::WasCalled("StartStreamOutput"));
	EXPECT_EQ(stops(), QStringList({"i:0"}));
}

// A new canvas size keeps every item where it was on the canvas, and as large relative to
// it: a picture in the top-left quarter and a box in the bottom-right quarter stay there
// from 1280x720 to 960x540, and the recording made afterwards shows them there.
TEST_F(GoLiveTest, ANewCanvasSizeKeepsTheItemsInPlaceInTheRecording)
{
	QTemporaryDir folder;
	std::string message;
	ASSERT_EQ(RoomManager::GetInstance()->SyncLogin("100001", "alone-t", "", message), 0)
	    << message;
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeRecord);
	OpenWindow();
	config_set_string(Profile(), "SimpleOutput", "FilePath",
			  folder.path().toUtf8().constData());
	obs_video_info ovi = {};
	ASSERT_TRUE(obs_get_video_info(&ovi));
	ASSERT_EQ(QSize(int(ovi.base_width), int(ovi.base_height)), QSize(1280, 720));

	const QRgb orange = qRgb(255, 128, 0), purple = qRgb(128, 0, 255);
	// A picture of its own size at the top left, and one stretched into a box.
	struct Placed {
		QRgb colour;
		QSize size;
		bool bounds;
		QRectF box; // on the 1280x720 canvas
	};
	const Placed placed[] = {{orange, QSize(320, 180), false, QRectF(0, 0, 320, 180)},
				 {purple, QSize(64, 64), true, QRectF(640, 360, 640, 360)}};
	std::vector<OBSSceneItem> items;
	for (const Placed &entry : placed) {
		const QString path = folder.filePath(QString("%1.png").arg(entry.colour, 0, 16));
		QImage picture(entry.size, QImage::Format_RGB32);
		picture.fill(entry.colour);
		ASSERT_TRUE(picture.save(path));
		OBSDataAutoRelease settings = obs_data_create();
		obs_data_set_string(settings, "file", path.toUtf8().constData());
		OBSSourceAutoRelease source = LiveCoreEngine::GetEngine()->AddSource(
		    window->GetCurrentScene(), "image_source", path.toUtf8().constData(), settings,
		    true);
		ASSERT_TRUE(source);
		// Once its row is made, which fits a new item when it must.
		ASSERT_TRUE(ProcessEventsUntil([&] {
			OBSDataAutoRelease now = obs_source_get_settings(source);
			return obs_data_get_bool(now, "create") &&
			       obs_source_get_width(source) == uint32_t(entry.size.width());
		}));
		OBSSceneItem item =
		    obs_scene_find_source(window->GetCurrentScene(), obs_source_get_name(source));
		ASSERT_TRUE(item);
		obs_transform_info info;
		obs_sceneitem_get_info(item, &info);
		info.alignment = OBS_ALIGN_TOP | OBS_ALIGN_LEFT;
		vec2_set(&info.pos, float(entry.box.x()), float(entry.box.y()));
		vec2_set(&info.scale, 1.0f, 1.0f);
		info.bounds_type = entry.bounds ? OBS_BOUNDS_STRETCH : OBS_BOUNDS_NONE;
		vec2_set(&info.bounds, float(entry.box.width()), float(entry.box.height()));
		obs_sceneitem_set_info(item, &info);
		items.push_back(item);
	}

	// 960x540 in the system settings.
	WhenShown<BasicSystemSetting>([&](BasicSystemSetting *dialog) {
		auto *resolution = dialog->findChild<QComboBox *>("resolutionCombo");
		ASSERT_EQ(resolution->itemText(2).left(7), "960x540");
		resolution->setCurrentIndex(2);
		dialog->close();
	});
	window->GetTitleBar()->findChild<QPushButton *>("settings")->click();
	ASSERT_TRUE(obs_get_video_info(&ovi));
	ASSERT_EQ(QSize(int(ovi.base_width), int(ovi.base_height)), QSize(960, 540));
	for (size_t i = 0; i < items.size(); ++i) {
		vec2 topLeft, bottomRight;
		GetItemBox(items[i], topLeft, bottomRight);
		const QRectF box = placed[i].box;
		EXPECT_NEAR(topLeft.x, box.left() * 0.75, 0.5) << i;
		EXPECT_NEAR(topLeft.y, box.top() * 0.75, 0.5) << i;
		EXPECT_NEAR(bottomRight.x, (box.left() + box.width()) * 0.75, 0.5) << i;
		EXPECT_NEAR(bottomRight.y, (box.top() + box.height()) * 0.75, 0.5) << i;
	}

	// Recorded at the new size: the picture fills the top-left quarter and no more, the box
	// the bottom-right quarter.
	Button()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStart"));
	ASSERT_TRUE(ProcessEventsUntil(
	    [&] {
		    Control()->OnUpdateStatus();
		    return ClockSeconds() >= 2;
	    },
	    10000));
	Button()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStop"));
	const QStringList files = QDir(folder.path()).entryList({"*.flv", "*.mp4"}, QDir::Files);
	ASSERT_EQ(files.size(), 1);
	const std::string recording = folder.filePath(files[0]).toStdString();
	const MediaProbe probe = ProbeMedia(recording, false);
	ASSERT_TRUE(probe.ok) << probe.error;
	const ProbedStream *video = probe.Find("video");
	ASSERT_TRUE(video);
	EXPECT_EQ(QSize(video->width, video->height), QSize(960, 540));
	const QString still = folder.filePath("still.png");
	ASSERT_EQ(QProcess::execute("ffmpeg",
				    {"-loglevel", "error", "-y", "-ss", "1", "-i",
				     QString::fromStdString(recording), "-frames:v", "1", still}),
		  0);
	const QImage frame(still);
	ASSERT_EQ(frame.size(), QSize(960, 540));
	auto near = [](QRgb a, QRgb b) {
		return qAbs(qRed(a) - qRed(b)) < 50 && qAbs(qGreen(a) - qGreen(b)) < 50 &&
		       qAbs(qBlue(a) - qBlue(b)) < 50;
	};
	const struct {
		QPoint at;
		QRgb colour;
		bool shown;
	} samples[] = {
	    {{120, 67}, orange, true},   {{230, 125}, orange, true},  {{260, 67}, orange, false},
	    {{120, 150}, orange, false}, {{720, 405}, purple, true},  {{490, 280}, purple, true},
	    {{940, 525}, purple, true},  {{465, 405}, purple, false}, {{720, 255}, purple, false}};
	for (const auto &sample : samples)
		EXPECT_EQ(near(frame.pixel(sample.at), sample.colour), sample.shown)
		    << sample.at.x() << "," << sample.at.y() << " "
		    << QColor(frame.pixel(sample.at)).name().toStdString();
}

TEST_F(GoLiveTest, AssistantMayNotRecord)
{
	Open(OutputModeRecord, "100001", "alone-a");
	ExpectRefusedStart(Button(), [this] { return Events("OnRoomStop"); });
	EXPECT_EQ(Button()->text(), QTStr("MasterStart"));
}

TEST_F(GoLiveTest, GuestMayNotGoLiveInCdnMode)
{
	Open(OutputModeCDN, "100001", "alone-g");
	ExpectRefusedStart(Button(), [this] { return Events("OnRoomStop"); });
	EXPECT_EQ(service.Requests("/api/v2/notify_stream2.json").size(), 0);
}

TEST_F(GoLiveTest, AssistantGoesLiveInCdnMode)
{
	ASSERT_NO_FATAL_FAILURE(OpenWithOwnServer("alone-a"));
	Button()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStart"));
	EXPECT_EQ(Button()->text().section('\n', 0, 0), QTStr("SlaveStop"));
	Button()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStop"));
	// Only the teacher ends the live status. The request would go from a worker thread
	// after no event of ours: only a window of time shows that none went.
	QTest::qWait(300);
	EXPECT_EQ(service.Requests("/live/client/livestatus/end").size(), 0);
}

TEST_F(GoLiveTest, AVetoedStartGivesTheButtonBack)
{
	Open(OutputModeCDN);
	// The live helper goes live only with a source in the scene.
	ASSERT_TRUE(window->FindSceneItem("Test Camera"));
	obs_sceneitem_remove(window->FindSceneItem("Test Camera"));
	ASSERT_TRUE(ProcessEventsUntil([&] { return SourceCount() == 0; }));
	Button()->click();
	EXPECT_TRUE(WaitForToast(QTStr("Basic.MsgBox.NoSource")));
	EXPECT_TRUE(Button()->isEnabled());
	EXPECT_EQ(Button()->text(), QTStr("MasterStart"));
	EXPECT_EQ(service.Requests("/api/v2/notify_stream2.json").size(), 0);
}

TEST_F(GoLiveTest, ClassSceneRefusesToStartWhenTheNotificationFails)
{
	service.AddRule({{"path", "/api/v2/notify_stream2.json"}, {"status", 503}});
	Open(OutputModeCDN, "100003", "ppt-t");
	Button()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStop"));
	EXPECT_EQ(Events("OnRoomStop"), QStringList({"i:0"}));
	EXPECT_FALSE(EngineProbe::WasCalled("StartStreamOutput"));
	EXPECT_TRUE(Button()->isEnabled());
	EXPECT_TRUE(Caught(300, false).isEmpty());
}

TEST_F(GoLiveTest, UnwritableRecordFolderShowsItsMessage)
{
	QTemporaryDir folder;
	const QString notAFolder = folder.filePath("plain-file");
	QFile file(notAFolder);
	ASSERT_TRUE(file.open(QIODevice::WriteOnly));
	file.close();
	Open(OutputModeRecord);
	config_set_string(Profile(), "SimpleOutput", "FilePath",
			  (notAFolder + "/inside").toUtf8().constData());
	CatchMessages();
	Button()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStop"));
	EXPECT_EQ(Events("OnRoomStop"), QStringList({"i:-1"}));
	// The message names the folder.
	EXPECT_EQ(Caught(5000, true),
		  QStringList({QTStr("Basic.MsgBox.BadPath") + "\n" + notAFolder + "/inside"}));
	EXPECT_TRUE(ProcessEventsUntil([&] { return Button()->isEnabled(); }, 5000));
	EXPECT_EQ(Button()->text(), QTStr("MasterStart"));
}

TEST_F(GoLiveTest, StopCodeMessagesAndThePushQuestionOnlyWhileLive)
{
	Open(OutputModeCDN);
	EngineProbe::ForceActive(0);
	QString shown;
	WhenShown<BasicMsgBox>([&shown](BasicMsgBox *box) {
		shown = box->findChild<QLabel *>("label")->text();
		box->reject();
	});
	EngineEventObserve *hub = EngineEventObserve::Instance();
	hub->PostRoomStop(-7);
	EXPECT_EQ(shown, QTStr("Basic.MsgBox.Record.NoSpace"));

	// Not live: a failing push asks nothing.
	EngineProbe::ForceActive(0);
	QTimer *catcher = CatchMessages();
	static_cast<IEngineEventHandler *>(hub)->OnRtmpConnectStatus(2);
	EXPECT_TRUE(Caught(300, false).isEmpty());
	delete catcher;
	// Live: one question, however often the push fails meanwhile.
	EngineProbe::ForceActive(1);
	int questions = 0;
	WhenShown<BasicMsgBox>([&](BasicMsgBox *) {
		++questions;
		static_cast<IEngineEventHandler *>(EngineEventObserve::Instance())
		    ->OnRtmpConnectStatus(2);
		QTimer::singleShot(200, [] {
			static_cast<IEngineEventHandler *>(EngineEventObserve::Instance())
			    ->OnRtmpConnectStatus(3);
		});
	});
	static_cast<IEngineEventHandler *>(hub)->OnRtmpConnectStatus(2);
	EXPECT_EQ(questions, 1);
	EXPECT_FALSE(window->findChild<BasicMsgBox *>());
	EXPECT_FALSE(EngineProbe::WasCalled("StopStreamOutput"));

	// The live ends while the question is open: the question goes with it.
	WhenShown<BasicMsgBox>([](BasicMsgBox *) {
		QTimer::singleShot(100, [] { EngineEventObserve::Instance()->PostRoomStop(0); });
	});
	static_cast<IEngineEventHandler *>(hub)->OnRtmpConnectStatus(2);
	EXPECT_FALSE(window->findChild<BasicMsgBox *>());
	EXPECT_FALSE(EngineProbe::WasCalled("StopStreamOutput"));
}

TEST_F(GoLiveTest, ScreenshotWhileLive)
{
	QTemporaryDir folder;
	Open(OutputModeRecord);
	config_set_string(Profile(), "SimpleOutput", "FilePath",
			  folder.path().toUtf8().constData());
	ScreenshotFolder shots;
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(window));
	Button()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStart"));
	ASSERT_TRUE(ProcessEventsUntil([&] { return ClockSeconds() >= 2; }, 10000));
	Control()->Statis()->OnCDNStreamStats(1500, 0.4, false, 1);
	const QImage shot = shots.Take(window, "going-live");
	EXPECT_TRUE(ScreenshotFolder::LooksLikeAWindow(shot));
	// A machine under load is told over the pages.
	Control()->Statis()->OnCDNStreamStats(1500, 0.4, true, 2);
	EXPECT_TRUE(WaitForToast(QTStr("HighResourceUsage")));
	// A recording has no network: the line says it records, its icon the frames' state.
	EXPECT_EQ(Control()->Statis()->NetworkText(), QTStr("LocalRecording"));
	EXPECT_EQ(Control()->Statis()->CongestLevel(), 2);
	Button()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStop"));
}

// RTC mode with the zephyr link into the local RTC room.
class GoLiveRtcTest : public GoLiveTest
{
protected:
	void SetUp() override
	{
		GoLiveTest::SetUp();
		UCloudRtcProbe::UseDefaultRoomAddress();
		UCloudRtcProbe::SetAuto(true);
	}
	void TearDown() override
	{
		GoLiveTest::TearDown();
		UCloudRtcProbe::SetAuto(false);
	}
};

TEST_F(GoLiveRtcTest, TeacherJoinsTheRoomAndOpensTheStage)
{
	Open(OutputModeRTC, "100003", "ppt-t");
	EXPECT_EQ(Button()->text(), QTStr("MasterStart"));
	Button()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStart", 20000));
	EXPECT_EQ(Events("OnRoomStart"), QStringList({"b:true,l:0"}));
	EXPECT_TRUE(Events("OnAVConnectMode").contains("i:1"));
	EXPECT_EQ(service.Requests("/api/v2/notify_stream2.json").size(), 1);
	EXPECT_EQ(Button()->text().section('\n', 0, 0), QTStr("MasterStop"));

	Button()->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStop", 20000));
	EXPECT_EQ(Events("OnRoomStop"), QStringList({"i:0"}));
	EXPECT_EQ(service.WaitForRequest("/live/client/livestatus/end", 5000)["sign"].toString(),
		  "ok");
}

TEST_F(GoLiveRtcTest, GuestFollowsTheTeachersLiveStatus)
{
	Open(OutputModeRTC, "100003", "ppt-g");
	EXPECT_EQ(Button()->text(), QTStr("SlaveStart"));
	EXPECT_FALSE(Button()->isEnabled());

	// The teacher goes live elsewhere: the guest's status query starts its output.
	service.Admin("POST", "/admin/stream/status",
		      QJsonObject{{"stream", "s100003"}, {"number", "100003"}, {"status", "live"}});
	ASSERT_TRUE(WaitForEvent("OnRoomStart", 20000));
	EXPECT_EQ(Button()->text().section('\n', 0, 0), QTStr("SlaveStop"));
	EXPECT_FALSE(Button()->isEnabled());
	// The query's request may be recorded a moment after its answer started the output.
	EXPECT_FALSE(service.WaitForRequest("/front/getPPTStatus", 5000).isEmpty());

	service.Admin("POST", "/admin/stream/status",
		      QJsonObject{{"stream", "s100003"}, {"number", "100003"}, {"status", "end"}});
	ASSERT_TRUE(WaitForEvent("OnRoomStop", 20000));
	EXPECT_EQ(Button()->text(), QTStr("SlaveStart"));
	// A guest never ends the room's live status.
	EXPECT_EQ(service.Requests("/live/client/livestatus/end").size(), 0);
}

} // namespace
