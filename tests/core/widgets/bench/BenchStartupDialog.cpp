// Start-up time to the painted sign-in dialog against a bare Qt program that paints one
// empty dialog in the same theme. Each run is a fresh process of this program, which times
// itself from the top of main to the first paint event its window handled: both sides are
// the same executable, so what the system spends loading it (most of a run on a busy
// machine) is the same for both and left out; the whole run, process start included, is
// printed for the record.
// Needs an X display (run it under the same Xvfb for both):
//   xvfb-run -a -s "-screen 0 1920x1080x24" bin/bench_startup_dialog
// The two take turns going first; prints the median of the pairs' ratios (goal <= 1.5).
// When a child does not paint, how it ended and its error output are printed.
#include "BasicLogin.h"
#include "ChildTiming.h"
#include "OBSApp.h"
#include "OBSTranslator.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <util/profiler.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace
{

const int runs = 10;

// The top of a child's main.
std::chrono::steady_clock::time_point mainStart;

// Reports the first paint the window handled on standard output, with the milliseconds from
// the top of main, and ends the process.
class FirstPaint : public QObject
{
public:
	bool eventFilter(QObject *, QEvent *event) override
	{
		if (event->type() == QEvent::Paint && !seen) {
			seen = true;
			// After the paint event has been handled.
			QTimer::singleShot(0, [] {
				const std::chrono::duration<double, std::milli> since =
				    std::chrono::steady_clock::now() - mainStart;
				std::printf("painted after %.3f ms\n", since.count());
				std::fflush(stdout);
				QCoreApplication::exit(0);
			});
		}
		return false;
	}

private:
	bool seen = false;
};

// The program's own way to the dialog: application object, folders, global.ini, texts,
// theme, translator, then the sign-in dialog.
int RunSignIn(int argc, char **argv)
{
	QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
	QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
	QApplication::setStyle("Fusion");
	profiler_name_store_t *names = profiler_name_store_create();
	int result = 1;
	{
		OBSApp app(argc, argv, names);
		app.setQuitOnLastWindowClosed(false);
		try {
			app.AppInit();
		} catch (const char *error) {
			std::fprintf(stderr, "%s\n", error);
			return 1;
		}
		OBSTranslator translator;
		app.installTranslator(&translator);
		FirstPaint watch;
		auto *dialog = new BasicLogin();
		dialog->installEventFilter(&watch);
		dialog->show();
		result = app.exec();
		delete dialog;
	}
	profiler_name_store_free(names);
	return result;
}

// The baseline: a bare application with the same style and style sheet, one empty dialog
// of the same size.
int RunBare(int argc, char **argv)
{
	QApplication::setStyle("Fusion");
	QApplication app(argc, argv);
	app.setStyleSheet("file:///data/korvolive-studio/themes/Dark.qss");
	FirstPaint watch;
	QDialog dialog;
	dialog.resize(320, 450);
	dialog.installEventFilter(&watch);
	dialog.show();
	return app.exec();
}

struct ChildTimes {
	// From the top of the child's main to its painted window; -1 when it did not paint.
	double fromMain = -1;
	// From the process's start, as this program saw it.
	double whole = -1;
};

ChildTimes TimeChild(const QString &mode, const QProcessEnvironment &environment)
{
	ChildTimes times;
	QByteArray output;
	times.whole = TimeToOutput(QCoreApplication::applicationFilePath(), {"--child", mode},
				   environment, "painted after", 20000, &output);
	const QRegularExpressionMatch match =
	    QRegularExpression("painted after ([0-9.]+) ms").match(QString::fromUtf8(output));
	if (times.whole >= 0 && match.hasMatch())
		times.fromMain = match.captured(1).toDouble();
	return times;
}

// A session bus of its own for the children, ended with this object.
class SessionBus
{
public:
	~SessionBus()
	{
		daemon.kill();
		daemon.waitForFinished(5000);
	}
	// Its address, or empty (with a line on stderr) when it did not start.
	QString Start()
	{
		daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
		if (daemon.waitForReadyRead(10000)) {
			const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
			if (!address.isEmpty())
				return address;
		}
		std::fprintf(stderr, "bench_startup_dialog: no session bus (dbus-daemon, Debian's "
				     "package dbus): %s\n",
			     qPrintable(daemon.errorString()));
		return {};
	}

private:
	QProcess daemon;
};

int ChildFailed()
{
	// How the child ended and its error output are above.
	std::fprintf(stderr, "a child did not paint its window; run one alone: "
			     "bin/bench_startup_dialog --child sign-in (or bare)\n");
	return 1;
}

int RunBenchmark(int argc, char **argv)
{
	QCoreApplication app(argc, argv);
	if (qEnvironmentVariableIsEmpty("DISPLAY")) {
		std::fprintf(stderr, "bench_startup_dialog needs an X display (xvfb-run)\n");
		return 1;
	}
	// The program's folders in a place of their own; after the first run they exist, as
	// on every start but the first.
	QTemporaryDir home;
	QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
	environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
	environment.insert("XDG_DATA_HOME", home.filePath("data"));
	environment.insert("XDG_RUNTIME_DIR", home.path());
	environment.insert("QT_QPA_PLATFORM", "xcb");
	// A desktop has a session bus: without one, each start of the program would spend
	// tens of milliseconds trying to launch one for libobs's sleep inhibitor.
	SessionBus sessionBus;
	if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
		const QString address = sessionBus.Start();
		if (address.isEmpty())
			return 1;
		environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
	}
	QDir().mkpath(home.filePath("config/korvolive-studio"));
	QFile config(home.filePath("config/korvolive-studio/global.ini"));
	if (config.open(QIODevice::WriteOnly))
		config.write("[General]\nLanguage=en-US\n");
	config.close();

	// One untimed run of each warms the file cache for both alike.
	if (TimeChild("sign-in", environment).fromMain < 0 || TimeChild("bare", environment).fromMain < 0)
		return ChildFailed();
	std::vector<double> signIn, bare, signInWhole, bareWhole, ratios;
	for (int i = 0; i < runs; i++) {
		// Which goes first takes turns, so a change of the machine's load between the
		// two weighs on both alike.
		const bool signInFirst = i % 2 == 0;
		ChildTimes a = signInFirst ? TimeChild("sign-in", environment) : ChildTimes();
		const ChildTimes b = TimeChild("bare", environment);
		if (!signInFirst)
			a = TimeChild("sign-in", environment);
		if (a.fromMain < 0 || b.fromMain < 0)
			return ChildFailed();
		std::printf("run %d: sign-in dialog %.1f ms (%.1f ms from the process's start), "
			    "bare themed dialog %.1f ms (%.1f ms)\n",
			    i + 1, a.fromMain, a.whole, b.fromMain, b.whole);
		signIn.push_back(a.fromMain);
		bare.push_back(b.fromMain);
		signInWhole.push_back(a.whole);
		bareWhole.push_back(b.whole);
		ratios.push_back(a.fromMain / b.fromMain);
	}
	std::printf("from the top of main: sign-in dialog painted after %.1f ms, bare themed "
		    "dialog after %.1f ms; from the process's start %.1f ms and %.1f ms (medians "
		    "of %d runs)\n",
		    Median(signIn), Median(bare), Median(signInWhole), Median(bareWhole), runs);
	std::printf("ratio start-up to the painted sign-in dialog / bare themed dialog: %.2f "
		    "(goal <= 1.5)\n",
		    Median(ratios));
	return 0;
}

} // namespace

int main(int argc, char **argv)
{
	mainStart = std::chrono::steady_clock::now();
	if (argc >= 3 && QString(argv[1]) == "--child") {
		QString mode = argv[2];
		if (mode == "sign-in")
			return RunSignIn(argc, argv);
		if (mode == "bare")
			return RunBare(argc, argv);
		return 2;
	}
	return RunBenchmark(argc, argv);
}
