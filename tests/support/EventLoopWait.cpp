/*
 * Runs the calling thread's event loop for a bounded time, in three ways: polling a condition,
 * sleeping until events change it, or pushing marker events through the queue. A fourth routine
 * measures how long single turns of the loop take while a step function keeps causing work. The
 * marker wait is built on the sleeping wait, and the stall figure is the wall-clock half of the
 * hold-up measurement.
 */
#include "EventLoopWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <ctime>

bool ProcessEventsUntil(const std::function<bool()> &condition, int timeoutMs)
{
	QElapsedTimer clock;
	clock.start();
	while (!condition()) {
		// A last look, so a condition that came true just as the time ran out still counts.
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
	// Single shot, so isActive turns false once it has fired, which ends the loop below.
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
		// If the wait below gives up, the marker's destructor takes its event out of the queue, so
		// nothing is delivered to a dead object.
		QCoreApplication::postEvent(&marker, new QEvent(QEvent::User), Qt::LowEventPriority);
		// All hops share one time limit: with 10000 ms and 9990 gone, this hop gets 10 ms, and
		// with more than 10000 gone it still gets 1.
		if (!WaitInEventLoop([&] { return marker.handled; },
				     std::max<int>(1, timeoutMs - int(clock.elapsed()))))
			return false;
	}
	return true;
}

namespace
{

double ThreadWorkMs()
{
	timespec now{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

} // namespace

HoldUp LongestHoldUpWhile(const std::function<bool()> &step, int intervalMs)
{
	QElapsedTimer clock;
	clock.start();
	qint64 last = clock.elapsed();
	double lastWork = ThreadWorkMs();
	HoldUp longest;
	QEventLoop loop;
	QTimer tick;
	QObject::connect(&tick, &QTimer::timeout, [&] {
		const qint64 now = clock.elapsed();
		const double work = ThreadWorkMs();
		// The two maxima are kept apart and may come from different turns: turns of 50 ms with 5
		// of work and 20 ms with 18 of work give 50 and 18.
		longest.wallMs = std::max(longest.wallMs, double(now - last));
		longest.workMs = std::max(longest.workMs, work - lastWork);
		last = now;
		lastWork = work;
	});
	QTimer stepper;
	QObject::connect(&stepper, &QTimer::timeout, [&] {
		if (!step())
			loop.quit();
	});
	// A zero interval fires once per turn of the loop, so the time between two ticks is the length
	// of a turn.
	tick.start(0);
	stepper.start(intervalMs);
	loop.exec();
	return longest;
}

std::string HoldUp::Text() const
{
	return "held up " + std::to_string(int(wallMs)) + " ms on the clock, " +
	       std::to_string(int(workMs)) + " ms of the thread's own work in one turn";
}

double LongestStallWhile(const std::function<bool()> &step, int intervalMs)
{
	return LongestHoldUpWhile(step, intervalMs).wallMs;
}
