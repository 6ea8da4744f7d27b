#pragma once

#include <QMetaObject>
#include <QObject>

#include <utility>

// Calls into an object's thread that the compiler checks: the call is a functor, never a
// method looked up by name. Both are dropped when the context object is destroyed before
// the call has run. Any thread.

// At once when this is the context's thread, else from that thread's event loop.
template <typename Call> void CallOnThreadOf(QObject *context, Call &&call)
{
	// Typed: a functor, nothing is looked up by name.
	QMetaObject::invokeMethod(context, std::forward<Call>(call), Qt::AutoConnection);
}

// Always later, from the event loop of the context's thread, also on that thread.
template <typename Call> void CallLater(QObject *context, Call &&call)
{
	// Typed: a functor, nothing is looked up by name.
	QMetaObject::invokeMethod(context, std::forward<Call>(call), Qt::QueuedConnection);
}
