#pragma once

#include <functional>
#include <string>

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

// How long the calling thread was held up by what the steps set going: the longest gap
// between two turns of its event loop on the clock (waits included, and whatever else the
// machine ran meanwhile), and the thread's own processor time in that longest turn of work
// (what it did in one go, however busy the machine is).
struct HoldUp {
	double wallMs = 0;
	double workMs = 0;

	// No turn did more than a tenth of a second's work, and none waited for seconds: a
	// window that stays with its user on a machine of any load.
	static constexpr double workBoundMs = 100;
	static constexpr double wallBoundMs = 2000;
	bool Small() const { return workMs < workBoundMs && wallMs < wallBoundMs; }
	std::string Text() const;
};

// As LongestStallWhile, measured both ways.
HoldUp LongestHoldUpWhile(const std::function<bool()> &step, int intervalMs);
