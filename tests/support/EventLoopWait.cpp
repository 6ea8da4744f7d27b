#include "EventLoopWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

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

bool WaitInEventLoop(const std::function<bool()> &condition, int timeoutMs)
{
	// processEvents with a time limit ignores WaitForMoreEvents and spins; without one it
	// sleeps until an event comes, and the deadline's own timer event ends the wait.
	QTimer deadline;
	deadline.setSingleShot(true);
	deadline.start(timeoutMs);
	while (!condition() && deadline.isActive())
		QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
	return condition();
}
