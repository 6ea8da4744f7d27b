#pragma once

#include "UCloudRtcProbe.h"

#include <mutex>
#include <string>
#include <vector>

// Every call made on the SDK, with its arguments as text, for tests.
class CallLog
{
public:
	void Add(const std::string &name, std::vector<std::string> args = {});
	std::vector<UCloudRtcProbe::Call> All() const;
	void Clear();

private:
	mutable std::mutex mutex;
	std::vector<UCloudRtcProbe::Call> calls;
};

// Argument text helpers: "name=value" for the fields of a record.
std::string Field(const char *name, const char *value);
std::string Field(const char *name, long long value);
