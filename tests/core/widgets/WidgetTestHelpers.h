#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

// A left-button mouse event at a point of the screen, sent straight to the widget (moves
// carry the buttons held, which QTest's moves do not).
inline void SendMouse(QWidget *widget, QEvent::Type type, QPoint global, Qt::MouseButtons buttons)
{
	Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
	QMouseEvent event(type, widget->mapFromGlobal(global), global, button, buttons,
			  Qt::NoModifier);
	QApplication::sendEvent(widget, &event);
}

// Runs answer on the next modal window of type T once it is up (a test fails without).
template <typename T> void OnNextModal(const std::function<void(T *)> &answer)
{
	QTimer::singleShot(0, [answer] {
		auto *window = qobject_cast<T *>(QApplication::activeModalWidget());
		if (!window) {
			ADD_FAILURE() << "no modal window of the expected kind is open";
			return;
		}
		answer(window);
	});
}
