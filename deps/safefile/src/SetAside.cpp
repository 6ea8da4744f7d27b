/*
 * Keeps damaged files under a free name beside the original, so that their content is not lost
 * when a new file is written. MoveFileAside renames the file itself, while CopyFileAside writes
 * the given bytes to a new file and leaves the original in place. Both try numbered names in turn
 * and return the name used, or an empty string after logging the failure.
 */
#include "safefile/SetAside.h"
#include "FileBytes.h"
#include "safefile/FileNotices.h"

#include <util/base.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace
{

// How many damaged copies of one file are kept.
const int maxAsideCopies = 999;

// For "a.ini", number 1 gives "a.ini.bad" and number 2 gives "a.ini.bad.2".
std::string AsideName(const std::string &path, int number)
{
	return number == 1 ? path + ".bad" : path + ".bad." + std::to_string(number);
}

void Tell(const std::string &path, const std::string &shownName, const std::string &aside)
{
	FileNotice notice;
	notice.kind = FileNotice::Kind::SetAside;
	notice.file = shownName.empty() ? path : shownName;
	notice.aside = aside;
	NoteSetAside(notice);
}

} // namespace

std::string MoveFileAside(const std::string &path, const std::string &shownName)
{
	for (int number = 1; number <= maxAsideCopies; ++number) {
		const std::string aside = AsideName(path, number);
		// Never over an earlier copy: the rename fails when the name is taken.
		int moved =
		    renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
		if (moved != 0 && errno == EINVAL) {
			// A file system without that kind of rename.
			if (access(aside.c_str(), F_OK) == 0)
				continue;
			moved = rename(path.c_str(), aside.c_str());
		}
		if (moved == 0) {
			Tell(path, shownName, aside);
			return aside;
		}
		// Only a taken name leads to the next number; another error ends the search and is the one
		// logged.
		if (errno != EEXIST)
			break;
	}
	blog(LOG_ERROR, "[file]: could not keep '%s' aside: %s", path.c_str(),
	     std::strerror(errno));
	return {};
}

std::string CopyFileAside(const std::string &path, const std::string &bytes,
			  const std::string &shownName)
{
	for (int number = 1; number <= maxAsideCopies; ++number) {
		const std::string aside = AsideName(path, number);
		// O_EXCL makes the open fail on an existing name, so an earlier copy is not overwritten.
		int fd = open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
		if (fd < 0) {
			if (errno == EEXIST)
				continue;
			break;
		}
		bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
		// Saved at once, because close and unlink may change errno before it is logged.
		int error = ok ? 0 : errno;
		if (close(fd) != 0 && ok) {
			ok = false;
			error = errno;
		}
		if (!ok) {
			unlink(aside.c_str());
			errno = error;
			break;
		}
		Tell(path, shownName, aside);
		return aside;
	}
	blog(LOG_ERROR, "[file]: could not keep a copy of '%s' aside: %s", path.c_str(),
	     std::strerror(errno));
	return {};
}
