#include "enginekit/EngineLog.h"
#include "enginekit/EngineHelpers.h"
#include "enginekit/EnginePaths.h"

#include <util/base.h>
#include <util/platform.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace
{

std::mutex logMutex;
std::string currentLogName;

const char *LevelName(int level)
{
	switch (level) {
	case LOG_ERROR:
		return "error";
	case LOG_WARNING:
		return "warning";
	case LOG_INFO:
		return "info";
	default:
		return "debug";
	}
}

// Any thread: libobs calls the handler from whichever thread logs.
void WriteLogLine(int level, const char *format, va_list args, void *param)
{
	char message[8192];
	va_list copy;
	va_copy(copy, args);
	vsnprintf(message, sizeof(message), format, copy);
	va_end(copy);

	std::string line = CurrentDateTimeString() + " [" + LevelName(level) + "] " + message;

	std::lock_guard<std::mutex> lock(logMutex);
	auto *stream = static_cast<std::fstream *>(param);
	if (stream && stream->is_open()) {
		*stream << line << '\n';
		stream->flush();
	}
	if (level <= LOG_INFO)
		fprintf(stderr, "%s\n", line.c_str());
}

// Leaves keep - 1 logs besides the one named current, which the run is about to open.
void RemoveOldLogs(const std::string &folder, int keep, const std::string &current)
{
	std::vector<std::string> names;
	if (os_dir_t *dir = os_opendir(folder.c_str())) {
		while (os_dirent *entry = os_readdir(dir)) {
			std::string name = entry->d_name;
			if (!entry->directory && name != current && name.size() > 4 &&
			    name.compare(name.size() - 4, 4, ".txt") == 0)
				names.push_back(name);
		}
		os_closedir(dir);
	}
	std::sort(names.begin(), names.end());
	// The names start with the date and time, so the oldest sort first.
	while (static_cast<int>(names.size()) >= std::max(keep, 1)) {
		os_unlink((folder + "/" + names.front()).c_str());
		names.erase(names.begin());
	}
}

} // namespace

void SetEngineLogFile(std::fstream &stream, int maxLogs)
{
	char folder[512];
	if (GetProgramDataPath(folder, sizeof(folder), "korvolive-studio/logs") <= 0)
		return;
	os_mkdirs(folder);
	std::string name = CurrentDateTimeString();
	std::replace(name.begin(), name.end(), ':', '-');
	name += ".txt";
	RemoveOldLogs(folder, maxLogs, name);
	{
		std::lock_guard<std::mutex> lock(logMutex);
		if (stream.is_open())
			stream.close();
		// Appending: a second start within the same second keeps the first one's lines.
		stream.open(std::string(folder) + "/" + name, std::ios::out | std::ios::app);
		currentLogName = stream.is_open() ? name : std::string();
	}
	base_set_log_handler(WriteLogLine, &stream);
}

const char *GetCurrentLog()
{
	return currentLogName.c_str();
}
