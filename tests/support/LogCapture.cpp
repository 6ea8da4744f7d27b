#include "LogCapture.h"

#include <util/base.h>

#include <cstdarg>
#include <cstdio>

namespace
{

// libobs calls its log handler from any thread without a lock, so a thread may still be
// inside the handler after a capture has put the old one back. The handler is therefore
// one function for every capture; it finds the capture that listens under this lock, and
// a capture stops listening under it.
std::mutex activeMutex;
LogCapture *activeCapture = nullptr;

} // namespace

LogCapture::LogCapture()
{
	std::lock_guard<std::mutex> lock(activeMutex);
	log_handler_t handler = nullptr;
	base_get_log_handler(&handler, &oldParam);
	oldHandler = reinterpret_cast<void *>(handler);
	outer = activeCapture;
	activeCapture = this;
	base_set_log_handler(Handler, nullptr);
}

LogCapture::~LogCapture()
{
	std::lock_guard<std::mutex> lock(activeMutex);
	activeCapture = outer;
	base_set_log_handler(reinterpret_cast<log_handler_t>(oldHandler), oldParam);
}

// Any thread.
void LogCapture::Handler(int level, const char *format, va_list args, void *)
{
	char text[4096];
	vsnprintf(text, sizeof(text), format, args);
	std::lock_guard<std::mutex> active(activeMutex);
	LogCapture *self = activeCapture;
	if (!self)
		return;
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
