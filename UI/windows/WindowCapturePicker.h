#pragma once

class QPoint;
class QWidget;

// Stands in for the window-capture picker dialog until it exists: a menu of the windows the
// window-capture source can see ("[owner] title"), run modally at the global position.
// Choosing one invokes the main window's "OnAddWindowCaptrue" (name, window id) by name.
// A machine without the source module, or without windows, gets a menu with one disabled
// line saying so. GUI thread.
void ExecWindowCapturePicker(QWidget *window, const QPoint &globalPos);
