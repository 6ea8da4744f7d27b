#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

class QTimer;
class QWidget;
class ShutdownScenario;

// Plays the user in a run of the program's start-up road (the child side of the road
// tests). It watches the windows the program opens and answers each as its action says,
// and reports every step on standard output as a line "road: <what> <detail>".
//
// Actions come from KORVO_ROAD_ACTIONS, "window=action,..." (defaults in brackets):
//   agreement = agree | decline            [agree]
//   update    = later | now | giveup       [later]
//   login     = cancel | pending | signin  [cancel]
//   main      = close | hold | profile | live | dialog | reconnect   [close]
// A message box is always reported and confirmed; the sign-in dialog's message, when it
// opens with one, too. "pending" signs in to 100001 in the dialog and closes it while the
// sign-in is still on its way; "signin" signs in to 100001 there and lets it finish;
// "profile" reports the calls libobs's profiler holds once the main window shows and two
// seconds later, then closes it; live, dialog and reconnect play a ShutdownScenario in
// the main window.
class RoadDriver : public QObject
{
	Q_OBJECT

public:
	explicit RoadDriver(QObject *parent);

	// Installs a driver on the application object as soon as it exists.
	static void InstallOnStart();

public slots:
	// What the program hands to the desktop (a folder, a link) is reported, not opened.
	void Open(const QUrl &url);

private:
	void Poll();
	void Report(const QString &line);
	QString Action(const QString &window, const QString &fallback) const;
	void Answer(QWidget *window);
	void WatchUpdate(QWidget *window);
	void SignInAndLeave(QWidget *login);
	void TypeSignIn(QWidget *login);

	QTimer *poll;
	QHash<QString, QString> actions;
	QSet<QWidget *> answered;
	QPointer<QWidget> update;
	QPointer<ShutdownScenario> scenario;
	int lastProgress = -1;
	int lastPage = -1;
};
