#include "BasicMsgBox.h"
#include "EventLoopWait.h"
#include "FileNoticeBox.h"

#include <safefile/FileNotices.h>
#include <safefile/SafeWrite.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace
{

// The message of the next modal box, answered; "" when none came in time. The box runs a
// loop of its own, so a timer answers it from inside that loop.
QString TakeBox()
{
	QString text;
	bool answered = false;
	QTimer poll;
	QObject::connect(&poll, &QTimer::timeout, [&] {
		auto *box = qobject_cast<BasicMsgBox *>(QApplication::activeModalWidget());
		if (!box || answered)
			return;
		answered = true;
		text = box->findChild<QLabel *>("label")->text();
		box->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
	});
	poll.start(10);
	ProcessEventsUntil([&] { return answered; });
	return text;
}

TEST(FileNoticeBox, TextsNameTheFileAndWhatHappened)
{
	FileNotice full;
	full.file = "/home/teacher/.config/korvolive-studio/global.ini";
	full.code = ENOSPC;
	EXPECT_EQ(FileNoticeBox::TextOf(full),
		  "Could not save /home/teacher/.config/korvolive-studio/global.ini: disk full. "
		  "The copy saved before is kept.");
	FileNotice denied = full;
	denied.code = EACCES;
	EXPECT_EQ(FileNoticeBox::TextOf(denied),
		  "Could not save /home/teacher/.config/korvolive-studio/global.ini: "
		  "Permission denied. The copy saved before is kept.");
	FileNotice aside;
	aside.kind = FileNotice::Kind::SetAside;
	aside.file = "/s/room.json";
	aside.aside = "/s/room.json.bad.2";
	EXPECT_EQ(FileNoticeBox::TextOf(aside),
		  "/s/room.json could not be read. It was kept as /s/room.json.bad.2.");
}

// Notices from a saving thread reach the host in one box on the GUI thread; a save that
// keeps failing is not told again.
TEST(FileNoticeBox, NoticesFromAnyThreadShowInOneBox)
{
	FileNoticeBox::Install();
	QTemporaryDir folder;
	QDir(folder.path()).mkpath("blocked.json");
	const std::string blocked = folder.filePath("blocked.json").toStdString();
	std::thread saver([&] {
		WriteFileSafely(blocked, "{}");
		FileNotice aside;
		aside.kind = FileNotice::Kind::SetAside;
		aside.file = "list.json";
		aside.aside = "list.json.bad";
		NoteSetAside(aside);
	});
	saver.join();
	const QString text = TakeBox();
	EXPECT_TRUE(text.startsWith(QString::fromStdString("Could not save " + blocked + ": ")))
	    << text.toStdString();
	EXPECT_TRUE(text.endsWith("list.json could not be read. It was kept as list.json.bad."))
	    << text.toStdString();

	WriteFileSafely(blocked, "{}");
	EXPECT_FALSE(ProcessEventsUntil(
	    [] { return QApplication::activeModalWidget() != nullptr; }, 300));
}

} // namespace
