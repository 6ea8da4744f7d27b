// Start-up time to the painted sign-in dialog against a bare Qt program that paints one
// empty dialog in the same theme. Each run is a fresh process, started and timed by this
// program: from the start of the process to the first paint event its window handled.
// Needs an X display (run it under the same Xvfb for both):
//   xvfb-run -a -s "-screen 0 1920x1080x24" bin/bench_startup_dialog
// Prints the medians of 10 runs each and the ratio (goal <= 1.5).
#include "BasicLogin.h"
#include "ChildTiming.h"
#include "OBSApp.h"
#include "OBSTranslator.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include <util/profiler.h>

#include <cstdio>
#include <vector>

namespace
{

const int runs = 10;

// Reports the first paint the window handled on standard output and ends the process.
class FirstPaint : public QObject
{
public:
	bool eventFilter(QObject *, QEvent *event) override
	{
		if (event->type() == QEvent::Paint && !seen) {
			seen = true;
			// After the paint event has been handled.
			QTimer::singleShot(0, [] {
				std::printf("painted\n");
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

double TimeChild(const QString &mode, const QProcessEnvironment &environment)
{
	return TimeToOutput(QCoreApplication::applicationFilePath(), {"--child", mode}, environment,
			    "painted", 20000);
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
	QDir().mkpath(home.filePath("config/korvolive-studio"));
	QFile config(home.filePath("config/korvolive-studio/global.ini"));
	if (config.open(QIODevice::WriteOnly))
		config.write("[General]\nLanguage=en-US\n");
	config.close();

	// One untimed run of each warms the file cache for both alike.
	TimeChild("sign-in", environment);
	TimeChild("bare", environment);
	std::vector<double> signIn;
	std::vector<double> bare;
	for (int i = 0; i < runs; i++) {
		double a = TimeChild("sign-in", environment);
		double b = TimeChild("bare", environment);
		if (a < 0 || b < 0) {
			std::fprintf(stderr,
				     "a child did not paint its window; run one alone to see "
				     "why: bin/bench_startup_dialog --child sign-in\n");
			return 1;
		}
		signIn.push_back(a);
		bare.push_back(b);
	}
	double signInMedian = Median(signIn);
	double bareMedian = Median(bare);
	std::printf("sign-in dialog painted after %.1f ms, bare themed dialog after %.1f ms "
		    "(medians of %d runs)\n",
		    signInMedian, bareMedian, runs);
	std::printf("ratio start-up to the painted sign-in dialog / bare themed dialog: %.2f "
		    "(goal <= 1.5)\n",
		    signInMedian / bareMedian);
	return 0;
}

} // namespace

int main(int argc, char **argv)
{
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
