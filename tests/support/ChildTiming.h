#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <string>
#include <vector>

// Benchmarks that time fresh processes.

// Milliseconds from the start of program (run in its own folder) to the first whole line of
// output that contains marker; -1 when none came within timeoutMs, with how the child ended and the end
// of its error output on stderr (kept apart and dropped on a run that succeeds). The child
// is waited for (and killed when it does not end). What it wrote to its standard output up
// to the marker goes to outputSeen when that is given.
double TimeToOutput(const QString &program, const QStringList &arguments,
		    const QProcessEnvironment &environment, const QByteArray &marker,
		    int timeoutMs = 30000, QByteArray *outputSeen = nullptr);

// CPU seconds (user and system) that the command (its program found on the PATH) used up
// to its end, its output dropped; -1 when it could not run or ended with an error.
double ChildCpuSeconds(const std::vector<std::string> &command);

// CPU seconds the command's threads spent on a CPU between fromSeconds and toSeconds after
// its start (its start-up left out), read from the kernel's per-thread run times; the command
// must still run at toSeconds. A server that works for the command (an X server), when
// given, counts over the same time; its share goes to serverSeconds too when that is given,
// and another process's CPU over the same time to otherSeconds when other is given. The
// output is dropped; -1 when the command could not run, ended early or ended with an error.
double ChildCpuSecondsBetween(const std::vector<std::string> &command, double fromSeconds,
			      double toSeconds, pid_t server = -1,
			      double *serverSeconds = nullptr, pid_t other = -1,
			      double *otherSeconds = nullptr);

// CPU seconds the live threads of the process have run so far; 0 when it is not there.
double ProcessRunSeconds(pid_t pid);

// The middle value of the measurements (the mean of the two middle ones for an even count).
double Median(std::vector<double> values);
