#pragma once

#include "RtcStandinProbe.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Every call made on the SDK, with its arguments as text, for tests.
class CallLog
{
public:
	void Add(const std::string &name, std::vector<std::string> args = {});
	std::vector<RtcStandin::Call> All() const;
	void Clear();

private:
	mutable std::mutex mutex;
	std::vector<RtcStandin::Call> calls;
};

// Argument text helpers: "name=value" for the fields of a record.
std::string Field(const char *name, const char *value);
std::string Field(const char *name, long long value);
std::string Field(const char *name, double value);
inline std::string Field(const char *name, int value)
{
	return Field(name, (long long)value);
}
inline std::string Field(const char *name, unsigned value)
{
	return Field(name, (long long)value);
}
inline std::string Field(const char *name, long value)
{
	return Field(name, (long long)value);
}
inline std::string Field(const char *name, bool value)
{
	return Field(name, (long long)value);
}
