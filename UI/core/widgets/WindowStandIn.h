#pragma once

class QWidget;

// While a window is hidden another may stand in for it: sharing the screen hides the main
// window, and the host works from the share toolbar meanwhile. A message box or a toast
// meant for the hidden window (or for a widget in it) then opens over its stand-in, where
// the host looks, instead of centred on a window that is not there. A stand-in is a strip of
// controls: toasts go just under it, so they cover none of its buttons. GUI thread.
namespace WindowStandIn
{

// From now on standIn stands in for window while window is hidden; null: nothing does.
// A stand-in that is deleted stands in no longer.
void Set(QWidget *window, QWidget *standIn);
// What a box or toast for widget opens over: the stand-in of widget's window while that
// window is hidden and has one, else widget itself (also for null).
QWidget *For(QWidget *widget);
// Whether widget stands in for a window now.
bool IsStandIn(const QWidget *widget);

} // namespace WindowStandIn
