#include "SaveLeftovers.h"

#include <enginekit/EnginePaths.h>

#include <util/base.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

struct LeftoverFolder {
	const char *relative;
	// Play-lists: a "<list>.json.tmp" of a missing list is its only copy. The checked
	// writer stages the old list as "<list>.json.bak.tmp" on its way to being the backup;
	// "<list>.json.XXXXXX" and "<list>.json.bak.new" are what the earlier play-list writer
	// left the same way.
	bool playLists;
};

const LeftoverFolder leftoverFolders[] = {
    {"korvolive-studio", false},
    {"korvolive-studio/profiles", false},
    {"korvolive-studio/sources", false},
    {"korvolive-studio/medias", true},
};

bool EndsWith(const std::string &text, const char *tail)
{
	const size_t length = std::strlen(tail);
	return text.size() > length && text.compare(text.size() - length, length, tail) == 0;
}

bool IsRegularFile(const std::string &path)
{
	struct stat info;
	return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// "<name>.json." and six letters or digits, as the play-list writer names its temporary
// file.
bool IsPlayListTemporary(const std::string &name)
{
	const size_t suffix = 6;
	const char *const json = ".json.";
	const size_t jsonLength = std::strlen(json);
	if (name.size() <= jsonLength + suffix)
		return false;
	const size_t dot = name.size() - suffix - jsonLength;
	if (name.compare(dot, jsonLength, json) != 0)
		return false;
	for (size_t i = name.size() - suffix; i < name.size(); i++) {
		if (!std::isalnum(static_cast<unsigned char>(name[i])))
			return false;
	}
	return true;
}

bool IsLeftover(const std::string &folder, const std::string &name, bool playLists)
{
	if (playLists && IsPlayListTemporary(name))
		return true;
	const bool writerTemporary = EndsWith(name, ".ini.tmp") || EndsWith(name, ".json.tmp");
	if (!playLists)
		return writerTemporary;
	// Each one is a copy of the list only while the list itself is there.
	std::string list;
	if (EndsWith(name, ".json.bak.tmp"))
		list = name.substr(0, name.size() - std::strlen(".bak.tmp"));
	else if (EndsWith(name, ".json.bak.new"))
		list = name.substr(0, name.size() - std::strlen(".bak.new"));
	else if (writerTemporary)
		list = name.substr(0, name.size() - std::strlen(".tmp"));
	return !list.empty() && IsRegularFile(folder + "/" + list);
}

void RemoveIn(const LeftoverFolder &where, std::vector<std::string> &removed)
{
	char path[512];
	if (GetConfigPath(path, sizeof(path), where.relative) <= 0)
		return;
	const std::string folder = path;
	DIR *dir = opendir(folder.c_str());
	if (!dir)
		return;
	std::vector<std::string> found;
	while (dirent *entry = readdir(dir)) {
		const std::string name = entry->d_name;
		if (name != "." && name != ".." && IsRegularFile(folder + "/" + name) &&
		    IsLeftover(folder, name, where.playLists))
			found.push_back(folder + "/" + name);
	}
	closedir(dir);
	for (const std::string &file : found) {
		if (unlink(file.c_str()) == 0) {
			blog(LOG_INFO, "[file]: removed '%s', left by a save that was cut short",
			     file.c_str());
			removed.push_back(file);
		} else {
			blog(LOG_WARNING,
			     "[file]: could not remove '%s', left by a save that was cut short: %s",
			     file.c_str(), std::strerror(errno));
		}
	}
}

} // namespace

std::vector<std::string> RemoveSaveLeftovers()
{
	std::vector<std::string> removed;
	for (const LeftoverFolder &folder : leftoverFolders)
		RemoveIn(folder, removed);
	return removed;
}
