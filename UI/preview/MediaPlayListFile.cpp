#include "MediaPlayListFile.h"
#include "DocumentPageFiles.h"

#include <QDir>
#include <QFileInfo>

#include <enginekit/EnginePaths.h>

#include <safefile/SafeWrite.h>
#include <safefile/SetAside.h>
#include <safefile/TextRepair.h>

#include <jansson.h>

#include <cerrno>

namespace
{

// What a file beside the play-list held.
enum class Read {
	Missing,
	Whole,
	// Some values could not be read: they count as missing, the rest is used.
	Mended,
	Damaged,
};

// The file's play-lists into data (null unless Whole or Mended). A file that is there but
// cannot be read (a folder, no rights) counts as damaged.
Read ReadList(const std::string &path, OBSDataAutoRelease &data, std::string &text)
{
	data = nullptr;
	int code = 0;
	if (!ReadWholeFile(path, text, &code))
		return code == ENOENT ? Read::Missing : Read::Damaged;
	std::string readable = text;
	const size_t badValues = MendJsonNumbers(readable);
	// One object of scenes: anything else (an array, a number, a text cut short, nesting
	// deeper than the parser goes) is no play-list.
	json_error_t error;
	json_t *root = json_loadb(readable.data(), readable.size(), JSON_REJECT_DUPLICATES, &error);
	const bool isObject = json_is_object(root);
	json_decref(root);
	if (!isObject)
		return Read::Damaged;
	data = obs_data_create_from_json(readable.c_str());
	if (!data)
		return Read::Damaged;
	return badValues > 0 ? Read::Mended : Read::Whole;
}

} // namespace

std::string MediaPlayListPath(const std::string &account)
{
	const std::string name = SafeFileName(account);
	if (name.empty())
		return std::string();
	char relative[512];
	if (snprintf(relative, sizeof(relative), "%s/%s.json", "korvolive-studio/medias",
		     name.c_str()) < 1)
		return std::string();
	char path[512];
	if (GetConfigPath(path, sizeof(path), relative) < 1)
		return std::string();
	return path;
}

obs_data_t *LoadMediaPlayList(const std::string &path, bool *wholeFile)
{
	if (wholeFile)
		*wholeFile = false;
	if (path.empty())
		return nullptr;
	OBSDataAutoRelease data;
	std::string text;
	const Read read = ReadList(path, data, text);
	switch (read) {
	case Read::Whole:
		if (wholeFile)
			*wholeFile = true;
		obs_data_addref(data);
		return data.Get();
	case Read::Mended:
		// The file as it was stays beside; the next save stores what could be read.
		blog(LOG_WARNING, "[source]:Some values of the media play-list '%s' cannot be read",
		     path.c_str());
		CopyFileAside(path, text);
		obs_data_addref(data);
		return data.Get();
	case Read::Damaged:
		blog(LOG_ERROR, "[source]:Failed to load media json '%s'", path.c_str());
		// Kept where the next save cannot reach it, and the host is told.
		MoveFileAside(path);
		break;
	case Read::Missing:
		break;
	}
	// A list left beside the file by a save: the list before the last save, and when the
	// file is missing, the list an older version's save left in its temporary file (cut
	// off between its two renames). A damaged file may come from that very list, so its
	// temporary file is not taken then.
	const bool missing = read == Read::Missing;
	for (const char *suffix : {".tmp", ".bak"}) {
		if (!missing && std::string(suffix) == ".tmp")
			continue;
		const std::string other = path + suffix;
		std::string otherText;
		OBSDataAutoRelease otherData;
		const Read found = ReadList(other, otherData, otherText);
		if (found == Read::Whole || found == Read::Mended) {
			blog(LOG_WARNING, "[source]:Media play-list '%s' taken from '%s'",
			     path.c_str(), other.c_str());
			obs_data_addref(otherData);
			return otherData.Get();
		}
	}
	return obs_data_create();
}

bool SaveMediaPlayList(obs_data_t *data, const std::string &path, bool keepBackup)
{
	if (!data || path.empty())
		return false;
	QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
	const char *json = obs_data_get_json(data);
	// The bytes go to a temporary file whose every write, flush and close are checked;
	// only a complete file replaces the old one. A failure is logged and told to the host
	// once, until a save works again.
	WriteOptions options;
	if (keepBackup)
		options.backupSuffix = ".bak";
	if (!WriteFileSafely(path, json ? json : "{}", options)) {
		blog(LOG_ERROR, "[source]:Could not save media data to %s", path.c_str());
		return false;
	}
	return true;
}
