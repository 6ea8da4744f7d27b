#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

// Reads the MD5 of files (the engine library's GetFileMd5, upper case) on a thread of its
// own, one file after the other in the order they were queued, so a large file never
// holds up the window. Results come back on the GUI thread. Destroying the worker stops a
// read in progress and waits for the thread, which then ends within one block of the file.
class FileMd5Worker : public QObject
{
	Q_OBJECT

public:
	explicit FileMd5Worker(QObject *parent = nullptr);
	~FileMd5Worker() override;

	// GUI thread. tag goes back with the result.
	void Queue(const QString &path, const QString &tag);
	// A file is being read or waits for it.
	bool IsBusy() const { return thread != nullptr || !waiting.isEmpty(); }

signals:
	// md5 is empty when the file could not be read. IsBusy tells whether more follow.
	void Finished(const QString &path, const QString &tag, const QString &md5);

private:
	void StartNext();
	void Join();

	QList<QPair<QString, QString>> waiting;
	std::unique_ptr<std::thread> thread;
	std::atomic<bool> stop{false};
};
