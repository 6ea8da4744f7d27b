// Start-up time of the program to its main window's first paint after the automatic
// sign-in of a launch URL, against the same program's time to its painted sign-in dialog
// (the floor of any start). Each run is a fresh process of the program's own start-up
// road, timed by this program from the start of the process to the first paint event the
// window handled; both against the local service, which this benchmark starts itself.
// Needs an X display:
//   xvfb-run -a -s "-screen 0 1920x1080x24" bin/bench_startup
// Prints the medians of 10 runs each and the ratio (goal <= 1.5).
#include "BasicLogin.h"
#include "BenchProgramEnvironment.h"
#include "ChildTiming.h"
#include "OBSApp.h"
#include "ProgramChild.h"
#include "RoadRun.h"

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

	// One untimed run of each warms the file cache for both alike.
	TimeChild({launchUrl}, environment);
	TimeChild({}, environment);
	std::vector<double> mainWindow;
	std::vector<double> signIn;
	int result = 0;
	for (int i = 0; i < runs; i++) {
		double a = TimeChild({launchUrl}, environment);
		double b = TimeChild({}, environment);
		if (a < 0 || b < 0) {
			std::fprintf(stderr, "a run did not paint its window; run one alone to see "
					     "why: bin/bench_startup --child [launch URL]\n");
			result = 1;
			break;
		}
		mainWindow.push_back(a);
		signIn.push_back(b);
	}
	if (result != 0)
		return result;

	const double mainMedian = Median(mainWindow);
	const double signInMedian = Median(signIn);
	std::printf("main window painted after %.1f ms (automatic sign-in), sign-in dialog "
		    "painted after %.1f ms (medians of %d runs)\n",
		    mainMedian, signInMedian, runs);
	std::printf("ratio start-up to the main window / start-up to the sign-in dialog: %.2f "
		    "(goal <= 1.5)\n",
		    mainMedian / signInMedian);
	return 0;
}

} // namespace

int main(int argc, char **argv)
{
	if (argc >= 2 && std::strcmp(argv[1], "--child") == 0)
		return RunProgramChild(argc, argv, &FirstPaint::Install);
	return RunBenchmark(argc, argv);
}
