/*
 * Moves the process into a fresh temporary tree and back again. The working directory belongs to
 * the whole process, so a second object must end before the first does.
 */
#include "WorkingFolder.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <climits>

WorkingFolder::WorkingFolder()
{
	char current[PATH_MAX] = {};
	if (getcwd(current, sizeof(current)))
		oldFolder = current;
	QDir().mkpath(dir.path() + "/run/bin");
	if (chdir(QFile::encodeName(dir.path() + "/run/bin").constData()) != 0)
		qFatal("cannot enter the temporary working folder");
}

WorkingFolder::~WorkingFolder()
{
	// Members are destroyed after this body, so the process has left the folder by the time
	// QTemporaryDir deletes it.
	if (!oldFolder.isEmpty() && chdir(oldFolder.constData()) != 0)
		qWarning("cannot return to %s", oldFolder.constData());
}

void WorkingFolder::PutBundle(const QByteArray &bytes) const
{
	const QString folder = dir.path() + "/data/glowskin/graphics";
	QDir().mkpath(folder);
	QFile file(folder + "/face_beautification_v2.bundle");
	if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
		qFatal("cannot write the test bundle");
}
