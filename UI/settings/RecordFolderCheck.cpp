/*
 * Tests a folder from the cheapest question to the surest and returns the first problem as a
 * translated text.
 */
#include "RecordFolderCheck.h"
#include "OBSApp.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

QString RecordFolderProblem(const QString &folder)
{
	if (folder.isEmpty())
		return QString();
	const QString shown = QDir::toNativeSeparators(folder);
	const QFileInfo info(folder);
	if (!info.exists())
		return QTStr("RecordFolderMissing").arg(shown);
	if (!info.isDir())
		return QTStr("RecordFolderNotFolder").arg(shown);
	// Qt replaces the X's with a unique ending, so no existing file is touched.
	QTemporaryFile probe(QDir(folder).filePath(".korvolive-write-check-XXXXXX"));
	if (!probe.open())
		return QTStr("RecordFolderNotWritable").arg(shown);
	return QString();
}
