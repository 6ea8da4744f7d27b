#include "LogCapture.h"

#include <util/base.h>

#include <cstdarg>
#include <cstdio>

LogCapture::LogCapture()
{
	log_handler_t handler = nullptr;
	base_get_log_handler(&handler, &oldParam);
	oldHandler = reinterpret_cast<void *>(handler);
	base_set_log_handler(Handler, this);
}

LogCapture::~LogCapture()
{
	base_set_log_handler(reinterpret_cast<log_handler_t>(oldHandler), oldParam);
}

void LogCapture::Handler(int level, const char *format, va_list args, void *param)
{
	char text[4096];
	vsnprintf(text, sizeof(text), format, args);
	auto *self = static_cast<LogCapture *>(param);
	{
		std::lock_guard<std::mutex> lock(self->mutex);
		self->lines.push_back(text);
		self->levels.push_back(level);
	}
	self->changed.notify_all();
}

bool LogCapture::WaitForLine(const std::string &text, std::chrono::milliseconds timeout)
{
	std::unique_lock<std::mutex> lock(mutex);
	return changed.wait_for(lock, timeout, [&] {
		for (const std::string &line : lines) {
			if (line.find(text) != std::string::npos)
				return true;
		}
		return false;
	});
}

std::vector<std::string> LogCapture::Lines() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return lines;
}

bool LogCapture::Contains(const std::string &text) const
{
	return ContainsAny({text});
}

bool LogCapture::ContainsAny(const std::vector<std::string> &texts) const
{
	std::lock_guard<std::mutex> lock(mutex);
	for (const std::string &line : lines) {
		for (const std::string &text : texts) {
			if (!text.empty() && line.find(text) != std::string::npos)
				return true;
		}
	}
	return false;
}

int LogCapture::LevelOf(const std::string &text) const
{
	std::lock_guard<std::mutex> lock(mutex);
	for (size_t i = 0; i < lines.size(); i++) {
		if (lines[i].find(text) != std::string::npos)
			return levels[i];
	}
	return -1;
}

void LogCapture::Clear()
{
	std::lock_guard<std::mutex> lock(mutex);
	lines.clear();
	levels.clear();
}
