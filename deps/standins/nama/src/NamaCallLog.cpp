/*
 * Keeps the engine calls, the render count with the last render, and the names of calls told to
 * fail. It does no locking itself, so callers hold the engine's mutex.
 */
#include "NamaCallLog.h"

#include <cstdio>

void NamaCallLog::Record(const char *name, std::vector<std::string> args)
{
	calls.push_back({name, std::move(args)});
}

void NamaCallLog::RecordRender(const NamaRender &render)
{
	++renderCount;
	lastRender = render;
}

bool NamaCallLog::ShouldFail(std::string_view name) const
{
	// The set's transparent comparator looks the view up directly, without building a std::string.
	return !failing.empty() && failing.find(name) != failing.end();
}

void NamaCallLog::SetFailure(const std::string &name, bool fail)
{
	if (fail)
		failing.insert(name);
	else
		failing.erase(name);
}

void NamaCallLog::Clear()
{
	calls.clear();
	renderCount = 0;
	lastRender = NamaRender();
	failing.clear();
}

std::string NamaCallLog::Text(int value)
{
	return std::to_string(value);
}

std::string NamaCallLog::Text(double value)
{
	// Seventeen significant digits let a double be read back exactly, so 0.1 appears as
	// 0.10000000000000001.
	char text[32];
	std::snprintf(text, sizeof(text), "%.17g", value);
	return text;
}

std::string NamaCallLog::Text(const char *value)
{
	return value ? value : "(null)";
}

std::string NamaCallLog::Text(const void *pointer)
{
	return pointer ? "(set)" : "(null)";
}
