#pragma once

#include <QObject>
#include <QPointer>
#include <qwindowdefs.h>

#include <obs.hpp>

class QScreen;
class QTimer;
class QWidget;
class QWindow;

// How a libobs display lives inside a Qt widget on X11. The widget gets a native window of
// its own (never its ancestors); the display is created on the first exposure at the
// widget's device-pixel size (GetWidgetPixelSize), follows the widget's size and pixel
// ratio, and is destroyed
// before the native window it draws into goes: with the widget, and also when Qt replaces
// the native window (reparenting into another top-level), after which the next exposure
// creates a new one. libobs draws into the window on its graphics thread; everything here
// runs on the GUI thread.
//
// The owning widget keeps the host as a plain member (so the display goes before the
// widget's native window), calls CreateDisplay from its paint and resize events and
// returns a null paint engine.
class NativeDisplayHost : public QObject
{
	Q_OBJECT

public:
	explicit NativeDisplayHost(QWidget *widget);
	~NativeDisplayHost() override;

	obs_display_t *GetDisplay() const { return display; }

	// With no display and an exposed native window: creates one and emits DisplayCreated,
	// also when libobs refuses (GetDisplay stays null then). Otherwise nothing.
	void CreateDisplay();
	// Brings an existing display of a visible widget to the widget's pixel size. While the
	// size keeps changing (a window being resized) the display pauses and takes the last
	// size once it has held for kResizeSettleMs: each frame it draws goes through the X
	// server, which the GUI thread waits on for every step of the resize.
	void ResizeDisplay();
	static constexpr int kResizeSettleMs = 150;
	void DestroyDisplay();

signals:
	void DisplayCreated();

protected:
	bool eventFilter(QObject *watched, QEvent *event) override;

private:
	void FollowWindow();
	void ApplyPixelSize();
	void OnVisibleChanged(bool visible);
	void OnScreenChanged(QScreen *screen);

	QWidget *widget;
	QPointer<QWindow> window;
	QTimer *resizeSettle;
	OBSDisplay display;
	// The native window the display draws into.
	WId displayWindow = 0;
	// The widget's window while it moves to another parent.
	QPointer<QWidget> topWindowBeforeMove;
};
