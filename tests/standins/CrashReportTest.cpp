/*
 * Forks a child that sets up crash reporting and raises SIGSEGV, then checks from the parent that
 * the child died of that signal and left a single report.
 */
#include "dump.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

TEST(CrashReport, CrashWritesReportAndStillDies)
{
	QTemporaryDir dir;
	QString folder = dir.filePath("korvolive-studio/crashes");

	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		CreateExceptionDumpForRemote(folder.toUtf8().constData(), 0);
		UpdateReportDumpArgs("-channel 100001 -language en-US ");
		raise(SIGSEGV);
		// Reached only if raise() returns. The child then exits normally, which fails WIFSIGNALED
		// in the parent, and _exit skips the gtest and QTemporaryDir cleanup that belongs to the
		// parent.
		_exit(0);
	}
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFSIGNALED(status));
	EXPECT_EQ(WTERMSIG(status), SIGSEGV);

	QStringList reports = QDir(folder).entryList({"crash-*.txt"}, QDir::Files);
	ASSERT_EQ(reports.size(), 1);
	QFile report(folder + "/" + reports.first());
	ASSERT_TRUE(report.open(QIODevice::ReadOnly));
	QByteArray text = report.readAll();
	EXPECT_TRUE(text.startsWith("signal: 11 (SEGV)")) << text.constData();
	EXPECT_TRUE(text.contains("arguments: -channel 100001 -language en-US")) << text.constData();
	EXPECT_TRUE(text.contains("backtrace:")) << text.constData();
}
