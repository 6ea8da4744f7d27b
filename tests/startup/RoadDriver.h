#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

class QTimer;
class QWidget;

// Plays the user in a run of the program's start-up road (the child side of the road
// tests). It watches the windows the program opens and answers each as its action says,
// and reports every step on standard output as a line "road: <what> <detail>".
//
// Actions come from KORVO_ROAD_ACTIONS, "window=action,..." (defaults in brackets):
//   agreement = agree | decline            [agree]
//   update    = later | now | giveup       [later]
//   login     = cancel                     [cancel]
//   main      = close | hold               [close]
// A message box is always reported and confirmed.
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

	QTimer *poll;
	QHash<QString, QString> actions;
	QSet<QWidget *> answered;
	QPointer<QWidget> update;
	int lastProgress = -1;
	int lastPage = -1;
};
