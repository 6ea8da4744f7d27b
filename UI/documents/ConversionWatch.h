#pragma once

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QString>

class QTimer;

// The conversions the document manager waits for, by file id: one that has not ended in
// time is reported once, so its row can offer Retry. GUI thread.
class ConversionWatch : public QObject
{
	Q_OBJECT

public:
	explicit ConversionWatch(QObject *parent);

	// Starts the clock of a conversion the first time it is waited for; waiting false
	// forgets it.
	void Watch(const QString &fileId, bool waiting);
	void Clear();

	// 15 minutes unless changed.
	static void SetTimeoutMs(int ms);

signals:
	void TimedOut(const QString &fileId);

private:
	void Check();

	QMap<QString, qint64> since;
	QElapsedTimer clock;
	QTimer *timer = nullptr;
};
