#include "EventLoopWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>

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

namespace
{

// Posted behind everything already posted: the event loop hands it over last.
class PostedMarker : public QObject
{
public:
	bool handled = false;

protected:
	bool event(QEvent *event) override
	{
		if (event->type() != QEvent::User)
			return QObject::event(event);
		handled = true;
		return true;
	}
};

} // namespace

bool HandlePostedEvents(int hops, int timeoutMs)
{
	QElapsedTimer clock;
	clock.start();
	for (int hop = 0; hop < hops; ++hop) {
		PostedMarker marker;
		QCoreApplication::postEvent(&marker, new QEvent(QEvent::User), Qt::LowEventPriority);
		if (!WaitInEventLoop([&] { return marker.handled; },
				     std::max<int>(1, timeoutMs - int(clock.elapsed()))))
			return false;
	}
	return true;
}

double LongestStallWhile(const std::function<bool()> &step, int intervalMs)
{
	QElapsedTimer clock;
	clock.start();
	qint64 last = clock.elapsed();
	qint64 longest = 0;
	QEventLoop loop;
	QTimer tick;
	QObject::connect(&tick, &QTimer::timeout, [&] {
		const qint64 now = clock.elapsed();
		longest = std::max(longest, now - last);
		last = now;
	});
	QTimer stepper;
	QObject::connect(&stepper, &QTimer::timeout, [&] {
		if (!step())
			loop.quit();
	});
	tick.start(0);
	stepper.start(intervalMs);
	loop.exec();
	return double(longest);
}
