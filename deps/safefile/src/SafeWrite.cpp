#include "safefile/SafeWrite.h"
#include "FileBytes.h"
#include "safefile/FileNotices.h"

#include <util/base.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// One save at a time: two saves of one file would share its temporary file.
std::mutex saveMutex;

std::string FolderOf(const std::string &path)
{
	const size_t slash = path.find_last_of('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the renames in the folder last; some file systems cannot, which costs nothing
// of the file's content.
void SyncFolder(const std::string &path)
{
	int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return;
	fsync(fd);
	close(fd);
}

// Keeps the file as it is now under the backup name, replacing an older backup in one
// step: a hard link when the file system has them, a copy otherwise.
bool KeepBackup(const std::string &path, const std::string &backup, WriteFailure &failure)
{
	const std::string staging = backup + ".tmp";
	unlink(staging.c_str());
	if (link(path.c_str(), staging.c_str()) != 0) {
		if (errno == ENOENT)
			return true; // nothing to keep yet
		int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
		if (in < 0) {
			failure = {"backup", errno};
			return false;
		}
		std::string bytes;
		char buffer[65536];
		ssize_t count;
		while ((count = read(in, buffer, sizeof(buffer))) > 0)
			bytes.append(buffer, size_t(count));
		const int readError = count < 0 ? errno : 0;
		close(in);
		if (readError) {
			failure = {"backup", readError};
			return false;
		}
		int out = open(staging.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
		if (out < 0) {
			failure = {"backup", errno};
			return false;
		}
		bool ok = WriteAll(out, bytes.data(), bytes.size()) && fsync(out) == 0;
		int error = ok ? 0 : errno;
		if (close(out) != 0 && ok) {
			ok = false;
			error = errno;
		}
		if (!ok) {
			failure = {"backup", error};
			unlink(staging.c_str());
			return false;
		}
	}
	if (rename(staging.c_str(), backup.c_str()) != 0) {
		failure = {"backup", errno};
		unlink(staging.c_str());
		return false;
	}
	return true;
}

bool WriteLocked(const std::string &path, const std::string &bytes, const WriteOptions &options,
		 WriteFailure &failure)
{
	struct stat existing;
	unsigned mode = options.mode;
	if (stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
		mode = existing.st_mode & 07777;
	if (options.ownerOnly)
		mode &= 0700;

	const std::string temporary = path + ".tmp";
	// A temporary file left by a killed save is replaced; one of another kind is not.
	int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
		      mode);
	if (fd < 0) {
		failure = {"open", errno};
		return false;
	}
	// The mode is set before the first byte, so no one else can read a password
	// between the write and the rename.
	bool ok = fchmod(fd, mode) == 0;
	if (!ok)
		failure = {"open", errno};
	if (ok && !WriteAll(fd, bytes.data(), bytes.size())) {
		ok = false;
		failure = {"write", errno};
	}
	if (ok && fsync(fd) != 0) {
		ok = false;
		failure = {"flush", errno};
	}
	if (close(fd) != 0 && ok) {
		ok = false;
		failure = {"close", errno};
	}
	if (ok && !options.backupSuffix.empty())
		ok = KeepBackup(path, path + options.backupSuffix, failure);
	if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
		ok = false;
		failure = {"rename", errno};
	}
	if (!ok) {
		unlink(temporary.c_str());
		return false;
	}
	SyncFolder(path);
	return true;
}

} // namespace

bool WriteFileSafely(const std::string &path, const std::string &bytes,
		     const WriteOptions &options, WriteFailure *failure)
{
	WriteFailure why;
	bool ok;
	{
		std::lock_guard<std::mutex> lock(saveMutex);
		ok = !path.empty() && WriteLocked(path, bytes, options, why);
		if (path.empty())
			why = {"open", ENOENT};
	}
	FileNotice notice;
	notice.file = options.shownName.empty() ? path : options.shownName;
	if (ok) {
		NoteSaveSucceeded(path);
		return true;
	}
	blog(LOG_ERROR, "[file]: could not save '%s' (%s: %s); the file saved before is kept",
	     notice.file.c_str(), why.step.c_str(), DescribeSaveError(why.code).c_str());
	notice.kind = FileNotice::Kind::SaveFailed;
	notice.code = why.code;
	NoteSaveFailed(path, notice, options.tellAgain);
	if (failure)
		*failure = why;
	return false;
}

bool ReadWholeFile(const std::string &path, std::string &bytes, int *code)
{
	bytes.clear();
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	struct stat info;
	int error = 0;
	if (fd < 0)
		error = errno;
	else if (fstat(fd, &info) != 0)
		error = errno;
	else if (!S_ISREG(info.st_mode))
		error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
	if (!error) {
		char buffer[65536];
		ssize_t count;
		while ((count = read(fd, buffer, sizeof(buffer))) != 0) {
			if (count < 0) {
				if (errno == EINTR)
					continue;
				error = errno;
				break;
			}
			bytes.append(buffer, size_t(count));
		}
	}
	if (fd >= 0)
		close(fd);
	if (code)
		*code = error;
	if (error)
		bytes.clear();
	return error == 0;
}
