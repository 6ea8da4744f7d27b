#pragma once

#include <functional>

// Runs the calling thread's event loop until the condition holds; false when it still
// does not once timeoutMs has passed.
bool ProcessEventsUntil(const std::function<bool()> &condition, int timeoutMs = 10000);
