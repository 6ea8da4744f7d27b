/*
 * Plays a user's session with the program, which runs in a child process while a GoogleTest
 * fixture acts on the X display. SetUp checks the local service and the display and prepares the
 * user's home, Start launches the program, and TearDown kills what still runs and writes the log.
 * The steps in between find widgets in the program's geometry report, bring its windows to the
 * front, then click, type or grab pixels there. No event loop runs here, so progress comes from
 * blocking waits with time limits.
 */
#include "ProgramSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <unistd.h>

bool Near(QRgb a, QRgb b, int tolerance)
{
	return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
	       qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

double Share(const QImage &image, QRgb colour, int tolerance)
{
	if (image.isNull())
		return 0;
	long near = 0;
	for (int y = 0; y < image.height(); y += 2)
		for (int x = 0; x < image.width(); x += 2)
			near += Near(image.pixel(x, y), colour, tolerance);
	// The divisor is the number of pixels sampled, rounded up because row 0 and column 0 count: an
	// image of 5 by 3 is read at x 0, 2, 4 and y 0, 2, so 6 samples, and 3 near ones give 0.5.
	return double(near) / (((image.width() + 1) / 2) * ((image.height() + 1) / 2));
}

ProgramFolder::ProgramFolder(const LocalService &service)
    : folder(qEnvironmentVariable("KORVO_BINARY_DIR") + "/program-session-XXXXXX")
{
	const QDir bin(qEnvironmentVariable("KORVO_BINARY_DIR") + "/bin");
	for (const QString &entry : bin.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
		// A hard link needs both folders on one file system; where it fails the program is copied.
		// Without such an entry in bin, ready stays false and SetUp stops the test.
		if (entry == "korvolive64")
			ready = ::link(bin.filePath(entry).toUtf8().constData(),
				       Path().toUtf8().constData()) == 0 ||
				QFile::copy(bin.filePath(entry), Path());
		else if (entry != "cacert.pem")
			QFile::link(bin.filePath(entry), folder.filePath(entry));
	}
	// The built cacert.pem was left out of the links above because QFile::copy does not overwrite:
	// a file of that name already here would make this copy fail.
	ready = ready && QFile::copy(QString::fromStdString(service.CaPath()),
				     folder.filePath("cacert.pem"));
}

namespace
{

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
		// The hook is taken out before it runs, so later failures, and one raised while saving, do
		// not overwrite the first picture. A moved-from std::function has no defined content,
		// hence the explicit null.
		const std::function<void()> once = std::move(save);
		save = nullptr;
		once();
	}
};

FirstFailure *firstFailure = nullptr;

} // namespace

ProgramSession::ProgramSession(const QString &name) : name(name) {}

void ProgramSession::SetUp()
{
	ASSERT_TRUE(service.IsAvailable()) << service.Problem().toStdString();
	ASSERT_TRUE(screen.IsOpen()) << "no X display";
	service.Reset();
	user.WriteGlobalIni("[General]\nLanguage=en-US\nVersion=4.3.1\n");
	// The web engine's pages trust the service's CA.
	QDir().mkpath(user.Home() + "/.pki");
	QProcess::execute("cp", {"-r", QString::fromStdString(service.StateDir()) + "/nssdb",
				 user.Home() + "/.pki/nssdb"});
	ASSERT_TRUE(program.ready);
	// The hook holds this fixture, so TearDown has to clear it before the fixture is destroyed. It
	// is set last: a failed check above leaves it empty.
	if (firstFailure)
		firstFailure->save = [this] { SaveFailure(); };
}

void ProgramSession::TearDown()
{
	if (firstFailure)
		firstFailure->save = nullptr;
	if (run.state() != QProcess::NotRunning) {
		run.kill();
		run.waitForFinished(10000);
	}
	// The last run's output, for a look afterwards.
	QFile log(qEnvironmentVariable("KORVO_BINARY_DIR") + "/" + name + ".log");
	output += run.readAll();
	if (log.open(QIODevice::WriteOnly))
		log.write(output);
}

void ProgramSession::SaveFailure()
{
	const QString stem = ScreenshotsFolder() + "/" + name + "-failed";
	screen.Grab(QRect(0, 0, 1920, 1080)).save(stem + ".png");
	// QFile::copy refuses an existing target, so the text of an earlier failure has to go first.
	QFile::remove(stem + ".txt");
	QFile::copy(geometry, stem + ".txt");
	std::fprintf(stderr, "the screen and the shown widgets at the failure: %s\n",
		     qPrintable(stem + ".*"));
}

void ProgramSession::OnTop()
{
	// Without an event loop the process's state stays "starting"; its id is there.
	if (run.state() != QProcess::NotRunning)
		screen.BringToFront(run.processId());
}

void ProgramSession::Start(const QStringList &arguments)
{
	// A report left by an earlier run would let the waits find widgets that are no longer there.
	QFile::remove(geometry);
	output += run.readAll();
	QProcessEnvironment env = user.Environment();
	env.insert("KORVO_WIDGET_GEOMETRY", geometry);
	env.insert("QT_QPA_PLATFORM", "xcb");
	run.setProcessEnvironment(env);
	run.setProcessChannelMode(QProcess::MergedChannels);
	run.start(program.Path(), arguments);
}

