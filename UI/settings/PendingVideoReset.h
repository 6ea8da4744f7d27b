#pragma once

#include <QObject>

class QTimer;

// The engine refuses to rebuild its canvas while an output takes its frames; a size or frame
// rate chosen meanwhile is stored at once and applied here when the live is over: the main
// window resets its video ("OnResizeVideo") as soon as no output runs. One at a time, owned
// by the main window (or the application without one). GUI thread.
class PendingVideoReset : public QObject
{
	Q_OBJECT

public:
	// True while the engine would refuse a video reset (an output runs, or an encoder
	// takes the canvas's frames).
	static bool VideoBusy();
	// Applies the profile's video settings once no output runs (at once when none does).
	static void Arm();
	// The armed reset, or null.
	static PendingVideoReset *Armed();

	// Resets the engine's video through the application's main window, or the engine alone
	// when there is none.
	static void ResizeVideo();

private:
	explicit PendingVideoReset(QObject *parent);
	void Check();

	QTimer *timer;
};
