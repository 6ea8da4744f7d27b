#include "ToolBarSlide.h"

#include <QEasingCurve>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>

namespace
{

// GUI thread only.
ToolBarSlide::State slideState = ToolBarSlide::State::Initial;

QEasingCurve SlideCurve()
{
	QEasingCurve curve(QEasingCurve::BezierSpline);
	curve.addCubicBezierSegment(QPointF(0.5, 0.0), QPointF(0.6, 1.0), QPointF(1.0, 1.0));
	return curve;
}

} // namespace

ToolBarSlide::ToolBarSlide(QObject *owner, QWidget *window, QWidget *frame)
    : QObject(owner), window(window), frame(frame)
{
	// A new toolbar comes down in full. What an earlier one left (up, or halfway when
	// its share ended) would keep this one from ever sliding up: its hide would find no
	// toolbar down, and its show would wait for an animation that no longer runs.
	if (slideState != State::Initial)
		slideState = State::Showed;
	group = new QParallelAnimationGroup(owner);
	const QEasingCurve curve = SlideCurve();
	windowAnimation = new QPropertyAnimation(window, "geometry");
	windowAnimation->setObjectName("titleWindowAnimate");
	frameAnimation = new QPropertyAnimation(frame, "geometry");
	frameAnimation->setObjectName("titleFrameAnimate");
	for (QPropertyAnimation *animation : {windowAnimation, frameAnimation}) {
		animation->setDuration(durationMs);
		animation->setEasingCurve(curve);
		group->addAnimation(animation);
	}
	autoHideTimer = new QTimer(window);
	autoHideTimer->setInterval(autoHideMs);
	connect(autoHideTimer, &QTimer::timeout, this, &ToolBarSlide::AutoHideDue);
}

ToolBarSlide::State ToolBarSlide::CurrentState()
{
	return slideState;
}

void ToolBarSlide::Run(int windowFrom, int windowTo, int frameTopFrom, int frameTopTo)
{
	QRect windowStart = window->geometry();
	windowStart.setHeight(windowFrom);
	QRect windowEnd = window->geometry();
	windowEnd.setHeight(windowTo);
	QRect frameStart = frame->geometry();
	frameStart.moveTop(frameTopFrom);
	QRect frameEnd = frame->geometry();
	frameEnd.moveTop(frameTopTo);
	windowAnimation->setStartValue(windowStart);
	windowAnimation->setEndValue(windowEnd);
	frameAnimation->setStartValue(frameStart);
	frameAnimation->setEndValue(frameEnd);
}

void ToolBarSlide::Show()
{
	if (slideState == State::Initial)
		slideState = State::Hided;
	autoHideTimer->start();
	if (slideState == State::Hided) {
		const int height = frame->height();
		Run(sliverHeight, height, sliverHeight - height, 0);
		group->disconnect(this);
		slideState = State::Showing;
		connect(group, &QAbstractAnimation::stateChanged, this,
			[](QAbstractAnimation::State now, QAbstractAnimation::State) {
				if (now == QAbstractAnimation::Stopped)
					slideState = State::Showed;
			});
		group->start();
	} else if (slideState == State::Hiding) {
		// Up first, then down again.
		group->disconnect(this);
		connect(group, &QAbstractAnimation::stateChanged, this,
			[this](QAbstractAnimation::State now, QAbstractAnimation::State) {
				if (now != QAbstractAnimation::Stopped)
					return;
				slideState = State::Hided;
				QTimer::singleShot(0, this, &ToolBarSlide::Show);
			});
	}
}

void ToolBarSlide::Hide()
{
	if (slideState == State::Initial)
		slideState = State::Showed;
	// A mouse gone while the toolbar still comes down leaves the timer running: it takes
	// the toolbar up once down, which would otherwise stay down with the mouse away.
	if (slideState == State::Showing)
		return;
	autoHideTimer->stop();
	if (slideState != State::Showed)
		return;
	const int height = frame->height();
	Run(height, sliverHeight, 0, sliverHeight - height);
	group->disconnect(this);
	slideState = State::Hiding;
	connect(group, &QAbstractAnimation::stateChanged, this,
		[](QAbstractAnimation::State now, QAbstractAnimation::State) {
			if (now == QAbstractAnimation::Stopped)
				slideState = State::Hided;
		});
	group->start();
}
