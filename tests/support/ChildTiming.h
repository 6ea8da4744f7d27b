#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// Benchmarks that time fresh processes.

// Milliseconds from the start of program (run in its own folder, its errors dropped) to
// the first output that contains marker; -1 when none came within timeoutMs. The child
// is waited for (and killed when it does not end).
double TimeToOutput(const QString &program, const QStringList &arguments,
		    const QProcessEnvironment &environment, const QByteArray &marker,
		    int timeoutMs = 30000);

// CPU seconds (user and system) that the command (its program found on the PATH) used up
// to its end, its output dropped; -1 when it could not run or ended with an error.
double ChildCpuSeconds(const std::vector<std::string> &command);

// The middle value of the measurements (the mean of the two middle ones for an even count).
double Median(std::vector<double> values);
