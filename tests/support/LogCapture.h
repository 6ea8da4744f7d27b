#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <mutex>
#include <string>
#include <vector>

// Collects every libobs log line (and so every blog of the program) for the life of the
// object, from any thread; the previous log handler is restored afterwards.
class LogCapture
{
public:
	LogCapture();
	~LogCapture();

	std::vector<std::string> Lines() const;
	// True when a line contains the text.
	bool Contains(const std::string &text) const;
	// True when some line contains any of the texts (for secrets that must never show).
	bool ContainsAny(const std::vector<std::string> &texts) const;
	// Waits until a line contains the text; false when none did within the timeout.
	bool WaitForLine(const std::string &text,
			 std::chrono::milliseconds timeout = std::chrono::seconds(10));
	// Level of the first line that contains the text; -1 when there is none.
	int LevelOf(const std::string &text) const;
	void Clear();

private:
	static void Handler(int level, const char *format, va_list args, void *param);

	mutable std::mutex mutex;
	std::condition_variable changed;
	std::vector<std::string> lines;
	std::vector<int> levels;
	void *oldHandler = nullptr;
	void *oldParam = nullptr;
	// The capture that listened before this one.
	LogCapture *outer = nullptr;
};
