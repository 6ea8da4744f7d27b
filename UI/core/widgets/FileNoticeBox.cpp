/*
 * Carries file notices from the thread that raises them to a message box on the GUI thread. The
 * installed handler puts them in a mutex-guarded list and queues TakeArrived, which turns them
 * into text for Add; ShowPending then joins the waiting texts into one box. Flags keep a step from
 * being queued again while it is still due.
 */
#include "FileNoticeBox.h"
#include "BasicMsgBox.h"
#include "OBSApp.h"

#include <QPointer>
#include <QTimer>

#include <safefile/FileNotices.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{

QPointer<FileNoticeBox> installed;

// Notices from the saving and reading threads, until the GUI thread takes them.
std::mutex arrivingMutex;
std::vector<FileNotice> arriving;
bool takeQueued = false;

QString Text(const char *key)
{
	return QString::fromUtf8(App()->LookupText(key));
}

} // namespace

FileNoticeBox::FileNoticeBox(QObject *parent) : QObject(parent) {}

FileNoticeBox::~FileNoticeBox()
{
	SetFileNoticeHandler({});
}

void FileNoticeBox::Install()
{
	if (installed || !qApp)
		return;
	installed = new FileNoticeBox(qApp);
	QPointer<FileNoticeBox> box = installed;
	// The saving or reading thread.
	SetFileNoticeHandler([box](const FileNotice &notice) {
		{
			std::lock_guard<std::mutex> lock(arrivingMutex);
			arriving.push_back(notice);
			// One queued call takes the whole list: three notices arriving before it runs cause a
			// single TakeArrived.
			if (takeQueued)
				return;
			takeQueued = true;
		}
		QMetaObject::invokeMethod(
		    qApp,
		    [box] {
			    // The box may have been deleted while this call waited in the event queue.
			    if (box)
				    box->TakeArrived();
		    },
		    Qt::QueuedConnection);
	});
}

void FileNoticeBox::Uninstall()
{
	delete installed.data();
	std::lock_guard<std::mutex> lock(arrivingMutex);
	arriving.clear();
	takeQueued = false;
}

void FileNoticeBox::ShowWaitingNow()
{
	if (!installed)
		return;
	installed->TakeArrived();
	// A box on screen shows what came meanwhile once it is answered.
	if (!installed->showing)
		installed->ShowPending();
}

QString FileNoticeBox::TextOf(const FileNotice &notice)
{
	const QString file = QString::fromStdString(notice.file);
	if (notice.kind == FileNotice::Kind::SetAside)
		return Text("Basic.MsgBox.FileSetAside")
		    .arg(file, QString::fromStdString(notice.aside));
	const bool full = notice.code == ENOSPC || notice.code == EDQUOT || notice.code == EFBIG;
	const QString reason = full ? Text("Basic.MsgBox.DiskFull")
				    : QString::fromLocal8Bit(std::strerror(notice.code));
	return Text("Basic.MsgBox.SaveFailed").arg(file, reason);
}

void FileNoticeBox::TakeArrived()
{
	std::vector<FileNotice> taken;
	{
		std::lock_guard<std::mutex> lock(arrivingMutex);
		// Swapping keeps the lock short; the texts are made after it is released.
		taken.swap(arriving);
		takeQueued = false;
	}
	for (const FileNotice &notice : taken)
		Add(TextOf(notice));
}

void FileNoticeBox::Add(const QString &text)
{
	// A text already waiting is not repeated, but one already shown can come again.
	if (!pending.contains(text))
		pending << text;
	if (showing || queued)
		return;
	queued = true;
	// After the call that saved has returned to the event loop.
	QTimer::singleShot(0, this, [this] {
		queued = false;
		if (!showing)
			ShowPending();
	});
}

void FileNoticeBox::ShowPending()
{
	showing = true;
	while (!pending.isEmpty()) {
		const QString text = pending.join("\n\n");
		// Cleared before the box opens, so texts added while it is on screen stay for the next
		// round.
		pending.clear();
		BasicMsgBox::ShowInfo(App()->GetMainWindow(), text, Text("Basic.MsgBox.IKnow"));
	}
	showing = false;
}
