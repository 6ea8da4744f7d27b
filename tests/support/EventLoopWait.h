#pragma once

#include <functional>

// Runs the calling thread's event loop until the condition holds; false when it still
// does not once timeoutMs has passed.
bool ProcessEventsUntil(const std::function<bool()> &condition, int timeoutMs = 10000);

// The same for timings: the loop sleeps only until the next event comes, so the condition
// is seen as soon as an event makes it hold.
bool SpinEventsUntil(const std::function<bool()> &condition, int timeoutMs = 10000);
