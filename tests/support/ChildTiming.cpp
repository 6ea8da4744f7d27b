#include "ChildTiming.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

double TimeToOutput(const QString &program, const QStringList &arguments,
		    const QProcessEnvironment &environment, const QByteArray &marker, int timeoutMs)
{
	QProcess child;
	child.setProcessEnvironment(environment);
	child.setWorkingDirectory(QFileInfo(program).path());
	// Their warnings (no session bus under Xvfb and the like) would bury the result.
	child.setStandardErrorFile(QProcess::nullDevice());
	QElapsedTimer clock;
	clock.start();
	child.start(program, arguments);
	double elapsed = -1;
	QByteArray output;
	while (child.waitForReadyRead(timeoutMs)) {
		output += child.readAll();
		if (output.contains(marker)) {
			elapsed = clock.nsecsElapsed() / 1e6;
			break;
		}
	}
	if (!child.waitForFinished(timeoutMs))
		child.kill();
	return elapsed;
}

double ChildCpuSeconds(const std::vector<std::string> &command)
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
	if (failed != 0)
		return -1;
	int status = 0;
	rusage usage = {};
	if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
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
