/*
 * Notes when each file id was first waited for and reports those past the limit from a timer that
 * checks once a second and runs only while an id is waiting.
 */
#include "ConversionWatch.h"

#include <QStringList>
#include <QTimer>

namespace
{

const int kCheckMs = 1000;
// Shared by all instances.
int timeoutMs = 15 * 60 * 1000;

} // namespace

ConversionWatch::ConversionWatch(QObject *parent) : QObject(parent)
{
	timer = new QTimer(this);
	timer->setInterval(kCheckMs);
	connect(timer, &QTimer::timeout, this, &ConversionWatch::Check);
	clock.start();
}

void ConversionWatch::SetTimeoutMs(int ms)
{
	timeoutMs = ms;
}

void ConversionWatch::Watch(const QString &fileId, bool waiting)
{
	if (!waiting)
		since.remove(fileId);
	else if (!since.contains(fileId))
		since.insert(fileId, clock.elapsed());
	if (since.isEmpty())
		timer->stop();
	else if (!timer->isActive())
		timer->start();
}

void ConversionWatch::Clear()
{
	since.clear();
	timer->stop();
}

void ConversionWatch::Check()
{
	const qint64 now = clock.elapsed();
	QStringList expired;
	for (auto it = since.begin(); it != since.end();) {
		if (now - it.value() < timeoutMs) {
			++it;
			continue;
		}
		expired << it.key();
		it = since.erase(it);
	}
	if (since.isEmpty())
		timer->stop();
	// Emitted after the walk: a slot may call Watch or Clear, which change the map.
	for (const QString &fileId : expired)
		emit TimedOut(fileId);
}
