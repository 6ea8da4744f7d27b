#include "ChildTiming.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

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

double Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	size_t n = values.size();
	if (n == 0)
		return 0;
	return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
