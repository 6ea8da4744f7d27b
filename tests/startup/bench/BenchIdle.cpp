// The program's CPU while it idles with one Test Camera in its scene, against a bare libobs
// program that renders the same scene (a Test Camera on a canvas of the same size and
// frame rate) into one display of the preview's size. Both run as child processes of this
// benchmark, one after the other; each is measured over 30 s once it is up (process
// start-up out of both), all its threads and the processes it started counted.
//
// Then the memory of the idle program (its processes' resident set sizes, the web engine's
// processes included) against the same bare program with one web view of the chat
// page beside its display, each read at the end of the same time after it came up.
//
// The program signs in to channel 100001 of the local service (started here) through a
// launch URL, then the camera is added through the window's camera dialog as a user adds
// it. Needs an X display:
//   xvfb-run -a -s "-screen 0 1920x1080x24" bin/bench_idle
// Prints the figures and one ratio line per goal.
#include "BareDisplayProgram.h"
#include "BenchProgramEnvironment.h"
#include "IdleClientHook.h"
#include "ProcessTreeCpu.h"
#include "ProgramChild.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <cstring>

namespace
{

const int measuredSeconds = 30;
const int settleSeconds = 3;
const char *const launchUrl = "korvolive://100001&alone-t";

// Starts the child and waits for its "ready ..." line; the rest of the line, or an empty
// string when none came in time.
QString StartChild(QProcess &child, const QStringList &arguments,
		   const QProcessEnvironment &environment)
{
	child.setProcessEnvironment(environment);
	// Their warnings (no session bus under Xvfb and the like) would bury the result.
	child.setStandardErrorFile(QProcess::nullDevice());
	child.start(QCoreApplication::applicationFilePath(), arguments);
	QByteArray output;
	while (child.waitForReadyRead(60000)) {
		output += child.readAll();
		for (const QByteArray &line : output.split('\n'))
			if (line.startsWith("ready "))
				return QString::fromUtf8(line.mid(6)).trimmed();
	}
	return QString();
}

void StopChild(QProcess &child)
{
	child.terminate();
	if (!child.waitForFinished(15000)) {
		child.kill();
		child.waitForFinished(5000);
	}
}

struct ChildCost {
	// CPU seconds of the child and its processes over the measured time, once settled.
	double cpuSeconds = 0;
	// Their memory at the end of it.
	double memoryMiB = 0;
};

ChildCost MeasureChild(QProcess &child)
{
	QThread::sleep(settleSeconds);
	const double start = ProcessTreeCpuSeconds(child.processId());
	QThread::sleep(measuredSeconds);
	ChildCost cost;
	cost.cpuSeconds = ProcessTreeCpuSeconds(child.processId()) - start;
	cost.memoryMiB = ProcessTreeMemoryMiB(child.processId());
	return cost;
}

int RunBenchmark(int argc, char **argv)
{
	QCoreApplication app(argc, argv);
	if (qEnvironmentVariableIsEmpty("DISPLAY")) {
		std::fprintf(stderr, "bench_idle needs an X display (xvfb-run)\n");
		return 1;
	}
	BenchProgramEnvironment programs;
	if (!programs.Started())
		return 1;
	const QProcessEnvironment environment = programs.Environment();

	int result = 0;
	ChildCost client, bare, bareWithChat;
	QString scene;
	{
		QProcess child;
		scene = StartChild(child, {"--client", launchUrl}, environment);
		if (scene.isEmpty()) {
			std::fprintf(stderr, "the program did not come up with its camera; run it "
					     "alone to see why: bin/bench_idle --client %s\n",
				     launchUrl);
			result = 1;
		} else {
			client = MeasureChild(child);
		}
		StopChild(child);
	}
	if (result == 0) {
		QProcess child;
		const QStringList shape = scene.split(' ', Qt::SkipEmptyParts);
		if (StartChild(child, QStringList{"--bare"} + shape, environment).isEmpty()) {
			std::fprintf(stderr, "the bare program did not come up: bin/bench_idle "
					     "--bare %s\n",
				     qPrintable(scene));
			result = 1;
		} else {
			bare = MeasureChild(child);
		}
		StopChild(child);
	}
	if (result == 0) {
		QProcess child;
		const QStringList shape = scene.split(' ', Qt::SkipEmptyParts);
		if (StartChild(child, QStringList{"--bare"} + shape + QStringList{"--chat"},
			       environment)
			.isEmpty()) {
			std::fprintf(stderr, "the bare program with the chat page did not come up: "
					     "bin/bench_idle --bare %s --chat\n",
				     qPrintable(scene));
			result = 1;
		} else {
			bareWithChat = MeasureChild(child);
		}
		StopChild(child);
	}
	if (result != 0)
		return result;

	std::printf("scene (canvas, frame rate, display): %s\n", qPrintable(scene));
	std::printf("CPU over %d s: the program with one Test Camera %.2f s (%.0f%% of a core), "
		    "bare libobs with one display %.2f s (%.0f%%)\n",
		    measuredSeconds, client.cpuSeconds, client.cpuSeconds * 100 / measuredSeconds,
		    bare.cpuSeconds, bare.cpuSeconds * 100 / measuredSeconds);
	std::printf("resident memory after %d s, every process: the program %.0f "
		    "MiB, bare libobs %.0f MiB, bare libobs with a web view of the chat page %.0f "
		    "MiB\n",
		    settleSeconds + measuredSeconds, client.memoryMiB, bare.memoryMiB,
		    bareWithChat.memoryMiB);
	std::printf("ratio idle CPU with a Test Camera (program / bare libobs): %.2f "
		    "(goal <= 1.2)\n",
		    client.cpuSeconds / bare.cpuSeconds);
	std::printf("ratio idle memory with a Test Camera (program / bare libobs with a web view "
		    "of the chat page): %.2f (goal <= 1.25)\n",
		    client.memoryMiB / bareWithChat.memoryMiB);
	return 0;
}

} // namespace

int main(int argc, char **argv)
{
	if (argc >= 2 && std::strcmp(argv[1], "--client") == 0)
		return RunProgramChild(argc, argv, &InstallIdleClientHook);
	if (argc >= 2 && std::strcmp(argv[1], "--bare") == 0)
		return RunBareDisplayProgram(argc, argv);
	return RunBenchmark(argc, argv);
}
