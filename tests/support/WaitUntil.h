#pragma once

#include <functional>

// Runs the calling thread's event loop (deferred deletions included) until the condition
// holds; false when it still does not once timeoutMs has passed.
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 10000);
