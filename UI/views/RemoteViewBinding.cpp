/*
 * Keeps the engine's drawing target in step with a widget whose native window can be replaced. One
 * event filter watches the widget for a new window id and the QWindow for the loss of its surface;
 * boundWindow records what the engine was last given.
 */
#include "RemoteViewBinding.h"

#include <QEvent>
#include <QPlatformSurfaceEvent>
#include <QSize>
#include <QWidget>
#include <QWindow>

#include <enginekit/LiveCoreEngine.h>

RemoteViewBinding::RemoteViewBinding(QWidget *view_, std::string rtcUid_, bool videoMuted)
    : view(view_), rtcUid(std::move(rtcUid_)), muted(videoMuted)
{
	const WId id = view->winId();
	if (!muted)
		Bind(id);
	view->installEventFilter(this);
	FollowWindow();
}

RemoteViewBinding::~RemoteViewBinding()
{
	LiveCoreEngine::GetEngine()->SetRemoteUserView(0, rtcUid);
	boundWindow = 0;
}

void RemoteViewBinding::Bind(WId id)
{
	boundWindow = id;
	LiveCoreEngine::GetEngine()->SetRemoteUserView(int64_t(id), rtcUid);
}

void RemoteViewBinding::FollowSize(const QSize &size)
{
	// Both sides must reach the threshold: 298 x 168 gives 0, 298 x 167 gives 1.
	const int wanted = WantsHighStream(size.width(), size.height()) ? 0 : 1;
	if (wanted == streamType)
		return;
	streamType = wanted;
	LiveCoreEngine::GetEngine()->SetRemoteStreamType(wanted, rtcUid);
}

void RemoteViewBinding::SetVideoMuted(bool mute)
{
	muted = mute;
	if (muted) {
		boundWindow = 0;
		LiveCoreEngine::GetEngine()->SetRemoteUserView(0, rtcUid);
		return;
	}
	Bind(view->winId());
	if (WantsHighStream(view->width(), view->height())) {
		streamType = 0;
		LiveCoreEngine::GetEngine()->SetRemoteStreamType(0, rtcUid);
	}
}

void RemoteViewBinding::FollowWindow()
{
	QWindow *current = view->windowHandle();
	if (current == window)
		return;
	// The QPointer is null if the old window is already deleted, so the filter is removed only
	// from a living one.
	if (window)
		window->removeEventFilter(this);
	window = current;
	if (window)
		window->installEventFilter(this);
}

bool RemoteViewBinding::eventFilter(QObject *watched, QEvent *event)
{
	if (watched == window && event->type() == QEvent::PlatformSurface &&
	    static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() ==
		QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
		// The engine must stop drawing before the window goes.
		if (boundWindow) {
			// Cleared so that the WinIdChange that follows binds the new window.
			boundWindow = 0;
			LiveCoreEngine::GetEngine()->SetRemoteUserView(0, rtcUid);
		}
	} else if (watched == view && event->type() == QEvent::WinIdChange) {
		FollowWindow();
		// internalWinId() returns 0 when there is no native window, where winId() would create
		// one.
		const WId current = view->internalWinId();
		if (!muted && current && current != boundWindow)
			Bind(current);
	}
	return QObject::eventFilter(watched, event);
}
