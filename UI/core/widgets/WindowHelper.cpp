/*
 * Turns the mouse events of frameless windows into moves, resizes and cursor shapes. ActivateOn
 * stores a state for a window and installs the helper as its event filter; eventFilter looks that
 * state up for each event. A press records the edges and the grab point, and the moves that follow
 * go through OnMouseMove, which offers the drag to the window system first and otherwise moves or
 * resizes the window itself. The flags saved at activation go back when the helper is destroyed.
 */
#include "WindowHelper.h"
#include "WidgetHelpers.h"

#include <QHash>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QWidget>

struct WindowHelper::FramelessWidgetState {
	QWidget *widget = nullptr;
	// Pointer position minus the frame's top left at the press: a window at (100, 50) pressed at
	// (130, 60) gives (30, 10), so a drag to (200, 90) puts it at (170, 80).
	QPoint dragOffset;
	// Fixed at the press, so a resize keeps its edge while the pointer runs off the border; 0 for
	// a press inside the window.
	int pressedEdges = 0;
	int hoverEdges = 0;
	bool leftButtonPressed = false;
	bool cursorChanged = false;
	Qt::WindowFlags savedWindowFlags;
};

struct WindowHelper::Private {
	QHash<QWidget *, FramelessWidgetState *> widgets;
	bool movable = true;
	bool resizable = true;
};

namespace
{

Qt::Edges SystemEdges(int edges)
{
	// Only the side bits are read, since a corner hit carries both of its sides: TopLeft comes
	// with Left and Top.
	Qt::Edges result;
	if (edges & WindowHelper::Left)
		result |= Qt::LeftEdge;
	if (edges & WindowHelper::Right)
		result |= Qt::RightEdge;
	if (edges & WindowHelper::Top)
		result |= Qt::TopEdge;
	if (edges & WindowHelper::Bottom)
		result |= Qt::BottomEdge;
	return result;
}

} // namespace

WindowHelper::WindowHelper(QObject *parent) : QObject(parent), d(new Private) {}

WindowHelper::~WindowHelper()
{
	for (FramelessWidgetState *state : d->widgets) {
		QWidget *widget = state->widget;
		// setWindowFlags hides the window, so its visibility is read first and put back after.
		bool visible = widget->isVisible();
		widget->setAttribute(Qt::WA_MouseTracking, false);
		widget->setWindowFlags(state->savedWindowFlags);
		widget->setAttribute(Qt::WA_Hover, false);
		if (visible)
			widget->setVisible(true);
		delete state;
	}
	d->widgets.clear();
}

void WindowHelper::ActivateOn(QWidget *widget)
{
	// A second activation would leak the first state and save flags that may have changed since.
	if (!widget || d->widgets.contains(widget))
		return;
	auto *state = new FramelessWidgetState;
	state->widget = widget;
	state->savedWindowFlags = widget->windowFlags();
	widget->setAttribute(Qt::WA_MouseTracking, true);
	widget->setAttribute(Qt::WA_Hover, true);
	d->widgets.insert(widget, state);
	widget->installEventFilter(this);
	// A window destroyed before the helper is forgotten, not restored.
	connect(widget, &QObject::destroyed, this,
		[this, widget] { delete d->widgets.take(widget); });
}

void WindowHelper::SetMovable(bool movable)
{
	d->movable = movable;
}

void WindowHelper::SetResizable(bool resizable)
{
	d->resizable = resizable;
}

int WindowHelper::HitTestBorders(const QPoint &globalPos, const QRect &frame)
{
	int x = globalPos.x();
	int y = globalPos.y();
	int left = frame.x();
	int top = frame.y();
	int width = frame.width();
	int height = frame.height();
	int edges = 0;
	// Both ends count, so the left border takes in 6 positions: for a frame at 0 that is 100 wide,
	// x from 0 to 5 is Left and 95 to 100 is Right.
	if (x >= left && x <= left + borderWidth)
		edges |= Left;
	if (x >= left + width - borderWidth && x <= left + width)
		edges |= Right;
	if (y >= top && y <= top + borderWidth)
		edges |= Top;
	if (y >= top + height - borderWidth && y <= top + height)
		edges |= Bottom;
	// Corner bits are added to the side bits: a point 2 pixels in from the left and top gives
	// Left, Top, TopLeft and OnBorder, 2 + 8 + 32 + 1 = 43.
	if ((edges & Left) && (edges & Top))
		edges |= TopLeft;
	if ((edges & Left) && (edges & Bottom))
		edges |= BottomLeft;
	if ((edges & Right) && (edges & Top))
		edges |= TopRight;
	if ((edges & Right) && (edges & Bottom))
		edges |= BottomRight;
	if (edges)
		edges |= OnBorder;
	return edges;
}

