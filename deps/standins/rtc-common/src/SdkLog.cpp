/*
 * Keeps one append-only text log: opening picks the file, each write adds a stamped line, and a
 * mutex lets several threads share it.
 */
#include "SdkLog.h"

#include <cstdarg>
#include <ctime>
#include <filesystem>
#include <sys/time.h>

SdkLog::~SdkLog()
{
	if (file)
		fclose(file);
}

void SdkLog::Open(const char *logDir, const char *logName)
{
	if (!logDir || !*logDir || !logName || !*logName)
		return;
	OpenFile(std::string(logDir) + "/" + logName + ".log");
}

void SdkLog::OpenFile(const std::string &newPath)
{
	std::lock_guard<std::mutex> lock(mutex);
	if (file)
		fclose(file);
	// Cleared before the new open, so a failed open leaves Write silent and the destructor has no
	// stale handle to close.
	file = nullptr;
	path.clear();
	if (newPath.empty())
		return;
	// With an error code the call does not throw; a missing folder shows as a failed fopen.
	std::error_code error;
	std::filesystem::create_directories(std::filesystem::path(newPath).parent_path(), error);
	file = fopen(newPath.c_str(), "a");
	if (file)
		path = newPath;
}

void SdkLog::Write(const char *format, ...)
{
	std::lock_guard<std::mutex> lock(mutex);
	if (!file)
		return;
	timeval now;
	gettimeofday(&now, nullptr);
	tm local;
	localtime_r(&now.tv_sec, &local);
	char stamp[32];
	strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
	// 45678 microseconds print as .045.
	fprintf(file, "%s.%03ld [%s] ", stamp, long(now.tv_usec / 1000), tag.c_str());
	va_list args;
	va_start(args, format);
	vfprintf(file, format, args);
	va_end(args);
	fputc('\n', file);
	fflush(file);
}

std::string SdkLog::Path() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return path;
}
