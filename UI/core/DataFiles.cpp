#include "DataFiles.h"

#include <QStandardPaths>

#include <enginekit/EnginePaths.h>

#include <util/platform.h>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

bool GetDataFilePath(const char *name, std::string &path)
{
	static const char *const roots[] = {"data/korvolive-studio/",
					    "../../data/korvolive-studio/"};
	for (const char *root : roots) {
		path = std::string(root) + name;
		printf("Attempted path: %s\n", path.c_str());
		if (os_file_exists(path.c_str()))
			return true;
	}
	return false;
}

bool IsReadableRegularFile(const char *path)
{
	struct stat info;
	return stat(path, &info) == 0 && S_ISREG(info.st_mode) && access(path, R_OK) == 0;
}

void DeleteFilesInFolder(const char *folder)
{
	char path[512];
	if (GetConfigPath(path, sizeof(path), folder) <= 0)
		return;

	os_dir_t *dir = os_opendir(path);
	if (!dir)
		return;
	while (os_dirent *entry = os_readdir(dir)) {
		if (entry->directory || entry->d_name[0] == '.')
			continue;
		std::string file = std::string(path) + "/" + entry->d_name;
		os_unlink(file.c_str());
	}
	os_closedir(dir);
}

std::string GetDefaultVideoSavePath()
{
	return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation).toStdString();
}