bool WindowHelper::eventFilter(QObject *watched, QEvent *event)
{
	auto *widget = qobject_cast<QWidget *>(watched);
	FramelessWidgetState *state = widget ? d->widgets.value(widget) : nullptr;
	if (!state)
		return QObject::eventFilter(watched, event);

	switch (event->type()) {
	case QEvent::MouseButtonPress: {
		auto *mouse = static_cast<QMouseEvent *>(event);
		if (mouse->button() == Qt::LeftButton) {
			QRect frame = widget->frameGeometry();
			state->leftButtonPressed = true;
			state->pressedEdges = HitTestBorders(mouse->globalPos(), frame);
			state->dragOffset = mouse->globalPos() - frame.topLeft();
		}
		break;
	}
	case QEvent::MouseButtonRelease:
		if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
			state->leftButtonPressed = false;
			state->pressedEdges = 0;
		}
		break;
	case QEvent::MouseMove:
		OnMouseMove(*state, static_cast<QMouseEvent *>(event)->globalPos());
		break;
	case QEvent::HoverMove:
		if (d->resizable) {
			auto *hover = static_cast<QHoverEvent *>(event);
			UpdateCursorShape(*state, widget->mapToGlobal(hover->pos()));
		}
		break;
	case QEvent::Leave:
		if (!state->leftButtonPressed) {
			widget->unsetCursor();
			state->cursorChanged = false;
		}
		break;
	default:
		break;
	}
	return false;
}

void WindowHelper::OnMouseMove(FramelessWidgetState &state, const QPoint &globalPos)
{
	QWidget *widget = state.widget;
	if (!state.leftButtonPressed) {
		if (d->resizable)
			UpdateCursorShape(state, globalPos);
		return;
	}
	// With resizing off, a press on the border moves the window like a press elsewhere.
	bool resizing = d->resizable && (state.pressedEdges & OnBorder);
	if (!resizing && !d->movable)
		return;
	// A window manager that takes the drag over keeps the release to itself.
	bool handedOver = resizing ? TryStartSystemResize(widget, SystemEdges(state.pressedEdges))
				   : TryStartSystemMove(widget);
	if (handedOver) {
		// With the flag left set, a later move without a button would count as a drag.
		state.leftButtonPressed = false;
		state.pressedEdges = 0;
		return;
	}
	if (resizing)
		ResizeWidget(state, globalPos);
	else
		widget->move(globalPos - state.dragOffset);
}

void WindowHelper::UpdateCursorShape(FramelessWidgetState &state, const QPoint &globalPos)
{
	QWidget *widget = state.widget;
	if (widget->isFullScreen() || widget->isMaximized()) {
		if (state.cursorChanged) {
			widget->unsetCursor();
			state.cursorChanged = false;
		}
		return;
	}
	state.hoverEdges = HitTestBorders(globalPos, widget->frameGeometry());
	int edges = state.hoverEdges;
	Qt::CursorShape shape;
	// Corners come first: their side bits are set too and would pick the straight cursors.
	if ((edges & TopLeft) || (edges & BottomRight))
		shape = Qt::SizeFDiagCursor;
	else if ((edges & BottomLeft) || (edges & TopRight))
		shape = Qt::SizeBDiagCursor;
	else if (edges & (Left | Right))
		shape = Qt::SizeHorCursor;
	else if (edges & (Top | Bottom))
		shape = Qt::SizeVerCursor;
	else {
		if (state.cursorChanged) {
			widget->unsetCursor();
			state.cursorChanged = false;
		}
		return;
	}
	widget->setCursor(shape);
	state.cursorChanged = true;
}

void WindowHelper::ResizeWidget(FramelessWidgetState &state, const QPoint &globalPos)
{
	QWidget *widget = state.widget;
	QRect old = widget->frameGeometry();
	int left = old.left();
	int top = old.top();
	int right = old.right();
	int bottom = old.bottom();
	int x = globalPos.x();
	int y = globalPos.y();
	int edges = state.pressedEdges;
	if (edges & TopLeft) {
		left = x;
		top = y;
	} else if (edges & BottomLeft) {
		left = x;
		bottom = y;
	} else if (edges & TopRight) {
		right = x;
		top = y;
	} else if (edges & BottomRight) {
		right = x;
		bottom = y;
	} else if (edges & Left) {
		left = x;
	} else if (edges & Right) {
		right = x;
	} else if (edges & Top) {
		top = y;
	} else if (edges & Bottom) {
		bottom = y;
	}

	QRect moved(QPoint(left, top), QPoint(right, bottom));
	// The pointer has crossed the opposite edge; this move is skipped and the window keeps its
	// last size.
	if (!moved.isValid())
		return;
	// Too narrow: the dragged side goes back to where it was, not to the minimum. With a minimum
	// of 300 and a window from 100 to 499, a left edge dragged to 350 would leave 150, so left
	// returns to 100.
	if (widget->minimumWidth() > moved.width()) {
		if (moved.left() == old.left())
			moved.setRight(old.right());
		else
			moved.setLeft(old.left());
	}
	if (widget->minimumHeight() > moved.height()) {
		if (moved.top() == old.top())
			moved.setBottom(old.bottom());
		else
			moved.setTop(old.top());
	}
	widget->setGeometry(moved);
}
