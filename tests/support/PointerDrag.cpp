#include "PointerDrag.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

PointerDragWatch::PointerDragWatch(QWidget *target, QPoint globalDestination)
	: QObject(target), target(target), destination(globalDestination)
{
	target->installEventFilter(this);
}

bool PointerDragWatch::eventFilter(QObject *, QEvent *event)
{
	switch (event->type()) {
	case QEvent::MouseButtonPress:
		pressed = true;
		break;
	case QEvent::DragEnter:
	case QEvent::DragMove: {
		dragging = true;
		const QPoint at = target->mapToGlobal(static_cast<QDropEvent *>(event)->pos());
		atDestination = (at - destination).manhattanLength() <= 4;
		break;
	}
	case QEvent::DragLeave:
		atDestination = false;
		break;
	case QEvent::Drop:
		dropped = true;
		break;
	default:
		break;
	}
	return false;
}

bool PointerReaches(QWidget *target, QPoint globalFrom, QPoint globalTo)
{
	auto shows = [target](QPoint point) {
		QWidget *under = QApplication::widgetAt(point);
		return under && (under == target || target->isAncestorOf(under));
	};
	return QTest::qWaitFor(
	    [&] {
		    if (shows(globalFrom) && shows(globalTo))
			    return true;
		    target->window()->raise();
		    return false;
	    },
	    5000);
}

namespace
{

// Waits on the mouse thread for the GUI thread to have seen something; bounded.
void WaitFor(const std::atomic<bool> *flag, Display *display, QPoint wiggleAt)
{
	using namespace std::chrono_literals;
	const auto deadline = std::chrono::steady_clock::now() + 5s;
	bool side = false;
	while (!*flag && std::chrono::steady_clock::now() < deadline) {
		// A drag in progress follows the pointer's motion only.
		side = !side;
		XTestFakeMotionEvent(display, -1, wiggleAt.x() + (side ? 1 : 0), wiggleAt.y(), 0);
		XFlush(display);
		std::this_thread::sleep_for(30ms);
	}
}

} // namespace

void DragOnTheDisplay(QPoint from, QPoint to, std::atomic<bool> &done,
		      const PointerDragWatch *watch)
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
	if (watch) {
		const auto deadline = std::chrono::steady_clock::now() + 5s;
		while (!watch->pressed && std::chrono::steady_clock::now() < deadline)
			std::this_thread::sleep_for(10ms);
	}
	const int steps = 12;
	for (int i = 1; i <= steps; ++i)
		moveTo(from + (to - from) * i / steps);
	if (watch)
		WaitFor(&watch->dragging, display, to);
	moveTo(to);
	if (watch)
		WaitFor(&watch->atDestination, display, to);
	std::this_thread::sleep_for(100ms);
	XTestFakeButtonEvent(display, 1, False, 0);
	XFlush(display);
	std::this_thread::sleep_for(100ms);
	XCloseDisplay(display);
	done = true;
}

bool DragOnTheDisplayOnto(QWidget *target, QPoint from, QPoint to)
{
	for (int attempt = 0; attempt < 5; ++attempt) {
		if (!PointerReaches(target, from, to))
			return false;
		PointerDragWatch watch(target, to);
		// Another test's window may come up over the target mid-drag: the drag's own event
		// loop runs this timer, which brings the target's window back on top.
		QTimer raise;
		QObject::connect(&raise, &QTimer::timeout, target,
				 [target] { target->window()->raise(); });
		raise.start(50);
		std::atomic<bool> done{false};
		std::thread mouse(DragOnTheDisplay, from, to, std::ref(done), &watch);
		// The thread's own waits are bounded; events are handled until it ends.
		while (!done.load())
			QTest::qWait(20);
		mouse.join();
		raise.stop();
		QCoreApplication::processEvents();
		if (watch.dropped)
			return true;
	}
	return false;
}

namespace
{

// Notes the press and the release of the left button on a widget.
class ButtonWatch : public QObject
{
public:
	explicit ButtonWatch(QWidget *target) : QObject(target)
	{
		target->installEventFilter(this);
	}

	bool pressed = false;
	bool released = false;

protected:
	bool eventFilter(QObject *, QEvent *event) override
	{
		if (event->type() == QEvent::MouseButtonPress)
			pressed = true;
		else if (event->type() == QEvent::MouseButtonRelease && pressed)
			released = true;
		return false;
	}
};

} // namespace

bool PressDragOnTheDisplay(QWidget *target, QPoint from, QPoint to)
{
	if (!PointerReaches(target, from, to))
		return false;
	ButtonWatch watch(target);
	std::atomic<bool> done{false};
	std::thread mouse(DragOnTheDisplay, from, to, std::ref(done), nullptr);
	// Events are handled until the thread ends; its own waits are bounded, so the join
	// after a wait that ran out does not hang.
	const bool dragged = QTest::qWaitFor([&] { return done.load(); }, 30000);
	mouse.join();
	QTest::qWaitFor([&] { return watch.released; }, 5000);
	return dragged && watch.pressed && watch.released;
}

bool DropLocalFiles(QWidget *target, const QStringList &paths, QPoint at)
{
	QMimeData data;
	QList<QUrl> urls;
	for (const QString &path : paths)
		urls << QUrl::fromLocalFile(path);
	data.setUrls(urls);
	QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
	QApplication::sendEvent(target, &enter);
	QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
	QApplication::sendEvent(target, &drop);
	return enter.isAccepted();
}
