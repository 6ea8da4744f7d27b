#pragma once

#include <mutex>
#include <string>

// Every line of this module starts with "[linux-sources]" and the source kind.
void SourceLog(int level, const char *kind, const char *format, ...)
#if defined(__GNUC__)
	__attribute__((format(printf, 3, 4)))
#endif
	;

// Logs a line only when the state it reports differs from the last one, so a device that
// is retried every second writes one line when it fails and one when it comes back.
class StateLog
{
public:
	explicit StateLog(const char *kind) : kind(kind) {}

	// Any thread.
	void Report(int level, const std::string &state);
	void Reset();

private:
	const char *kind;
	std::mutex mutex;
	std::string last;
};
