/*
 * Appends stamped lines to a file and flushes each one, moving to a new file before a line would
 * pass the size limit. Without an open file, writing does nothing.
 */
#include "RotatingFileLog.h"

#include <ctime>

RotatingFileLog::~RotatingFileLog()
{
	Close();
}

bool RotatingFileLog::Open(const std::string &newPath, long newMaxBytes, int newMaxFiles)
{
	Close();
	file = std::fopen(newPath.c_str(), "a");
	if (!file)
		return false;
	path = newPath;
	// Zero turns rotation off.
	maxBytes = newMaxBytes > 0 ? newMaxBytes : 0;
	maxFiles = newMaxFiles > 0 ? newMaxFiles : 1;
	return true;
}

void RotatingFileLog::Close()
{
	if (file)
		std::fclose(file);
	file = nullptr;
}

void RotatingFileLog::Write(const char *level, const std::string &message)
{
	if (!file)
		return;
	char stamp[32];
	std::time_t now = std::time(nullptr);
	std::tm local{};
	localtime_r(&now, &local);
	std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
	// 48 leaves room for the stamp, level, brackets and line end.
	const long lineBytes = long(message.size()) + 48;
	if (maxBytes && std::ftell(file) + lineBytes > maxBytes)
		Rotate();
	// Rotate leaves no file when reopening fails.
	if (!file)
		return;
	std::fprintf(file, "[%s] [%s] %s\n", stamp, level, message.c_str());
	std::fflush(file);
}

void RotatingFileLog::Rotate()
{
	std::fclose(file);
	file = nullptr;
	// Oldest first, so no kept file is overwritten: with maxFiles 3, ".1" becomes ".2", then the
	// current file becomes ".1".
	for (int i = maxFiles - 1; i >= 1; --i) {
		const std::string from = i == 1 ? path : path + "." + std::to_string(i - 1);
		std::rename(from.c_str(), (path + "." + std::to_string(i)).c_str());
	}
	// With a single file nothing was renamed, so "w" empties it.
	file = std::fopen(path.c_str(), maxFiles == 1 ? "w" : "a");
}
