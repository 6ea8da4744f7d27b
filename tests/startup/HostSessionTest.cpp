// A host's session with the program itself, as a host plays it at the screen: the real
// program in a child process against the local service, driven through its window with X
// clicks and keys. Sign in to channel 100003 in the sign-in dialog (its RTC room, in the
// single host's window), add a camera, a picture and a media file, go live in RTC mode,
// bring a guest on the stage, the room gives the main view to the guest and back, end the
// live, record 5 seconds in Record mode, close, start again and find the scene as it was.
// What it checks is what the host sees: the screen's pixels, the recorded file read back,
// the restored scene.

#include "LocalService.h"
#include "RecordedFile.h"
#include "RoadRun.h"
#include "ScreenUser.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace
{

const QRgb purple = qRgb(0x80, 0x00, 0xff);
const QRgb orange = qRgb(0xff, 0x80, 0x00);
const QSize tileSize(144, 81);

bool Near(QRgb a, QRgb b, int tolerance = 40)
{
	return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
	       qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The share of the image's pixels near the colour.
double Share(const QImage &image, QRgb colour)
{
	if (image.isNull())
		return 0;
	long near = 0;
	for (int y = 0; y < image.height(); y += 2)
		for (int x = 0; x < image.width(); x += 2)
			near += Near(image.pixel(x, y), colour);
	return double(near) / (((image.width() + 1) / 2) * ((image.height() + 1) / 2));
}

// The program's own folder for the test: the program as built (a hard link: it finds its
// modules and data beside itself) with the local service's CA as its bundle.
class ProgramFolder
{
public:
	ProgramFolder(const LocalService &service)
	    : folder(qEnvironmentVariable("KORVO_BINARY_DIR") + "/host-session-XXXXXX")
	{
		const QDir bin(qEnvironmentVariable("KORVO_BINARY_DIR") + "/bin");
		for (const QString &name : bin.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
			if (name == "korvolive64")
				ready = ::link(bin.filePath(name).toUtf8().constData(),
					       Path().toUtf8().constData()) == 0 ||
					QFile::copy(bin.filePath(name), Path());
			else if (name != "cacert.pem")
				QFile::link(bin.filePath(name), folder.filePath(name));
		}
		ready = ready && QFile::copy(QString::fromStdString(service.CaPath()),
					     folder.filePath("cacert.pem"));
	}
	QString Path() const { return folder.filePath("korvolive64"); }
	bool ready = false;

private:
	QTemporaryDir folder;
};

// Calls save at the first failed check of a test, while the program still shows what went
// wrong: the test's own later steps may close it before the test ends.
class FirstFailure : public ::testing::EmptyTestEventListener
{
public:
	std::function<void()> save;

	void OnTestPartResult(const ::testing::TestPartResult &result) override
	{
		if (!result.failed() || !save)
			return;
		const std::function<void()> once = std::move(save);
		save = nullptr;
		once();
	}
};

FirstFailure *firstFailure = nullptr;

class HostSessionTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(service.IsAvailable()) << service.Problem().toStdString();
		ASSERT_TRUE(screen.IsOpen()) << "no X display";
		service.Reset();
		service.Admin("POST", "/admin/signin/live-scene",
			      QJsonObject{{"number", "100003"}, {"liveScene", "alone"}});
		user.WriteGlobalIni("[General]\nLanguage=en-US\nVersion=4.3.1\n");
		// The chat page's engine trusts the service's CA.
		QDir().mkpath(user.Home() + "/.pki");
		QProcess::execute("cp", {"-r", QString::fromStdString(service.StateDir()) + "/nssdb",
					 user.Home() + "/.pki/nssdb"});
		ASSERT_TRUE(MakeFiles());
		ASSERT_TRUE(program.ready);
		if (firstFailure)
			firstFailure->save = [this] { SaveFailure(); };
	}
	void TearDown() override
	{
		if (firstFailure)
			firstFailure->save = nullptr;
		if (run.state() != QProcess::NotRunning) {
			run.kill();
			run.waitForFinished(10000);
		}
		// The last run's output, for a look afterwards.
		QFile log(qEnvironmentVariable("KORVO_BINARY_DIR") + "/host-session.log");
		output += run.readAll();
		if (log.open(QIODevice::WriteOnly))
			log.write(output);
	}

	// What the screen and the program's report show at a failed step.
	void SaveFailure()
	{
		const QString folder = ScreenshotsFolder();
		screen.Grab(QRect(0, 0, 1920, 1080)).save(folder + "/host-session-failed.png");
		QFile::remove(folder + "/host-session-failed.txt");
		QFile::copy(geometry, folder + "/host-session-failed.txt");
		std::fprintf(stderr, "the screen and the shown widgets at the failure: %s\n",
			     qPrintable(folder + "/host-session-failed.*"));
	}
	// The program's windows over any that another test maps on the shared display, and the
	// keyboard to them, before the screen is read, clicked or typed on.
	void OnTop()
	{
		// Without an event loop the process's state stays "starting"; its id is there.
		if (run.state() != QProcess::NotRunning)
			screen.BringToFront(run.processId());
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

	// Without a launch URL the sign-in dialog opens.
	void Start(const QStringList &arguments = QStringList())
	{
		QFile::remove(geometry);
		output += run.readAll();
		QProcessEnvironment env = user.Environment();
		env.insert("KORVO_WIDGET_GEOMETRY", geometry);
		env.insert("QT_QPA_PLATFORM", "xcb");
		run.setProcessEnvironment(env);
		run.setProcessChannelMode(QProcess::MergedChannels);
		run.start(program.Path(), arguments);
	}

	// Waits for the shown widget and clicks its centre.
	bool Click(const QString &window, const QString &name, const QString &text = QString())
	{
		ShownWidget widget;
		if (!shown.WaitFor(window, name, &widget, text))
			return false;
		// A window just shown may still be on its way to the screen or moving there: the
		// click waits until two of the program's reports place the widget alike.
		QElapsedTimer clock;
		clock.start();
		for (ShownWidget again; clock.elapsed() < 5000; widget = again) {
			QThread::msleep(100);
			if (!shown.WaitFor(window, name, &again, text))
				return false;
			if (again.rect == widget.rect)
				break;
		}
		OnTop();
		screen.Click(widget.Centre());
		return true;
	}
	bool ClickAction(const QString &text)
	{
		return Click("QMenu", "action", text);
	}
	// Clicks until a window of the class opens. A click that ends a popup left open (the
	// file dialog's completer) is taken by the popup: the button is clicked again while
	// nothing opened.
	bool ClickToOpen(const QString &window, const QString &name, const QString &opened)
	{
		auto isOpened = [&](const ShownWidget &w) { return w.window == opened; };
		for (int attempt = 0; attempt < 3; ++attempt) {
			if (!Click(window, name))
				return false;
			if (shown.WaitFor(isOpened, nullptr, 8000))
				return true;
		}
		return false;
	}
	// Types the text into the field until the field shows it whole. Another test's window
	// on the shared display may take the keyboard for a moment, and on a busy machine a click
	// can come before the dialog takes it: the text is typed again over what is there.
	bool TypeInto(const QString &window, const QString &name, const QString &text)
	{
		for (int attempt = 0; attempt < 3; ++attempt) {
			if (!Click(window, name))
				return false;
			screen.Key("a", true);
			screen.Type(text);
			if (shown.WaitFor(window, name, nullptr, text, 5000))
				return true;
		}
		return false;
	}
	// Types a path into the open file dialog and opens it. The name's completer can take
	// the Return: it is pressed again while the dialog stays.
	bool PickFile(const QString &path)
	{
		if (!TypeInto("QFileDialog", "fileNameEdit", path))
			return false;
		auto isDialog = [](const ShownWidget &w) { return w.window == "QFileDialog"; };
		for (int attempt = 0; attempt < 3; ++attempt) {
			OnTop();
			screen.Key("Return");
			if (shown.WaitForNone(isDialog, 5000))
				return true;
		}
		return false;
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
	// The share of colour in the area, once it reaches least or the time is up: a picture
	// takes a few frames to settle after its widget moved.
	double WaitForShare(const std::function<QRect()> &area, QRgb colour, double least,
			    int timeoutMs = 10000)
	{
		QElapsedTimer clock;
		clock.start();
		double share = 0;
		for (;;) {
			OnTop();
			share = Share(screen.Grab(area()), colour);
			if (share >= least || clock.elapsed() >= timeoutMs)
				return share;
			QThread::msleep(100);
		}
	}
	void Guest(const char *action) const
	{
		service.Admin("POST", "/admin/rtc/user",
			      QJsonObject{{"roomId", "c100003"}, {"uid", "30002"}, {"action", action}});
	}
	// The room gives the main view to the RTC user, as a master elsewhere would.
	void MainView(const char *rtcUid) const
	{
		service.Admin("POST", "/admin/room/emit",
			      QJsonObject{{"event", "switchView"},
					  {"data", QString("{\"userId\":\"%1\"}").arg(rtcUid)}});
	}
	bool WaitForText(const QString &name, const QString &prefix, int timeoutMs = 15000)
	{
		return shown.WaitFor(
		    [&](const ShownWidget &w) {
			    return w.window == "BasicLiveHelper" && w.name == name &&
				   w.text.startsWith(prefix);
		    },
		    nullptr, timeoutMs);
	}
	// <build>/screenshots, made when missing.
	static QString ScreenshotsFolder()
	{
		const QString folder = qEnvironmentVariable("KORVO_BINARY_DIR") + "/screenshots";
		QDir().mkpath(folder);
		return folder;
	}
	// The window as the host sees it, into <build>/screenshots/host-session-<name>.png.
	void Shoot(const QString &name)
	{
		ShownWidget window;
		if (!shown.WaitFor("BasicLiveHelper", "mainWindow", &window, QString(), 2000))
			return;
		const QString folder = ScreenshotsFolder();
		OnTop();
		screen.Grab(window.rect).save(folder + "/host-session-" + name + ".png");
	}
	bool Ended(int timeoutMs = 20000)
	{
		return run.waitForFinished(timeoutMs) && run.exitStatus() == QProcess::NormalExit;
	}

	LocalService service;
	ScreenUser screen;
	RoadUser user;
	QTemporaryDir files;
	QString picture;
	QString media;
	ProgramFolder program{service};
	QString geometry = files.filePath("widgets.txt");
	ShownWidgets shown{geometry};
	QProcess run;
	QByteArray output;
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
	QCoreApplication app(argc, argv);
	::testing::InitGoogleTest(&argc, argv);
	firstFailure = new FirstFailure;
	::testing::UnitTest::GetInstance()->listeners().Append(firstFailure); // owned by gtest
	return RUN_ALL_TESTS();
}
