// A host's session with the program itself, as a host plays it at the screen: the real
// program in a child process against the local service, driven through its window with X
// clicks and keys. Sign in to channel 100003 in the sign-in dialog (its RTC room, in the
// single host's window), add a camera, a picture and a media file, go live in RTC mode,
// bring a guest on the stage, the room gives the main view to the guest and back, end the
// live, record 5 seconds in Record mode, close, start again and find the scene as it was.
// What it checks is what the host sees: the screen's pixels, the recorded file read back,
// the restored scene.

#include "ProgramSession.h"
#include "RecordedFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QThread>

#include <algorithm>

namespace
{

const QRgb purple = qRgb(0x80, 0x00, 0xff);
const QRgb orange = qRgb(0xff, 0x80, 0x00);
const QSize tileSize(144, 81);

class HostSessionTest : public ProgramSession
{
protected:
	HostSessionTest() : ProgramSession("host-session") {}

	void SetUp() override
	{
		ProgramSession::SetUp();
		if (HasFatalFailure())
			return;
		service.Admin("POST", "/admin/signin/live-scene",
			      QJsonObject{{"number", "100003"}, {"liveScene", "alone"}});
		ASSERT_TRUE(MakeFiles());
	}

	bool MakeFiles()
	{
		picture = files.filePath("orange.png");
		media = files.filePath("purple.mp4");
		return QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
						    "color=c=0xff8000:s=320x180", "-frames:v", "1",
						    picture}) == 0 &&
		       QProcess::execute("ffmpeg",
					 {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
					  "color=c=0x8000ff:s=320x180:r=10", "-t", "120", "-c:v",
					  "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
					  media}) == 0;
	}

	QStringList SourceRows() const
	{
		QList<ShownWidget> rows;
		for (const ShownWidget &widget : shown.Read())
			if (widget.window == "BasicLiveHelper" && widget.name == "nameEdit" &&
			    widget.rect.width() > 150)
				rows << widget;
		std::sort(rows.begin(), rows.end(), [](const ShownWidget &a, const ShownWidget &b) {
			return a.rect.y() < b.rect.y();
		});
		QStringList names;
		for (const ShownWidget &row : rows)
			names << row.text;
		return names;
	}
	bool WaitForRows(const QStringList &rows, int timeoutMs = 15000) const
	{
		QElapsedTimer clock;
		clock.start();
		while (SourceRows() != rows && clock.elapsed() < timeoutMs)
			QThread::msleep(50);
		return SourceRows() == rows;
	}
	ShownWidget Preview() const
	{
		ShownWidget preview;
		shown.WaitFor("BasicLiveHelper", "preview", &preview);
		return preview;
	}
	// The preview's picture fills the main area: a row through its middle shows the colour
	// from one side of the preview to the other.
	bool PreviewFilledWith(QRgb colour, QRect *area = nullptr, int timeoutMs = 10000)
	{
		QElapsedTimer clock;
		clock.start();
		do {
			const QRect rect = Preview().rect;
			if (area)
				*area = rect;
			OnTop();
			const QImage row = screen.Grab(QRect(rect.x(), rect.center().y(), rect.width(), 1));
			if (rect.width() > tileSize.width() * 2 && Share(row, colour) > 0.97)
				return true;
			QThread::msleep(100);
		} while (clock.elapsed() < timeoutMs);
		return false;
	}
	void Guest(const char *action) const { ProgramSession::Guest("c100003", "30002", action); }
	// The room gives the main view to the RTC user, as a master elsewhere would.
	void MainView(const char *rtcUid) const
	{
		service.Admin("POST", "/admin/room/emit",
			      QJsonObject{{"event", "switchView"},
					  {"data", QString("{\"userId\":\"%1\"}").arg(rtcUid)}});
	}
	bool WaitForText(const QString &name, const QString &prefix, int timeoutMs = 15000)
	{
		return ProgramSession::WaitForText("BasicLiveHelper", name, prefix, timeoutMs);
	}
	// The window as the host sees it, into <build>/screenshots/host-session-<name>.png.
	void Shoot(const QString &shot) { ProgramSession::Shoot("BasicLiveHelper", shot); }

	QString picture;
	QString media;
};

} // namespace

