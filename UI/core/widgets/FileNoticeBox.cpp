#include "FileNoticeBox.h"
#include "BasicMsgBox.h"
#include "OBSApp.h"

#include <QPointer>
#include <QTimer>

#include <safefile/FileNotices.h>

#include <cerrno>
#include <cstring>

namespace
{

QPointer<FileNoticeBox> installed;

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
		FileNotice copy = notice;
		QMetaObject::invokeMethod(
		    qApp,
		    [box, copy] {
			    if (box)
				    box->Add(TextOf(copy));
		    },
		    Qt::QueuedConnection);
	});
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

void FileNoticeBox::Add(const QString &text)
{
	if (!pending.contains(text))
		pending << text;
	if (showing)
		return;
	showing = true;
	// After the call that saved has returned to the event loop.
	QTimer::singleShot(0, this, &FileNoticeBox::ShowPending);
}

void FileNoticeBox::ShowPending()
{
	while (!pending.isEmpty()) {
		const QString text = pending.join("\n\n");
		pending.clear();
		BasicMsgBox::ShowInfo(App()->GetMainWindow(), text, Text("Basic.MsgBox.IKnow"));
	}
	showing = false;
}
