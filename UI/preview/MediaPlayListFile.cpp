#include "MediaPlayListFile.h"
#include "DocumentPageFiles.h"

#include <enginekit/EnginePaths.h>

#include <util/platform.h>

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

obs_data_t *LoadMediaPlayList(const std::string &path)
{
	if (path.empty())
		return nullptr;
	if (!os_file_exists(path.c_str()))
		return obs_data_create();
	// A file cut short by a crash of an older version gives way to its backup.
	obs_data_t *data = obs_data_create_from_json_file_safe(path.c_str(), "bak");
	if (!data) {
		blog(LOG_ERROR, "[source]:Failed to load media json '%s'", path.c_str());
		data = obs_data_create();
	}
	return data;
}

bool SaveMediaPlayList(obs_data_t *data, const std::string &path)
{
	if (!data || path.empty())
		return false;
	const std::string folder = path.substr(0, path.rfind('/'));
	if (!folder.empty())
		os_mkdirs(folder.c_str());
	if (!obs_data_save_json_safe(data, path.c_str(), "tmp", "bak")) {
		blog(LOG_ERROR, "[source]:Could not save media data to %s", path.c_str());
		return false;
	}
	return true;
}