bool ProgramSession::Ended(int timeoutMs)
{
	// A crash or a timeout gives false, while an exit code other than 0 still passes. QProcess
	// also gives false for a process already known to have finished, so ask once per run.
	return run.waitForFinished(timeoutMs) && run.exitStatus() == QProcess::NormalExit;
}

bool ProgramSession::Click(const QString &window, const QString &name, const QString &text)
{
	ShownWidget widget;
	if (!shown.WaitFor(window, name, &widget, text))
		return false;
	// A window just shown may still be on its way to the screen or moving there: the
	// click waits until two of the program's reports place the widget alike.
	QElapsedTimer clock;
	clock.start();
	// Each turn compares a new report with the one before: tops of 200, 120 and 120 click after
	// the second comparison. If the widget keeps moving for 5 seconds, the click goes to its last
	// known place.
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

bool ProgramSession::ClickAction(const QString &text)
{
	return Click("QMenu", "action", text);
}

bool ProgramSession::ClickToOpen(const QString &window, const QString &name,
				 const QString &opened)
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

bool ProgramSession::TypeInto(const QString &window, const QString &name, const QString &text)
{
	// Another test's window on the shared display may take the keyboard for a moment, and
	// on a busy machine a click can come before the dialog takes it: the text is typed
	// again over what is there.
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

bool ProgramSession::PickFile(const QString &path)
{
	if (!TypeInto("QFileDialog", "fileNameEdit", path))
		return false;
	// The name's completer can take the Return: it is pressed again while the dialog stays.
	auto isDialog = [](const ShownWidget &w) { return w.window == "QFileDialog"; };
	for (int attempt = 0; attempt < 3; ++attempt) {
		OnTop();
		screen.Key("Return");
		if (shown.WaitForNone(isDialog, 5000))
			return true;
	}
	return false;
}

bool ProgramSession::WaitForText(const QString &window, const QString &name,
				 const QString &prefix, int timeoutMs)
{
	return shown.WaitFor(
	    [&](const ShownWidget &w) {
		    return w.window == window && w.name == name && w.text.startsWith(prefix);
	    },
	    nullptr, timeoutMs);
}

double ProgramSession::WaitForShare(const std::function<QRect()> &area, QRgb colour,
				    double least, int timeoutMs)
{
	QElapsedTimer clock;
	clock.start();
	double share = 0;
	for (;;) {
		// The area is asked for anew on each turn, so a widget that moves is followed. The share
		// is measured at least once, and on a timeout the last value is returned, for the caller
		// to compare with least.
		OnTop();
		share = Share(screen.Grab(area()), colour);
		if (share >= least || clock.elapsed() >= timeoutMs)
			return share;
		QThread::msleep(100);
	}
}

bool ProgramSession::ClickOnShareToolbar(const QString &name)
{
	ShownWidget toolbar;
	if (!shown.WaitFor("QWidget", "toolBarWindow", &toolbar))
		return false;
	OnTop();
	screen.MoveTo(QPoint(toolbar.rect.center().x(), toolbar.rect.top() + 1));
	// Down: the frame's top at the window's.
	if (!shown.WaitFor(
		[&](const ShownWidget &w) {
			return w.name == "toolBarFrame" && w.rect.top() == toolbar.rect.top() &&
			       w.rect.height() == 60;
		},
		nullptr, 5000))
		return false;
	return Click("QWidget", name);
}

int ProgramSession::RoomPage() const
{
	const QJsonObject slides = service.Admin("GET", "/admin/room/slides").toObject();
	// The loop only picks the first entry. A room without slides ends in the -1 below, and an
	// entry without a numeric pageId gives -1 too.
	for (const QJsonValue &slide : slides)
		return slide.toObject()["pageId"].toInt(-1);
	return -1;
}

bool ProgramSession::WaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
	QElapsedTimer clock;
	clock.start();
	// The condition is read before the clock, so one that already holds succeeds even with a
	// timeout of 0.
	while (!condition()) {
		if (clock.elapsed() > timeoutMs)
			return false;
		QThread::msleep(200);
	}
	return true;
}

void ProgramSession::Guest(const QString &room, const QString &uid, const char *action) const
{
	service.Admin("POST", "/admin/rtc/user",
		      QJsonObject{{"roomId", room}, {"uid", uid}, {"action", action}});
}

QString ProgramSession::ScreenshotsFolder()
{
	const QString folder = qEnvironmentVariable("KORVO_BINARY_DIR") + "/screenshots";
	QDir().mkpath(folder);
	return folder;
}

void ProgramSession::Shoot(const QString &window, const QString &shot)
{
	ShownWidget shownWindow;
	// A window that is not shown within 2 seconds gives no picture and no failure.
	if (!shown.WaitFor(window, "mainWindow", &shownWindow, QString(), 2000))
		return;
	OnTop();
	screen.Grab(shownWindow.rect).save(ScreenshotsFolder() + "/" + name + "-" + shot + ".png");
}

int RunProgramSessions(int argc, char **argv)
{
	QCoreApplication app(argc, argv);
	::testing::InitGoogleTest(&argc, argv);
	firstFailure = new FirstFailure;
	::testing::UnitTest::GetInstance()->listeners().Append(firstFailure); // owned by gtest
	return RUN_ALL_TESTS();
}
