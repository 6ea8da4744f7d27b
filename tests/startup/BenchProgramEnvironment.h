#pragma once

#include "RoadRun.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>

// For benchmarks that run the program in child processes: the local service, started
// here and stopped at the end, and one user of the program whose global.ini skips the
// first start of this version, as on every start but the first.
class BenchProgramEnvironment
{
public:
	BenchProgramEnvironment();
	~BenchProgramEnvironment();
	BenchProgramEnvironment(const BenchProgramEnvironment &) = delete;
	BenchProgramEnvironment &operator=(const BenchProgramEnvironment &) = delete;

	// False (and a line on stderr) when the local service did not start.
	bool Started() const { return started; }
	// The user's folders, the service's endpoints and the xcb platform.
	QProcessEnvironment Environment() const;

private:
	QString tools;
	QTemporaryDir state;
	RoadUser user;
	bool started = false;
};
