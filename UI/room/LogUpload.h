#pragma once

#include <cstdint>
#include <string>

struct LoginData;

// The run's log sent to the service, filed under the channel, when the room client goes at
// program end. It runs on the destroying thread; every attempt and the whole upload are
// bounded, so a service that hangs cannot hold the program's exit for long.
class LogUpload
{
public:
	// Reads "<program data>/<folder>/logs/<name>"; null (after a warning line) when it
	// cannot be read. The caller frees the text with bfree.
	static char *ReadLogFile(const char *folder, const char *name);

	// Sends the run's log: up to ten attempts a second apart, until the service answers
	// a JSON "code" 200. Nothing is sent for a missing or empty log. Blocks the caller.
	static void Upload(const LoginData &loginData);

	// The bound of the whole upload and of one attempt, in milliseconds; 0 restores the
	// defaults (30 s in all, 10 s an attempt). For tests.
	static void SetBounds(int64_t totalMs, int64_t attemptMs);

	static constexpr int maxAttempts = 10;
	static constexpr int retryDelayMs = 1000;
};
