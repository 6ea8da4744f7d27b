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
	// Once, when the application object exists; it receives notices until it is gone.
	static void Install();
	// The notice in the host's words.
	static QString TextOf(const FileNotice &notice);

private:
	explicit FileNoticeBox(QObject *parent);
	~FileNoticeBox() override;

	void Add(const QString &text);
	void ShowPending();

	QStringList pending;
	bool showing = false;
};
