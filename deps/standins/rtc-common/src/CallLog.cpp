/*
 * Records calls in the order they arrive and hands out copies of the list, so a reader's copy
 * stays unchanged while other threads add.
 */
#include "CallLog.h"

#include <chrono>
#include <cstdio>

void CallLog::Add(const std::string &name, std::vector<std::string> args)
{
	// The time is taken under the lock, so stamps never decrease along the list.
	std::lock_guard<std::mutex> lock(mutex);
	const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
				std::chrono::steady_clock::now().time_since_epoch())
				.count();
	calls.push_back({name, std::move(args), now});
}

std::vector<RtcStandin::Call> CallLog::All() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return calls;
}

void CallLog::Clear()
{
	std::lock_guard<std::mutex> lock(mutex);
	calls.clear();
}

std::string Field(const char *name, const char *value)
{
	// A std::string must not be built from a null pointer.
	return std::string(name) + "=" + (value ? value : "(null)");
}

std::string Field(const char *name, long long value)
{
	return std::string(name) + "=" + std::to_string(value);
}

std::string Field(const char *name, double value)
{
	char text[64];
	snprintf(text, sizeof(text), "%g", value);
	return std::string(name) + "=" + text;
}
