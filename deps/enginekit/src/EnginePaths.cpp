/*
 * Builds paths below the user's XDG config and data folders, or below $HOME when the variables
 * give none. The results are only text: no folder is made or looked for.
 */
#include "enginekit/EnginePaths.h"

#include <util/bmem.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// An XDG base folder: the variable when it holds an absolute path, else $HOME + fallback.
std::string XdgRoot(const char *variable, const char *homeFallback)
{
	const char *value = std::getenv(variable);
	// The XDG standard has relative values ignored, so these fall through to $HOME.
	if (value && value[0] == '/')
		return value;
	const char *home = std::getenv("HOME");
	if (!home || !*home)
		return {};
	return std::string(home) + homeFallback;
}

int JoinInto(char *buffer, size_t size, const std::string &root, const char *relativeName)
{
	if (!buffer || size == 0 || root.empty())
		return -1;
	std::string path = root;
	if (relativeName && *relativeName)
		path += "/" + std::string(relativeName);
	// The terminator counts too: 512 bytes hold at most 511 characters. A longer path is refused
	// whole and the buffer stays untouched.
	if (path.size() + 1 > size)
		return -1;
	std::snprintf(buffer, size, "%s", path.c_str());
	return static_cast<int>(path.size());
}

} // namespace

int GetConfigPath(char *buffer, size_t size, const char *relativeName)
{
	return JoinInto(buffer, size, XdgRoot("XDG_CONFIG_HOME", "/.config"), relativeName);
}

int GetProgramDataPath(char *buffer, size_t size, const char *relativeName)
{
	return JoinInto(buffer, size, XdgRoot("XDG_DATA_HOME", "/.local/share"), relativeName);
}

char *GetConfigPathPtr(const char *relativeName)
{
	char path[512];
	if (GetConfigPath(path, sizeof(path), relativeName) <= 0)
		return nullptr;
	// Allocated by libobs, so the caller frees it with bfree.
	return bstrdup(path);
}
