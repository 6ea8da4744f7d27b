#include "EventLoopWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

bool ProcessEventsUntil(const std::function<bool()> &condition, int timeoutMs)
{
	QElapsedTimer clock;
	clock.start();
	while (!condition()) {
		if (clock.elapsed() > timeoutMs)
			return condition();
		QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
		QThread::msleep(2);
	}
	return true;
}

bool SpinEventsUntil(const std::function<bool()> &condition, int timeoutMs)
{
	QElapsedTimer clock;
	clock.start();
	while (!condition() && clock.elapsed() < timeoutMs)
		QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
	return condition();
}
