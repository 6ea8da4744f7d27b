#pragma once

#include <cstdio>
#include <mutex>
#include <string>

// The SDK's own log file, "<logDir>/<logName>.log", as the init context names it.
class SdkLog
{
public:
	// tag: what each line names itself with, "[tag]".
	explicit SdkLog(const char *tag) : tag(tag) {}
	~SdkLog();
	SdkLog(const SdkLog &) = delete;
	SdkLog &operator=(const SdkLog &) = delete;

	// No file without a folder and a name; the folder is made when missing.
	void Open(const char *logDir, const char *logName);
	// The file at path; its folder is made when missing. An empty path closes the log.
	void OpenFile(const std::string &path);
	void Write(const char *format, ...) __attribute__((format(printf, 2, 3)));
	std::string Path() const;

private:
	mutable std::mutex mutex;
	FILE *file = nullptr;
	std::string path;
	std::string tag;
};
