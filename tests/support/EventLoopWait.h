#pragma once

#include <functional>

// Runs the calling thread's event loop until the condition holds; false when it still
// does not once timeoutMs has passed.
bool ProcessEventsUntil(const std::function<bool()> &condition, int timeoutMs = 10000);

// The same for timings: sleeps in the event loop between events instead of polling, so
// the waiting thread takes no processor from the work it waits for and sees the event
// that makes the condition true at once. The condition must turn true in an event
// handler of this thread.
bool WaitInEventLoop(const std::function<bool()> &condition, int timeoutMs = 10000);

// Runs the calling thread's event loop until every event posted to it before the call has
// been handled (also the low-priority ones, a widget's update request among them), and
// then those that handling posted, for the given number of hops: a late wrong event that
// the work so far set going has come by then. False when that took over timeoutMs.
bool HandlePostedEvents(int hops = 2, int timeoutMs = 10000);

// Runs the calling thread's event loop, calling step every intervalMs until it returns
// false, and returns the longest gap between two turns of the loop in milliseconds: the
// longest the thread was held up by what the steps set going.
double LongestStallWhile(const std::function<bool()> &step, int intervalMs);