TEST_F(HostSessionTest, LiveWithAGuestThenARecordingAndTheSceneComesBack)
{
	Start();
	ASSERT_TRUE(TypeInto("BasicLogin", "channelEdit", "100003")) << "no sign-in dialog";
	ASSERT_TRUE(TypeInto("BasicLogin", "passwdEdit", "ppt-t"));
	ASSERT_TRUE(Click("BasicLogin", "loginButton"));
	ASSERT_TRUE(shown.WaitFor("BasicLiveHelper", "streamButton", nullptr, "Go Live", 30000))
	    << "the main window never showed";

	// A camera, a picture and a media file, as the host adds them.
	ASSERT_TRUE(ClickToOpen("BasicLiveHelper", "addCamera", "CameraCaptureDialog"));
	ASSERT_TRUE(Click("CameraCaptureDialog", "Ok"));
	ASSERT_TRUE(WaitForRows({"Test Camera"}));
	ASSERT_TRUE(ClickToOpen("BasicLiveHelper", "addSources", "QMenu"));
	ASSERT_TRUE(ClickAction("Image"));
	ASSERT_TRUE(PickFile(picture));
	ASSERT_TRUE(WaitForRows({"orange.png", "Test Camera"}));
	ASSERT_TRUE(ClickToOpen("BasicLiveHelper", "addMedia", "MediaManagerDialog"));
	ASSERT_TRUE(ClickToOpen("MediaManagerDialog", "addButton", "QFileDialog"));
	ASSERT_TRUE(PickFile(media));
	ASSERT_TRUE(Click("MediaManagerDialog", "playButton"));
	ASSERT_TRUE(Click("MediaManagerDialog", "close"));
	ASSERT_TRUE(WaitForRows({"purple.mp4", "orange.png", "Test Camera"}));
	EXPECT_TRUE(PreviewFilledWith(purple)) << "the preview does not show the media file";

	// Live in RTC mode with a guest on the stage: the strip takes its height, the preview
	// fills what is left.
	ASSERT_TRUE(Click("BasicLiveHelper", "streamButton", "Go Live"));
	ASSERT_TRUE(WaitForText("streamButton", "End Live")) << "the live did not start";
	EXPECT_TRUE(WaitForText("liveLabel", "LIVE"));
	const QRect whole = Preview().rect;
	Guest("join");
	Guest("publish");
	ASSERT_TRUE(shown.WaitFor(
	    [&](const ShownWidget &w) {
		    return w.name == "preview" && w.rect.height() < whole.height() &&
			   w.rect.width() > tileSize.width();
	    },
	    nullptr))
	    << "the guest never came on the stage";
	QRect mainArea;
	ASSERT_TRUE(PreviewFilledWith(purple, &mainArea));

	// The main view to the guest: the guest's picture fills the main area (its number in
	// white over its colours), the host's scene is a tile.
	MainView("30002");
	ASSERT_TRUE(shown.WaitFor(
	    [&](const ShownWidget &w) { return w.name == "preview" && w.rect.size() == tileSize; },
	    nullptr))
	    << "the host's scene did not become a tile";
	EXPECT_GE(WaitForShare([&] { return mainArea; }, qRgb(255, 255, 255), 0.01), 0.01)
	    << "the main area does not show the guest";
	OnTop();
	EXPECT_LT(Share(screen.Grab(mainArea), purple), 0.5);
	EXPECT_GT(WaitForShare([&] { return Preview().rect; }, purple, 0.5), 0.5)
	    << "the tile lacks the scene";
	Shoot("guest-main-view");

	// And back: the host's scene fills the main area again.
	MainView("30001");
	QRect back;
	EXPECT_TRUE(PreviewFilledWith(purple, &back)) << "the scene did not fill the main area again";
	// The same area, but for the live clock's width in the left column.
	EXPECT_EQ(back.height(), mainArea.height());
	EXPECT_NEAR(back.width(), mainArea.width(), 8);
	Shoot("main-view-back");

	// The live ends; Record mode; 5 seconds recorded.
	ASSERT_TRUE(Click("BasicLiveHelper", "streamButton"));
	ASSERT_TRUE(WaitForText("streamButton", "Go Live")) << "the live did not end";
	Guest("leave");
	ASSERT_TRUE(ClickToOpen("BasicLiveHelper", "selectModeBtn", "OutputSelectDialog"));
	ASSERT_TRUE(Click("OutputSelectDialog", "recButton"));
	ASSERT_TRUE(Click("OutputSelectDialog", "confirmBtn"));
	ASSERT_TRUE(shown.WaitForNone(
	    [](const ShownWidget &w) { return w.window == "OutputSelectDialog"; }));
	ASSERT_TRUE(Click("BasicLiveHelper", "streamButton", "Go Live"));
	ASSERT_TRUE(WaitForText("networkLabel", "Recording")) << "the recording did not start";
	Shoot("recording");
	ASSERT_TRUE(WaitForText("streamButton", "End Live 00:00:05", 20000));
	ASSERT_TRUE(Click("BasicLiveHelper", "streamButton"));
	ShownWidget tip;
	ASSERT_TRUE(shown.WaitFor(
	    [](const ShownWidget &w) {
		    return w.name == "tipsLabel" && w.text.startsWith("The recording was saved to");
	    },
	    &tip))
	    << "no tip says where the recording is";
	ShownWidget window;
	ASSERT_TRUE(shown.WaitFor("BasicLiveHelper", "mainWindow", &window));
	EXPECT_TRUE(window.rect.contains(tip.rect));
	// Its text is not cut: the close button beside it keeps its size.
	ShownWidget closeTip;
	ASSERT_TRUE(shown.WaitFor("BasicTips", "closeButton", &closeTip));
	EXPECT_GE(closeTip.rect.width(), 16);
	EXPECT_TRUE(window.rect.contains(closeTip.rect));
	Shoot("record-saved-tip");
	const QDir videos(user.Home() + "/Videos");
	const QStringList recordings = videos.entryList(QDir::Files);
	ASSERT_EQ(recordings.size(), 1) << "nothing recorded in " << videos.path().toStdString();
	const RecordedFile recorded = ReadRecordedFile(videos.filePath(recordings[0]));
	EXPECT_EQ(recorded.error, "");
	EXPECT_GT(recorded.decodedFrames, 0);
	// Stopped once the clock showed 5 seconds.
	EXPECT_GE(recorded.videoSeconds, 4.5);
	EXPECT_LE(recorded.videoSeconds, 7.5);
	EXPECT_GT(Share(recorded.middleFrame, purple), 0.1) << "the recording lacks the scene";

	// Closed and started again: the same sources in the same order, shown as before.
	ASSERT_TRUE(Click("BasicLiveHelper", "close"));
	ASSERT_TRUE(Ended()) << "the program did not end";
	Start({"korvolive://100003&ppt-t"});
	ASSERT_TRUE(shown.WaitFor("BasicLiveHelper", "streamButton", nullptr, QString(), 30000));
	ASSERT_TRUE(Click("BasicLiveHelper", "tabItem", "Sources"));
	EXPECT_TRUE(WaitForRows({"purple.mp4", "orange.png", "Test Camera"}))
	    << SourceRows().join(", ").toStdString();
	EXPECT_TRUE(PreviewFilledWith(purple)) << "the restored scene does not show";
	Shoot("restored");
	ASSERT_TRUE(Click("BasicLiveHelper", "close"));
	EXPECT_TRUE(Ended());
}

int main(int argc, char **argv)
{
	return RunProgramSessions(argc, argv);
}
