#pragma once

#include <cstdint>

// Monotonic milliseconds that the participant records time their connect states with.
// Tests move it forward through EngineProbe instead of waiting.
int64_t LiveUserClockMs();
void AdvanceLiveUserClock(int64_t ms);
