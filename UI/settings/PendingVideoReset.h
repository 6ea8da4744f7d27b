#pragma once

#include <QObject>

#include <functional>

class QTimer;

// The engine refuses to rebuild its canvas while an output takes its frames; a size or frame
// rate chosen meanwhile is stored at once and applied here when the live is over: the main
// window resets its video as soon as no output runs. One at a time, owned by the main window
// (or the application without one). GUI thread.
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

	// Resets the engine's video through the resizer (the main window's video reset, which
	// also fits its views to the new canvas), or the engine's alone while there is none.
	static void ResizeVideo();
	// The window that opens the settings gives its video reset here; it is called no more
	// once context is gone.
	static void SetResizer(QObject *context, std::function<void()> resize);

private:
	explicit PendingVideoReset(QObject *parent);
	void Check();

	QTimer *timer;
};
