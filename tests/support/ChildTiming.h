#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <vector>

// Benchmarks that time fresh processes.

// Milliseconds from the start of program (run in its own folder, its errors dropped) to
// the first output that contains marker; -1 when none came within timeoutMs. The child
// is waited for (and killed when it does not end).
double TimeToOutput(const QString &program, const QStringList &arguments,
		    const QProcessEnvironment &environment, const QByteArray &marker,
		    int timeoutMs = 30000);

double Median(std::vector<double> values);
