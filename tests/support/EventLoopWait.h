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

// Runs the calling thread's event loop, calling step every intervalMs until it returns
// false, and returns the longest gap between two turns of the loop in milliseconds: the
// longest the thread was held up by what the steps set going.
double LongestStallWhile(const std::function<bool()> &step, int intervalMs);
