#pragma once

#include <QObject>
#include <QStringList>

struct FileNotice;

// Tells the host of the files the client could not save or had to set aside (SafeWrite.h,
// SetAside.h): notices from any thread are gathered on the GUI thread and shown in one
// message box at a time, over the main window when there is one.
class FileNoticeBox : public QObject
{
	Q_OBJECT

public:
	// Once, when the application object exists; it receives notices until it is gone, or
	// until Uninstall (tests).
	static void Install();
	static void Uninstall();
	// Shows the notices that have come so far at once, in a box that is answered before
	// this returns (the window that closes is still there for it). GUI thread.
	static void ShowWaitingNow();
	// The notice in the host's words.
	static QString TextOf(const FileNotice &notice);

private:
	explicit FileNoticeBox(QObject *parent);
	~FileNoticeBox() override;

	// Takes the notices the other threads handed over.
	void TakeArrived();
	void Add(const QString &text);
	void ShowPending();

	QStringList pending;
	// A box is on screen; the showing of the pending texts is queued.
	bool showing = false;
	bool queued = false;
};
