#pragma once

#include <QObject>
#include <QPointer>
#include <qwindowdefs.h>

#include <string>

class QSize;
class QWidget;
class QWindow;

// How another user's video view is bound in the engine: the engine draws the user's remote
// stream into the view's native window (LiveCoreEngine::SetRemoteUserView) on threads of
// its own, and sends the high stream (0) to a view of at least 298 x 168, the low one (1)
// to a smaller view. Window 0 stops the drawing.
//
// The drawing stops before the native window it goes into is destroyed: with the view,
// and also when Qt replaces the view's native window, after which the new window is bound.
// GUI thread.
class RemoteViewBinding : public QObject
{
	Q_OBJECT

public:
	// Binds the view's native window, which must exist, once; a view made for a user whose
	// video is muted is bound only when it is unmuted (the engine would draw the stream's
	// last picture, which the user has turned off).
	RemoteViewBinding(QWidget *view, std::string rtcUid, bool videoMuted);
	// Stops the drawing (window 0).
	~RemoteViewBinding() override;

	static bool WantsHighStream(int width, int height) { return width >= 298 && height >= 168; }

	// A resize of the view to that size: asks for the other stream type when the size
	// crosses the threshold; nothing when it stays on the same side.
	void FollowSize(const QSize &size);
	// Muted: no drawing. Unmuted: bound again, and the high stream asked for (even when it
	// was the last type asked for) when the view is large enough.
	void SetVideoMuted(bool muted);
	int GetStreamType() const { return streamType; }

protected:
	bool eventFilter(QObject *watched, QEvent *event) override;

private:
	void Bind(WId window);
	void FollowWindow();

	QWidget *view;
	std::string rtcUid;
	QPointer<QWindow> window;
	// The window the engine draws into; 0 while muted or while Qt has none for the view.
	WId boundWindow = 0;
	bool muted = false;
	// Last stream type asked for; 1 until then, without telling the engine.
	int streamType = 1;
};
