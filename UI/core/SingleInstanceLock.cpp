#include "SingleInstanceLock.h"

#include <QLockFile>
#include <QString>

#include <enginekit/EnginePaths.h>

#include <util/base.h>

InstanceLock AcquireSingleInstanceLock(int timeoutMs)
{
	char path[512];
	if (GetConfigPath(path, sizeof(path), "korvolive-studio/RevaVeruvoviz.lock") <= 0)
		return InstanceLock::Unavailable;

	// Never destroyed: the lock lasts as long as the process.
	auto *lock = new QLockFile(QString::fromUtf8(path));
	// Only a holder that no longer runs makes a lock stale, however long a running
	// instance has held it.
	lock->setStaleLockTime(0);
	if (lock->tryLock(timeoutMs))
		return InstanceLock::Taken;

	const QLockFile::LockError error = lock->error();
	delete lock;
	if (error == QLockFile::LockFailedError)
		return InstanceLock::Held;
	blog(LOG_WARNING, "[startup]:the instance lock '%s' cannot be made (%d)", path, int(error));
	return InstanceLock::Unavailable;
}
