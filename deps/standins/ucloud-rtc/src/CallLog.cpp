/*
 * Keeps an ordered record of calls behind one mutex; All returns a copy, so readers work without
 * the lock, and the Field helpers write a null text as (null).
 */
#include "CallLog.h"

void CallLog::Add(const std::string &name, std::vector<std::string> args)
{
	std::lock_guard<std::mutex> lock(mutex);
	calls.push_back({name, std::move(args)});
}

std::vector<UCloudRtcProbe::Call> CallLog::All() const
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
	return std::string(name) + "=" + (value ? value : "(null)");
}

std::string Field(const char *name, long long value)
{
	return std::string(name) + "=" + std::to_string(value);
}
