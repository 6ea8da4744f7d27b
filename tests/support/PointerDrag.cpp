#include "PointerDrag.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

void DragOnTheDisplay(QPoint from, QPoint to, std::atomic<bool> &done)
{
	using namespace std::chrono_literals;
	Display *display = XOpenDisplay(nullptr);
	if (!display) {
		done = true;
		return;
	}
	auto moveTo = [display](QPoint point) {
		XTestFakeMotionEvent(display, -1, point.x(), point.y(), 0);
		XFlush(display);
		std::this_thread::sleep_for(30ms);
	};
	moveTo(from);
	XTestFakeButtonEvent(display, 1, True, 0);
	XFlush(display);
	std::this_thread::sleep_for(60ms);
	const int steps = 12;
	for (int i = 1; i <= steps; ++i)
		moveTo(from + (to - from) * i / steps);
	std::this_thread::sleep_for(100ms);
	XTestFakeButtonEvent(display, 1, False, 0);
	XFlush(display);
	std::this_thread::sleep_for(100ms);
	XCloseDisplay(display);
	done = true;
}
