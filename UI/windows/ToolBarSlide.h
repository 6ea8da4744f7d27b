#pragma once

#include <QObject>

class QParallelAnimationGroup;
class QPropertyAnimation;
class QTimer;
class QWidget;

// The screen-share toolbar's slide: up to a 4 px sliver when the mouse leaves it (or two
// seconds after it was last wanted), down again when the mouse comes. A small state
// machine on one process-wide state, which the toolbars of successive sharing sessions
// share (they never coexist); each new toolbar starts it as down in full. GUI thread.
class ToolBarSlide : public QObject
{
	Q_OBJECT

public:
	enum class State { Initial, Showed, Hided, Showing, Hiding };

	// The window slides over the frame's height; the timer belongs to the window. The
	// animations live in the group, a child of owner.
	ToolBarSlide(QObject *owner, QWidget *window, QWidget *frame);

	void Show();
	void Hide();
	QParallelAnimationGroup *Group() const { return group; }
	QTimer *AutoHideTimer() const { return autoHideTimer; }

	static State CurrentState();
	// The visible sliver of a toolbar slid up.
	static constexpr int sliverHeight = 4;
	static constexpr int durationMs = 200;
	static constexpr int autoHideMs = 2000;

signals:
	// The auto-hide timer ran out: the owner decides whether the toolbar goes up.
	void AutoHideDue();

private:
	void Run(int windowFrom, int windowTo, int frameTopFrom, int frameTopTo);

	QWidget *window;
	QWidget *frame;
	QParallelAnimationGroup *group;
	QPropertyAnimation *windowAnimation;
	QPropertyAnimation *frameAnimation;
	QTimer *autoHideTimer;
};
