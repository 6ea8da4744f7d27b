/*
 * Formats the module's log lines and drops a state equal to the last one reported.
 */
#include "SourceLog.h"

#include <util/base.h>

#include <cstdarg>
#include <cstdio>

void SourceLog(int level, const char *kind, const char *format, ...)
{
	// Longer messages are cut to 1023 characters.
	char text[1024];
	va_list args;
	va_start(args, format);
	vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	blog(level, "[linux-sources] %s: %s", kind, text);
}

void StateLog::Report(int level, const std::string &state)
{
	std::lock_guard<std::mutex> lock(mutex);
	if (state == last)
		return;
	last = state;
	SourceLog(level, kind, "%s", state.c_str());
}

// Lets the next report through even if it repeats the earlier state.
void StateLog::Reset()
{
	std::lock_guard<std::mutex> lock(mutex);
	last.clear();
}
