#include "SmallDisk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace
{

bool WriteProcFile(const char *path, const std::string &text)
{
	int fd = open(path, O_WRONLY | O_CLOEXEC);
	if (fd < 0)
		return false;
	const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
	close(fd);
	return ok;
}

// Mounts made by the tests stay in a mount namespace of the test process (and its child
// processes), so they vanish with it and no other process sees them. Made before main,
// while the process has one thread: a user namespace can only be entered then.
struct PrivateMounts {
	PrivateMounts()
	{
		if (geteuid() == 0) {
			if (unshare(CLONE_NEWNS) != 0) {
				problem = std::string("unshare: ") + std::strerror(errno);
				return;
			}
		} else {
			const uid_t uid = geteuid();
			const gid_t gid = getegid();
			if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
				problem = std::string("no user namespace: ") + std::strerror(errno);
				return;
			}
			WriteProcFile("/proc/self/setgroups", "deny");
			if (!WriteProcFile("/proc/self/uid_map",
					   "0 " + std::to_string(uid) + " 1") ||
			    !WriteProcFile("/proc/self/gid_map",
					   "0 " + std::to_string(gid) + " 1")) {
				problem = "the user namespace could not be mapped";
				return;
			}
		}
		if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
			problem = std::string("private mounts: ") + std::strerror(errno);
			return;
		}
		ready = true;
	}
	bool ready = false;
	std::string problem;
};

PrivateMounts privateMounts;

} // namespace

SmallDisk::SmallDisk(const QString &mountFolder, int kilobytes) : folder(mountFolder)
{
	if (!privateMounts.ready) {
		problem = QString::fromStdString(privateMounts.problem);
		return;
	}
	QDir().mkpath(folder);
	const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
	if (mount("tmpfs", folder.toLocal8Bit().constData(), "tmpfs", MS_NOSUID | MS_NODEV,
		  options.c_str()) != 0) {
		problem = QString("mount: ") + std::strerror(errno);
		return;
	}
	mounted = true;
	filler = folder + "/.filler";
}

SmallDisk::~SmallDisk()
{
	if (mounted)
		umount2(folder.toLocal8Bit().constData(), MNT_DETACH);
}

bool SmallDisk::Fill()
{
	if (!mounted)
		return false;
	int fd = open(filler.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
		      0600);
	if (fd < 0)
		return false;
	const std::string block(4096, 'x');
	// Whole pages first, then byte by byte into the last one.
	while (write(fd, block.data(), block.size()) > 0) {
	}
	bool full = errno == ENOSPC;
	while (full && write(fd, "x", 1) == 1) {
	}
	full = full && errno == ENOSPC;
	close(fd);
	return full;
}

void SmallDisk::Free()
{
	QFile::remove(filler);
}
