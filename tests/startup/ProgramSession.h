#pragma once

// A session with the program itself, as a user plays it at the screen: the real program in
// a child process against the local service, driven through its windows with X clicks and
// keys, found by the program's widget geometry report (KORVO_WIDGET_GEOMETRY). What a
// session checks is what the user sees (the screen's pixels) and what the service received.
// The sessions' tests derive from ProgramSession and run under RunProgramSessions.

#include "LocalService.h"
#include "RoadRun.h"
#include "ScreenUser.h"

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

// Whether two colours are alike, channel by channel.
bool Near(QRgb a, QRgb b, int tolerance = 40);
// The share of the image's pixels near the colour.
double Share(const QImage &image, QRgb colour, int tolerance = 40);

// The program's own folder for a session: the program as built (a hard link: it finds its
// modules and data beside itself) with the local service's CA as its bundle.
class ProgramFolder
{
public:
	ProgramFolder(const LocalService &service);
	QString Path() const { return folder.filePath("korvolive64"); }
	bool ready = false;

private:
	QTemporaryDir folder;
};

class ProgramSession : public ::testing::Test
{
protected:
	// name: the session's name for its files: <build>/<name>.log, the program's output,
	// and <build>/screenshots/<name>-*.png.
	explicit ProgramSession(const QString &name);

	void SetUp() override;
	void TearDown() override;

	// What the screen and the program's report show at the first failed check:
	// <build>/screenshots/<name>-failed.png and .txt.
	void SaveFailure();
	// The program's windows over any that another test maps on the shared display, and the
	// keyboard to them, before the screen is read, clicked or typed on.
	void OnTop();
	// Without a launch URL the sign-in dialog opens.
	void Start(const QStringList &arguments = QStringList());
	bool Ended(int timeoutMs = 20000);

	// Waits for the shown widget and clicks its centre.
	bool Click(const QString &window, const QString &name, const QString &text = QString());
	bool ClickAction(const QString &text);
	// Clicks until a window of the class opens. A click that ends a popup left open (the
	// file dialog's completer) is taken by the popup: the button is clicked again while
	// nothing opened.
	bool ClickToOpen(const QString &window, const QString &name, const QString &opened);
	// Types the text into the field until the field shows it whole.
	bool TypeInto(const QString &window, const QString &name, const QString &text);
	// Types a path into the open file dialog and opens it.
	bool PickFile(const QString &path);
	// A shown widget of the window class whose text starts with prefix.
	bool WaitForText(const QString &window, const QString &name, const QString &prefix,
			 int timeoutMs = 15000);
	// The share of colour in the area, once it reaches least or the time is up: a picture
	// takes a few frames to settle after its widget moved.
	double WaitForShare(const std::function<QRect()> &area, QRgb colour, double least,
			    int timeoutMs = 10000);

	// Clicks a button of the screen share's toolbar, once the pointer on its top row has
	// brought it down from the sliver it slides up to.
	bool ClickOnShareToolbar(const QString &name);
	// The page the room's slice messages show, counted from 0; -1 before any.
	int RoomPage() const;
	// Waits up to timeoutMs for the condition, reading it every 200 ms.
	static bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 10000);

	// A simulated user of the local RTC room ("join", "publish", "leave"...).
	void Guest(const QString &room, const QString &uid, const char *action) const;

	// <build>/screenshots, made when missing.
	static QString ScreenshotsFolder();
	// The shown window of the class as the user sees it, into
	// <build>/screenshots/<name>-<shot>.png.
	void Shoot(const QString &window, const QString &shot);

	const QString name;
	LocalService service;
	ScreenUser screen;
	RoadUser user;
	QTemporaryDir files;
	ProgramFolder program{service};
	QString geometry = files.filePath("widgets.txt");
	ShownWidgets shown{geometry};
	QProcess run;
	QByteArray output;
};

// The main of a session test: GoogleTest with the hook that saves the screen at a test's
// first failed check.
int RunProgramSessions(int argc, char **argv);
