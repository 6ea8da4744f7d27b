#pragma once

#include <QObject>
#include <QPoint>
#include <QStringList>

#include <atomic>

class QWidget;

// Watches the widget a drag starts and ends on (a list's viewport, say): tells the mouse
// thread when Qt has taken the press and when its drag has reached the widget, so the
// thread never runs ahead of a busy GUI thread, and whether the drop reached it.
class PointerDragWatch : public QObject {
public:
	explicit PointerDragWatch(QWidget *target, QPoint globalDestination = QPoint(-1, -1));

	std::atomic<bool> pressed{false};
	std::atomic<bool> dragging{false};
	std::atomic<bool> dropped{false};
	// The drag's last move reached the target at the destination (within a few pixels).
	std::atomic<bool> atDestination{false};

protected:
	bool eventFilter(QObject *watched, QEvent *event) override;

private:
	QWidget *target;
	QPoint destination;
};

// Raises the target's window until the X server shows the target under both points (no
// other test's window covers them); false after a few seconds.
bool PointerReaches(QWidget *target, QPoint globalFrom, QPoint globalTo);

// A user's mouse on the X display: the XTEST extension moves the pointer to `from`, presses
// the left button, moves in steps to `to` and lets go, so Qt runs a real drag with its own
// event loop. Runs on a thread of its own with its own X connection while the GUI thread
// keeps handling events; sets `done` at the end (also when the display does not open).
// With a watch, it moves only once Qt has taken the press and lets go only once the drag
// has reached the target at `to` (each wait bounded).
void DragOnTheDisplay(QPoint from, QPoint to, std::atomic<bool> &done,
		      const PointerDragWatch *watch = nullptr);

// The whole drag from the GUI thread: raises the target's window (and keeps raising it
// while the drag runs), drags on a mouse thread while handling events, and drags again (up
// to five times) when the drop never reached the target because another test's window came
// up under the pointer on the shared display. False when the target cannot be reached or no drop reached it.
bool DragOnTheDisplayOnto(QWidget *target, QPoint from, QPoint to);

// A drag of the left button on the widget itself (a handle in the preview, not drag and
// drop): raises the target's window, drags on a mouse thread while handling events, and
// waits until the target has had the press and the release. False when the target cannot be
// reached or did not see both.
bool PressDragOnTheDisplay(QWidget *target, QPoint globalFrom, QPoint globalTo);

// Local files dropped on the widget at the point, as a file manager drops them: a drag
// enter, then the drop. Returns whether the widget accepted the drag.
bool DropLocalFiles(QWidget *target, const QStringList &paths, QPoint at);
