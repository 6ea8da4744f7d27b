/*
 * Turns each tick into an update() per registered meter; the override replaces QTimer's own
 * handler, so timeout() is not emitted.
 */
#include "VolumeMeterTimer.h"
#include "VolumeMeter.h"

void VolumeMeterTimer::AddMeter(VolumeMeter *meter)
{
	meters.append(meter);
}

void VolumeMeterTimer::RemoveMeter(VolumeMeter *meter)
{
	meters.removeOne(meter);
}

void VolumeMeterTimer::timerEvent(QTimerEvent *)
{
	for (VolumeMeter *meter : qAsConst(meters))
		meter->update();
}
