#pragma once

#include <QPoint>

#include <atomic>

// A user's mouse on the X display: the XTEST extension moves the pointer to `from`, presses
// the left button, moves in steps to `to` and lets go, so Qt runs a real drag with its own
// event loop. Runs on a thread of its own with its own X connection while the GUI thread
// keeps handling events; sets `done` at the end (also when the display does not open).
void DragOnTheDisplay(QPoint from, QPoint to, std::atomic<bool> &done);
