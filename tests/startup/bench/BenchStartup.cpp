// Start-up time of the program to its main window's first paint after the automatic
// sign-in of a launch URL, against a floor outside the program: a bare Qt program that
// starts libobs with the same modules and shows one web view of the same chat page
// (StartupFloor.h). Each run is a fresh process, timed by this program from the start of
// the process to the first paint event the window handled; both against the local
// service, which this benchmark starts itself. The program's time to its painted sign-in
// dialog is printed for the record. Needs an X display:
//   xvfb-run -a -s "-screen 0 1920x1080x24" bin/bench_startup
// Prints the medians of 10 runs each and the ratio (goal <= 1.3).
#include "BasicLogin.h"
#include "BenchProgramEnvironment.h"
#include "ChildTiming.h"
#include "OBSApp.h"
#include "ProgramChild.h"
#include "RoadRun.h"
#include "StartupFloor.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

const int runs = 10;
const char *const launchUrl = "korvolive://100001&alone-t";

// Reports the first paint of the main window or of the sign-in dialog, then closes that
// window, so the program ends as a user would end it.
class FirstPaint : public QObject
{
public:
	bool eventFilter(QObject *watched, QEvent *event) override
	{
		if (seen || event->type() != QEvent::Paint || !watched->isWidgetType())
			return false;
		auto *widget = static_cast<QWidget *>(watched);
		if (widget != App()->GetMainWindow() && !qobject_cast<BasicLogin *>(widget))
			return false;
		seen = true;
		// After the paint event has been handled.
		QTimer::singleShot(0, widget, [widget] {
			std::printf("painted\n");
			std::fflush(stdout);
			widget->close();
		});
		return false;
	}

	static void Install() { qApp->installEventFilter(new FirstPaint()); }

private:
	bool seen = false;
};

double TimeChild(const QStringList &arguments, const QProcessEnvironment &environment)
{
	return TimeToOutput(QCoreApplication::applicationFilePath(),
			    QStringList{"--child"} + arguments, environment, "painted\n");
}

double TimeFloor(const QProcessEnvironment &environment)
{
	return TimeToOutput(QCoreApplication::applicationFilePath(), {"--floor"}, environment,
			    "painted\n");
}

int RunBenchmark(int argc, char **argv)
{
	QCoreApplication app(argc, argv);
	if (qEnvironmentVariableIsEmpty("DISPLAY")) {
		std::fprintf(stderr, "bench_startup needs an X display (xvfb-run)\n");
		return 1;
	}
	BenchProgramEnvironment programs;
	if (!programs.Started())
		return 1;
	const QProcessEnvironment environment = programs.Environment();

	// One untimed run of each warms the file cache for all alike.
	TimeChild({launchUrl}, environment);
	TimeChild({}, environment);
	TimeFloor(environment);
	std::vector<double> mainWindow;
	std::vector<double> signIn;
	std::vector<double> floor;
	int result = 0;
	for (int i = 0; i < runs; i++) {
		double a = TimeChild({launchUrl}, environment);
		double b = TimeFloor(environment);
		double c = TimeChild({}, environment);
		if (a < 0 || b < 0 || c < 0) {
			std::fprintf(stderr, "a run did not paint its window; run one alone to see "
					     "why: bin/bench_startup --child [launch URL] or "
					     "bin/bench_startup --floor\n");
			result = 1;
			break;
		}
		mainWindow.push_back(a);
		floor.push_back(b);
		signIn.push_back(c);
	}
	if (result != 0)
		return result;

	const double mainMedian = Median(mainWindow);
	const double floorMedian = Median(floor);
	std::printf("main window painted after %.1f ms (automatic sign-in), bare Qt, libobs and "
		    "web view painted after %.1f ms, sign-in dialog painted after %.1f ms "
		    "(medians of %d runs)\n",
		    mainMedian, floorMedian, Median(signIn), runs);
	std::printf("ratio start-up to the main window / bare libobs and web view: %.2f "
		    "(goal <= 1.3)\n",
		    mainMedian / floorMedian);
	return 0;
}

} // namespace

int main(int argc, char **argv)
{
	if (argc >= 2 && std::strcmp(argv[1], "--child") == 0)
		return RunProgramChild(argc, argv, &FirstPaint::Install);
	if (argc >= 2 && std::strcmp(argv[1], "--floor") == 0)
		return RunStartupFloor(argc, argv);
	return RunBenchmark(argc, argv);
}
