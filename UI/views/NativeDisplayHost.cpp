#include "NativeDisplayHost.h"
#include "WidgetHelpers.h"

#include <QEvent>
#include <QPlatformSurfaceEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QX11Info>

#include <obs.h>

NativeDisplayHost::NativeDisplayHost(QWidget *widget_)
    : widget(widget_), resizeSettle(new QTimer(this))
{
	resizeSettle->setSingleShot(true);
	resizeSettle->setInterval(kResizeSettleMs);
	connect(resizeSettle, &QTimer::timeout, this, [this] {
		if (!display)
			return;
		ApplyPixelSize();
		obs_display_set_enabled(display, true);
	});
	widget->setAttribute(Qt::WA_PaintOnScreen);
	widget->setAttribute(Qt::WA_StaticContents);
	widget->setAttribute(Qt::WA_NoSystemBackground);
	widget->setAttribute(Qt::WA_OpaquePaintEvent);
	widget->setAttribute(Qt::WA_DontCreateNativeAncestors);
	widget->setAttribute(Qt::WA_NativeWindow);
	// The native window exists from here on, so its signals can be followed.
	widget->winId();
	widget->installEventFilter(this);
	FollowWindow();
}

NativeDisplayHost::~NativeDisplayHost()
{
	DestroyDisplay();
}

void NativeDisplayHost::CreateDisplay()
{
	if (display || !window || !window->isExposed())
		return;

	Display *xDisplay = QX11Info::isPlatformX11() ? QX11Info::display() : nullptr;
	if (!xDisplay || !obs_initialized()) {
		blog(LOG_DEBUG, "[display]: no X11 display or libobs not running: no display");
	} else {
		const QSize size = GetWidgetPixelSize(widget);
		gs_init_data info = {};
		info.window.id = uint32_t(widget->winId());
		info.window.display = xDisplay;
		info.cx = uint32_t(size.width());
		info.cy = uint32_t(size.height());
		info.num_backbuffers = 0;
		info.format = GS_RGBA;
		info.zsformat = GS_ZS_NONE;
		info.adapter = 0;
		// libobs makes a window of its own inside ours, at the size ours had on the X
		// server, and sizes it only when the display's size changes. A view that just
		// moved may not have its size there yet: the display starts one pixel off, so
		// its first frame sizes libobs's window to the view.
		info.cx += 1;
		display = obs_display_create(&info, 0);
		if (display)
			obs_display_resize(display, uint32_t(size.width()), uint32_t(size.height()));
		displayWindow = widget->winId();
	}
	emit DisplayCreated();
}

void NativeDisplayHost::ResizeDisplay()
{
	if (!widget->isVisible() || !display)
		return;
	// The first step of a resize is taken at once; the steps that follow within the
	// settle time pause the display until the size holds.
	if (!resizeSettle->isActive())
		ApplyPixelSize();
	else
		obs_display_set_enabled(display, false);
	resizeSettle->start();
}

void NativeDisplayHost::ApplyPixelSize()
{
	if (!display)
		return;
	const QSize size = GetWidgetPixelSize(widget);
	obs_display_resize(display, uint32_t(size.width()), uint32_t(size.height()));
}

void NativeDisplayHost::DestroyDisplay()
{
	resizeSettle->stop();
	display = nullptr;
}

void NativeDisplayHost::FollowWindow()
{
	QWindow *current = widget->windowHandle();
	if (current == window)
		return;
	if (window) {
		window->removeEventFilter(this);
		disconnect(window, nullptr, this, nullptr);
	}
	window = current;
	if (!window)
		return;
	window->installEventFilter(this);
	connect(window, &QWindow::visibleChanged, this, &NativeDisplayHost::OnVisibleChanged);
	connect(window, &QWindow::screenChanged, this, &NativeDisplayHost::OnScreenChanged);
}

void NativeDisplayHost::OnVisibleChanged(bool visible)
{
	if (!visible)
		return;
	// A display that exists takes the size the widget got while it was hidden.
	if (display)
		ApplyPixelSize();
	else
		CreateDisplay();
}

void NativeDisplayHost::OnScreenChanged(QScreen *)
{
	// The new screen may have another pixel ratio.
	CreateDisplay();
	ApplyPixelSize();
}

bool NativeDisplayHost::eventFilter(QObject *watched, QEvent *event)
{
	const QEvent::Type type = event->type();
	if (watched == widget && type == QEvent::ParentAboutToChange) {
		topWindowBeforeMove = widget->window();
	} else if (watched == widget && type == QEvent::ParentChange) {
		// Moved into another window, the widget gets a new native window there: the
		// display goes now, and the next exposure creates one. Within its window the
		// native window stays (Qt only moves it), and so does the display: destroying
		// it waits for a frame of the graphics thread. A native window that Qt destroys
		// all the same takes the display with it first (the surface event below).
		if (widget->window() != topWindowBeforeMove)
			DestroyDisplay();
		topWindowBeforeMove = nullptr;
	} else if (watched == widget && type == QEvent::WinIdChange) {
		if (display && widget->internalWinId() != displayWindow)
			DestroyDisplay();
		FollowWindow();
	} else if (watched == window && type == QEvent::PlatformSurface) {
		auto *surface = static_cast<QPlatformSurfaceEvent *>(event);
		if (surface->surfaceEventType() == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
			DestroyDisplay();
	}
	return QObject::eventFilter(watched, event);
}
