#pragma once

#include "VolumeMeter.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>

// A clock the meter tests set by hand.
constexpr uint64_t kSecondNs = 1000000000;
extern std::atomic<uint64_t> fakeNow;
uint64_t FakeClock();

// Hands the meter one delivery of peaks (channel 0, 1, ...; the rest silent), as libobs's
// volume meter does.
void Deliver(VolumeMeter &meter, std::initializer_list<float> peaks);
