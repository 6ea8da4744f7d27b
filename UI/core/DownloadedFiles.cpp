/*
 * Handles the files around a fetch: it names the temporary file, clears an old one, and then
 * either keeps the partial file or moves the complete one into place. A caller removes the stale
 * file before fetching, and afterwards calls KeepFailedDownload or MoveDownloadIntoPlace depending
 * on the outcome.
 */
#include "DownloadedFiles.h"

#include "PlatformCalls.h"

#include <util/base.h>
#include <util/platform.h>

namespace
{

// A failure here is only logged, and the callers carry on.
void MakeWritable(const std::string &path, const char *tag)
{
	if (MakeFileUserWritable(path) != 0)
		blog(LOG_WARNING, "%schmod failed: %s (%s)", tag, path.c_str(),
		     GetLastErrorText().c_str());
}

bool RemoveIfThere(const std::string &path, const char *tag)
{
	// A file that is already absent counts as removed.
	if (!os_file_exists(path.c_str()) || os_unlink(path.c_str()) == 0)
		return true;
	blog(LOG_WARNING, "%sremove failed: %s (%s)", tag, path.c_str(),
	     GetLastErrorText().c_str());
	return false;
}

} // namespace

std::string DownloadingPath(const std::string &path)
{
	return path + ".downloading";
}

bool RemoveStaleDownload(const std::string &temp, const char *tag)
{
	return RemoveIfThere(temp, tag);
}

void KeepFailedDownload(const std::string &temp, const char *tag)
{
	if (os_file_exists(temp.c_str()))
		MakeWritable(temp, tag);
}

bool MoveDownloadIntoPlace(const std::string &temp, const std::string &path, const char *tag)
{
	MakeWritable(temp, tag);
	// When the old file cannot be removed, the fetched one stays under its temporary name.
	if (!RemoveIfThere(path, tag))
		return false;
	if (os_rename(temp.c_str(), path.c_str()) != 0) {
		blog(LOG_WARNING, "%srename failed: %s to %s (%s)", tag, temp.c_str(), path.c_str(),
		     GetLastErrorText().c_str());
		return false;
	}
	MakeWritable(path, tag);
	return true;
}
