/*
 * Runs the local service's scripts around the object's lifetime and points child processes at its
 * folder through environment variables.
 */
#include "BenchProgramEnvironment.h"

#include <QProcess>

#include <cstdio>

BenchProgramEnvironment::BenchProgramEnvironment()
    : tools(QString(KORVO_SOURCE_DIR) + "/tools/local-service")
{
	// Waits for the script; one that cannot run or crashes gives a negative code, so it counts as
	// not started.
	started = QProcess::execute(tools + "/start.sh", {state.path()}) == 0;
	if (!started)
		std::fprintf(stderr, "the local service did not start\n");
	user.WriteGlobalIni("[General]\nLanguage=en-US\nVersion=4.3.1\n");
}

BenchProgramEnvironment::~BenchProgramEnvironment()
{
	// Runs before the members go, so the state folder still exists for the script.
	if (started)
		QProcess::execute(tools + "/stop.sh", {state.path()});
}

QProcessEnvironment BenchProgramEnvironment::Environment() const
{
	QProcessEnvironment environment = user.Environment();
	environment.insert("KORVO_LOCAL_SERVICE_DIR", state.path());
	environment.insert("KORVOLIVE_ENDPOINTS", state.filePath("endpoints.ini"));
	environment.insert("QT_QPA_PLATFORM", "xcb");
	return environment;
}
