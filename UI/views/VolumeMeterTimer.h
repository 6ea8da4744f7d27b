#pragma once

#include <QList>
#include <QTimer>

class VolumeMeter;

// The one repaint timer of all volume meters: every tick asks each registered meter for a
// repaint. The meters share it and the last one to go destroys it.
class VolumeMeterTimer : public QTimer
{
	Q_OBJECT

public:
	static constexpr int kIntervalMs = 34;

	void AddMeter(VolumeMeter *meter);
	void RemoveMeter(VolumeMeter *meter);
	const QList<VolumeMeter *> &Meters() const { return meters; }

protected:
	void timerEvent(QTimerEvent *event) override;

private:
	// Not owned, in registration order.
	QList<VolumeMeter *> meters;
};
