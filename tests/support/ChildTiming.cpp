#include "ChildTiming.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child's own words on a run that failed: how it ended and the end of its error output.
void ReportFailedChild(const QString &program, const QStringList &arguments, QProcess &child,
		       const QByteArray &marker, int timeoutMs, bool ended)
{
	const QString command = QStringLiteral("%1 %2").arg(QFileInfo(program).fileName(),
							     arguments.join(QLatin1Char(' ')));
	QString how;
	if (!ended)
		how = QStringLiteral("still running after %1 ms and killed").arg(timeoutMs);
	else if (child.exitStatus() == QProcess::CrashExit)
		how = QStringLiteral("crashed");
	else
		how = QStringLiteral("ended with status %1").arg(child.exitCode());
	std::fprintf(stderr, "%s: did not print \"%s\"; the child %s\n", qPrintable(command),
		     marker.trimmed().constData(), qPrintable(how));
	// The end holds the cause; a flood of warnings before it is cut.
	const int kept = 8192;
	QByteArray errors = child.readAllStandardError();
	if (errors.size() > kept)
		errors = "[...]\n" + errors.right(kept);
	if (errors.trimmed().isEmpty())
		std::fprintf(stderr, "  (it wrote nothing to its error output)\n");
	else
		std::fprintf(stderr, "  its error output:\n%s%s", errors.constData(),
			     errors.endsWith('\n') ? "" : "\n");
}

} // namespace

double TimeToOutput(const QString &program, const QStringList &arguments,
		    const QProcessEnvironment &environment, const QByteArray &marker, int timeoutMs,
		    QByteArray *outputSeen)
{
	QProcess child;
	child.setProcessEnvironment(environment);
	child.setWorkingDirectory(QFileInfo(program).path());
	// Its error output is kept apart (warnings of no session bus under Xvfb and the like
	// would bury the result) and shown only when the run fails.
	child.setProcessChannelMode(QProcess::SeparateChannels);
	QElapsedTimer clock;
	clock.start();
	child.start(program, arguments);
	double elapsed = -1;
	QByteArray output;
	while (child.waitForReadyRead(timeoutMs)) {
		output += child.readAll();
		// The line that holds the marker, whole.
		const int at = output.indexOf(marker);
		if (at >= 0 && output.indexOf('\n', at) >= 0) {
			elapsed = clock.nsecsElapsed() / 1e6;
			break;
		}
	}
	// waitForFinished is false for a child that has ended already.
	const bool ended =
	    child.state() == QProcess::NotRunning || child.waitForFinished(timeoutMs);
	if (!ended) {
		child.kill();
		child.waitForFinished(5000);
	}
	if (elapsed < 0)
		ReportFailedChild(program, arguments, child, marker, timeoutMs, ended);
	if (outputSeen)
		*outputSeen = output;
	return elapsed;
}

namespace {

// The command started with its output dropped; -1 when it could not start.
pid_t SpawnQuiet(const std::vector<std::string> &command)
{
	if (command.empty())
		return -1;
	std::vector<char *> argv;
	for (const std::string &argument : command)
		argv.push_back(const_cast<char *>(argument.c_str()));
	argv.push_back(nullptr);
	// Started with posix_spawn, which shares this process's memory until the exec, rather
	// than fork, which marks every page of this process copy-on-write: the threads being
	// measured here would pay a page fault for the first write to each page afterwards.
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
	pid_t pid = -1;
	const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	return failed == 0 ? pid : -1;
}

// Nanoseconds the process's live threads have run (the first field of each schedstat).
long long RunNanoseconds(pid_t pid)
{
	const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
	long long total = 0;
	for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
		QFile stat(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
		if (stat.open(QIODevice::ReadOnly))
			total += stat.readAll().split(' ').value(0).toLongLong();
	}
	return total;
}

bool EndedWell(pid_t pid)
{
	int status = 0;
	return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

double ProcessRunSeconds(pid_t pid)
{
	return pid > 0 ? double(RunNanoseconds(pid)) / 1e9 : 0;
}

double ChildCpuSecondsBetween(const std::vector<std::string> &command, double fromSeconds,
			      double toSeconds, pid_t server, double *serverSeconds, pid_t other,
			      double *otherSeconds)
{
	using Clock = std::chrono::steady_clock;
	const pid_t pid = SpawnQuiet(command);
	if (pid < 0)
		return -1;
	const Clock::time_point start = Clock::now();
	auto at = [&](double seconds) {
		return start + std::chrono::duration_cast<Clock::duration>(
				       std::chrono::duration<double>(seconds));
	};
	std::this_thread::sleep_until(at(fromSeconds));
	const long long before = RunNanoseconds(pid);
	const long long serverBefore = server > 0 ? RunNanoseconds(server) : 0;
	const long long otherBefore = other > 0 ? RunNanoseconds(other) : 0;
	std::this_thread::sleep_until(at(toSeconds));
	const long long after = RunNanoseconds(pid);
	const long long serverAfter = server > 0 ? RunNanoseconds(server) : 0;
	const long long otherAfter = other > 0 ? RunNanoseconds(other) : 0;
	int status = 0;
	// Still running then: not yet waited for, so its threads were still there to read.
	const bool running = waitpid(pid, &status, WNOHANG) == 0;
	if (!running)
		return -1;
	if (!EndedWell(pid) || before <= 0 || after < before)
		return -1;
	if (serverSeconds)
		*serverSeconds = double(serverAfter - serverBefore) / 1e9;
	if (otherSeconds)
		*otherSeconds = double(otherAfter - otherBefore) / 1e9;
	return double(after - before + serverAfter - serverBefore) / 1e9;
}

double ChildCpuSeconds(const std::vector<std::string> &command)
{
	const pid_t pid = SpawnQuiet(command);
	if (pid < 0)
		return -1;
	int status = 0;
	rusage usage = {};
	if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
	    WEXITSTATUS(status) != 0)
		return -1;
	return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
	       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	size_t n = values.size();
	if (n == 0)
		return 0;
	return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
