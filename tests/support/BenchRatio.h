#pragma once

#include <functional>

// Timing for the benchmarks' ratio lines.

// Nanoseconds per call of the faster of several rounds.
double BestRound(const std::function<void()> &call, int callsPerRound, int rounds = 7);

// Subject against baseline, run in alternating rounds so both see the same machine; prints
// the times per call for the record ("<what>: <subject> ns against <baseline> ns") and
// returns subject / baseline.
double Ratio(const char *what, const std::function<void()> &subject,
	     const std::function<void()> &baseline, int callsPerRound);
