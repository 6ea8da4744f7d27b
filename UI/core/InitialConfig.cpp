#include "InitialConfig.h"

#include <enginekit/EnginePaths.h>
#include <safefile/SafeWrite.h>
#include <safefile/SetAside.h>

#include <util/base.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace {

const char *const fileName = "korvolive-studio/InitialConfig.ini";

std::string InitialConfigPath()
{
	char path[512];
	if (GetConfigPath(path, sizeof(path), fileName) <= 0)
		return {};
	return path;
}

// Files written on Windows end their lines with CR LF.
void StripCarriageReturn(std::string &line)
{
	if (!line.empty() && line.back() == '\r')
		line.pop_back();
}

// A missing file or a regular one: anything else (a folder, a pipe that would keep the
// reader waiting) is not read.
bool IsReadableKind(const std::string &path)
{
	struct stat info;
	return stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode);
}

bool KeyOfLine(const std::string &line, std::string &key, std::string &value)
{
	size_t equals = line.find('=');
	if (equals == std::string::npos)
		return false;
	key = line.substr(0, equals);
	value = line.substr(equals + 1);
	return true;
}

} // namespace

std::string GetInitialConfigValue(const std::string &key)
{
	std::string path = InitialConfigPath();
	if (path.empty() || !IsReadableKind(path))
		return {};
	std::ifstream file(path);
	if (!file)
		return {};

	std::string line, lineKey, value;
	while (std::getline(file, line)) {
		StripCarriageReturn(line);
		if (KeyOfLine(line, lineKey, value) && lineKey == key)
			return value;
	}
	// Start-up reads several keys: one line for the run is enough.
	static std::atomic<bool> reported{false};
	if (file.bad() && !reported.exchange(true))
		blog(LOG_WARNING, "InitialConfig.ini could not be read completely");
	return {};
}

bool SetInitialConfigValue(const std::string &key, const std::string &value)
{
	std::string path = InitialConfigPath();
	if (path.empty())
		return false;

	const std::string newLine = key + "=" + value + "\n";
	std::string text;
	bool replaced = false;
	{
		// A file that is there but cannot be read in full would be replaced by what
		// little was read: keep it as it is instead.
		struct stat info;
		const bool present = stat(path.c_str(), &info) == 0;
		if (present && !IsReadableKind(path)) {
			blog(LOG_WARNING, "Failed to read %s", path.c_str());
			return false;
		}
		std::ifstream file(path);
		if (!file && present) {
			blog(LOG_WARNING, "Failed to read %s", path.c_str());
			return false;
		}
		std::string line, lineKey, lineValue;
		while (file && std::getline(file, line)) {
			StripCarriageReturn(line);
			if (KeyOfLine(line, lineKey, lineValue) && lineKey == key) {
				text += newLine;
				replaced = true;
			} else {
				text += line + "\n";
			}
		}
		if (file.bad()) {
			blog(LOG_WARNING, "Failed to read %s", path.c_str());
			return false;
		}
	}
	if (!replaced)
		text += newLine;

	// A complete file or none: a failure keeps the old one and tells the host.
	if (!WriteFileSafely(path, text)) {
		blog(LOG_WARNING, "Failed to write %s", path.c_str());
		return false;
	}
	return true;
}

void SetAsideUnreadableInitialConfig()
{
	const std::string path = InitialConfigPath();
	if (path.empty())
		return;
	struct stat info;
	if (stat(path.c_str(), &info) != 0)
		return;
	// A special file (a pipe) is not opened: reading it could wait for ever.
	std::string bytes;
	int code = EINVAL;
	if (S_ISREG(info.st_mode) && ReadWholeFile(path, bytes, &code))
		return;
	blog(LOG_WARNING, "InitialConfig.ini could not be read: %s",
	     S_ISDIR(info.st_mode) ? "it is a folder" : std::strerror(code));
	MoveFileAside(path);
}
