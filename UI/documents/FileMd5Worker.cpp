#include "FileMd5Worker.h"

#include <QMetaObject>

#include <enginekit/EngineHelpers.h>

FileMd5Worker::FileMd5Worker(QObject *parent) : QObject(parent) {}

FileMd5Worker::~FileMd5Worker()
{
	stop.store(true);
	Join();
}

void FileMd5Worker::Queue(const QString &path, const QString &tag)
{
	waiting.append({path, tag});
	StartNext();
}

void FileMd5Worker::StartNext()
{
	if (thread || waiting.isEmpty())
		return;
	const QPair<QString, QString> next = waiting.takeFirst();
	const QString path = next.first;
	const QString tag = next.second;
	stop.store(false);
	thread = std::make_unique<std::thread>([this, path, tag] {
		// The worker's thread: only the digest, then a queued call that the GUI thread
		// runs unless this object is gone by then.
		const QString md5 = QString::fromStdString(GetFileMd5(path.toStdString(), true, &stop));
		QMetaObject::invokeMethod(
		    this,
		    [this, path, tag, md5] {
			    Join();
			    StartNext();
			    emit Finished(path, tag, md5);
		    },
		    Qt::QueuedConnection);
	});
}

void FileMd5Worker::Join()
{
	if (!thread)
		return;
	if (thread->joinable())
		thread->join();
	thread.reset();
}
