/*
 * Creates the engine's one state on first use, and drops log lines below the set level.
 */
#include "NamaState.h"

NamaState &NamaState::Instance()
{
	static NamaState state;
	return state;
}

void NamaState::Log(int level, const std::string &message)
{
	static const char *const names[] = {"trace", "debug", "info", "warn", "error", "critical"};
	// A log level of 6 lets no line through.
	if (level >= logLevel && level >= 0 && level <= 5)
		logFile.Write(names[level], message);
}
