/*
 * Takes over the libobs log handler for its lifetime and stores each formatted line under a mutex,
 * waking any thread in WaitForLine.
 */
#include "LogCapture.h"

#include <cstdarg>
#include <cstdio>

#include <util/base.h>

namespace
{
void Collect(int level, const char *format, va_list args, void *param)
{
	// Longer lines are cut to 4095 characters plus the terminator.
	char text[4096];
	vsnprintf(text, sizeof(text), format, args);
	static_cast<LogCapture *>(param)->Add(text);
}
} // namespace

LogCapture::LogCapture()
{
	base_set_log_handler(Collect, this);
}

LogCapture::~LogCapture()
{
	// The handler holds a raw pointer to this object, so it must be replaced before the members
	// go.
	base_set_log_handler(nullptr, nullptr);
}

void LogCapture::Add(std::string line)
{
	{
		std::lock_guard<std::mutex> guard(lock);
		lines.push_back(std::move(line));
	}
	changed.notify_all();
}

bool LogCapture::WaitForLine(const std::string &part, std::chrono::milliseconds timeout)
{
	std::unique_lock<std::mutex> guard(lock);
	// Lines already collected count too; call Clear first to wait for a fresh one.
	return changed.wait_for(guard, timeout, [&] {
		for (const auto &line : lines)
			if (line.find(part) != std::string::npos)
				return true;
		return false;
	});
}

void LogCapture::Clear()
{
	std::lock_guard<std::mutex> guard(lock);
	lines.clear();
}

std::vector<std::string> LogCapture::Lines() const
{
	std::lock_guard<std::mutex> guard(lock);
	return lines;
}
