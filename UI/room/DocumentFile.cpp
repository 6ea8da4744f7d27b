#include "DocumentFile.h"

#include <enginekit/EnginePaths.h>

#include <util/platform.h>

void DocumentFile::SetPosition(int32_t page, int32_t step)
{
	pageId = page;
	stepId = step;
}

// The folder is named by the numeric id only, so server data never chooses a path.
std::string DocumentFile::PageFolder() const
{
	char path[512];
	std::string relative = "korvolive-studio/image/" + std::to_string(autoId);
	if (GetProgramDataPath(path, sizeof(path), relative.c_str()) <= 0)
		return std::string();
	return path;
}

bool DocumentFile::PreparePageFolder() const
{
	std::string folder = PageFolder();
	return !folder.empty() && os_mkdirs(folder.c_str()) != MKDIR_ERROR;
}
