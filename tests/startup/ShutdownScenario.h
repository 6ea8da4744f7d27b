#pragma once

#include <QObject>
#include <QPointer>

class BasicLiveHelper;
class QTimer;
class QWidget;

// Plays the user in a main window of the program until it closes, in one of the ways a
// shutdown can meet the window's work (the road driver's action "main=<kind>"):
//   live       opens every dialog of the window (output mode: Record; camera: the first;
//              window picker, picture file, play-list: left), goes live, then closes while
//              live and confirms;
//   dialog     opens the play-list and closes the window while it is open;
//   reconnect  waits until the room's link is lost and being made again (the test drops
//              it), then closes;
//   captions   waits until the microphone's speech filter has loaded its model and
//              hears the microphone's sound, then closes.
//   edit       adds a text, then edits it as a host does in the preview and the source
//              list (moves it to 123,45, crops 7 pixels off its left, hides it, puts a
//              second text under it) and reports "scenario edited"; then waits (the test
//              kills the program).
// Each step is reported as "road: scenario <what>". GUI thread.
class ShutdownScenario : public QObject
{
	Q_OBJECT

public:
	ShutdownScenario(BasicLiveHelper *window, const QString &kind, QObject *parent);

	// A window that came up while the scenario runs: true when the scenario answered it.
	bool Answer(QWidget *shown);

private:
	void Poll();
	void Step();
	void Report(const QString &line) const;
	bool IsLive() const;
	void EditStep();
	bool SawReconnecting() const;
	bool SpeechFilterReady() const;

	QPointer<BasicLiveHelper> window;
	QString kind;
	QTimer *poll;
	int step = 0;
	bool busy = false;
};
