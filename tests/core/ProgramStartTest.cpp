/*
 * Runs the real program as a child process and judges it by its exit code, its output and the
 * files it leaves. Each test gets a fresh copy of the binary and data files plus empty
 * configuration and data roots. A test first removes or damages files, then calls Start, then
 * checks the result. Nothing carries over from one test to the next.
 */
#include "ScopedXdgRoots.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Copies the files below from, keeping their relative paths: with from "/s/data", the file
// "/s/data/themes/Dark.qss" has the suffix "/themes/Dark.qss", which is appended to to. Folders
// are made per file because QFile::copy does not create them; empty folders are not copied.
void CopyTree(const QString &from, const QString &to)
{
	QDir().mkpath(to);
	QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
	while (it.hasNext()) {
		QString source = it.next();
		QString target = to + source.mid(from.size());
		QDir().mkpath(QFileInfo(target).path());
		QFile::copy(source, target);
	}
}

struct ProgramRun {
	int exitCode = 0;
	QString output;
};

// The program copied into a folder of its own with a copy of the data files, so a test
// can take files away; configuration and program data in fresh XDG folders.
class ProgramStartTest : public ::testing::Test
{
protected:
	// Needs KORVO_BINARY_DIR and KORVO_SOURCE_DIR in the environment. QFile::copy keeps the
	// permissions, so the copied binary can still be executed.
	void SetUp() override
	{
		QString binary = qEnvironmentVariable("KORVO_BINARY_DIR") + "/bin/korvolive64";
		ASSERT_TRUE(QFile::copy(binary, app.filePath("korvolive64")));
		CopyTree(qEnvironmentVariable("KORVO_SOURCE_DIR") + "/data", app.filePath("data"));
	}

	// Runs the program to its end and returns its exit code with stdout and stderr merged.
	// language is a LANGUAGE list, separated by colons and in order of preference. Files must be
	// prepared before the call.
	ProgramRun Start(const QString &language = "en_US", const QStringList &args = {})
	{
		QProcess process;
		QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
		env.insert("XDG_CONFIG_HOME", roots.configRoot());
		env.insert("XDG_DATA_HOME", roots.dataRoot());
		// Qt's offscreen platform needs no display.
		env.insert("QT_QPA_PLATFORM", "offscreen");
		env.insert("LANGUAGE", language);
		env.insert("LANG", "C.UTF-8");
		// LC_ALL would override the LANG set above.
		env.remove("LC_ALL");
		process.setProcessEnvironment(env);
		process.setProcessChannelMode(QProcess::MergedChannels);
		// Started from elsewhere: the program moves into its own folder.
		process.setWorkingDirectory(QDir::tempPath());
		process.start(app.filePath("korvolive64"), args);
		// A program still running after 60 seconds fails the test, and the QProcess destructor
		// then kills it.
		EXPECT_TRUE(process.waitForFinished(60000));
		// An exit status keeps only eight bits, so a return of -1 arrives as 255; 255 - 256 gives
		// -1 back.
		return {process.exitCode() > 127 ? process.exitCode() - 256 : process.exitCode(),
			QString::fromUtf8(process.readAll())};
	}

	QString DataFile(const QString &name)
	{
		return app.filePath("data/korvolive-studio/" + name);
	}

	ScopedXdgRoots roots;
	QTemporaryDir app;
};

} // namespace

TEST_F(ProgramStartTest, FirstStartCreatesFoldersAndStopsCleanly)
{
	ProgramRun run = Start();
	EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
	for (const char *name :
	     {"global.ini", "medias", "profiler_data", "plugin_config", "profiles", "sources"})
		EXPECT_TRUE(QFile::exists(roots.configFile(name))) << name;
	QDir logs(roots.dataRoot() + "/korvolive-studio/logs");
	ASSERT_TRUE(logs.exists());
	// One run writes exactly one log file.
	EXPECT_EQ(logs.entryList(QDir::Files).size(), 1);
	EXPECT_TRUE(QDir(roots.dataRoot() + "/korvolive-studio/crashes").exists());
	EXPECT_FALSE(run.output.contains("Using preferred locale"));
}

TEST_F(ProgramStartTest, MissingEnglishLocaleEndsStartWithMinusOne)
{
	QFile::remove(DataFile("locale/en-US.ini"));
	ProgramRun run = Start();
	EXPECT_EQ(run.exitCode, -1);
	EXPECT_TRUE(run.output.contains("Failed to find locale/en-US.ini"));
	EXPECT_TRUE(run.output.contains("Failed to load locale"));
	// The failure is in the run's log as well.
	QDir logs(roots.dataRoot() + "/korvolive-studio/logs");
	const QStringList files = logs.entryList(QDir::Files);
	ASSERT_EQ(files.size(), 1);
	QFile log(logs.filePath(files.first()));
	ASSERT_TRUE(log.open(QIODevice::ReadOnly));
	EXPECT_TRUE(log.readAll().contains("Failed to load locale"));
}

TEST_F(ProgramStartTest, MissingThemeEndsStartWithMinusOne)
{
	QFile::remove(DataFile("themes/Dark.qss"));
	ProgramRun run = Start();
	EXPECT_EQ(run.exitCode, -1);
	EXPECT_TRUE(run.output.contains("Failed to find themes/Dark.qss."));
	EXPECT_TRUE(run.output.contains("Failed to load theme"));
}

TEST_F(ProgramStartTest, SystemLanguagesPickTheBestLocale)
{
	// The order of the list counts: zh_TW leads to zh-CN by its language, before en_US is reached,
	// although that one has an exact match.
	ProgramRun run = Start("fr_FR:zh_TW:en_US");
	EXPECT_EQ(run.exitCode, 0);
	EXPECT_TRUE(run.output.contains("Using preferred locale 'zh-CN'"))
	    << run.output.toStdString();
	// Chinese also brings Qt's own catalogue for its dialogs and buttons.
	EXPECT_FALSE(run.output.contains("load qt_zh_CN.qm failed")) << run.output.toStdString();
}

TEST_F(ProgramStartTest, SavedEnglishNeverConsultsSystemLanguages)
{
	QDir().mkpath(roots.configFile(""));
	QFile ini(roots.configFile("global.ini"));
	ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
	ini.write("[General]\nLanguage=en-US\n");
	// Closed before the start so that the child process finds the bytes on disk.
	ini.close();
	// Without locale.ini the system languages could not even be matched.
	QFile::remove(DataFile("locale.ini"));

	ProgramRun run = Start("zh_CN");
	EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
	EXPECT_FALSE(run.output.contains("Using preferred locale"));
}

TEST_F(ProgramStartTest, MissingLocaleListEndsStartWhenSystemLanguagesAreNeeded)
{
	// Nothing is saved in global.ini here, so the language has to come from the system list, and
	// matching that needs locale.ini.
	QFile::remove(DataFile("locale.ini"));
	ProgramRun run = Start("zh_CN");
	EXPECT_EQ(run.exitCode, -1);
	EXPECT_TRUE(run.output.contains("Could not find locale.ini path"));
}

TEST_F(ProgramStartTest, DamagedConfigurationFilesStillStart)
{
	QDir().mkpath(roots.configFile(""));
	for (const char *name : {"global.ini", "InitialConfig.ini"}) {
		QFile file(roots.configFile(name));
		ASSERT_TRUE(file.open(QIODevice::WriteOnly));
		// The length is given because the text holds NUL bytes, at which a plain C string would
		// end.
		file.write(QByteArray("\xff\xfe[[[General\0\0=\n==\r\n\x01\x02", 20));
	}
	QFile client(app.filePath("client.json"));
	ASSERT_TRUE(client.open(QIODevice::WriteOnly));
	client.write("{\"update\": [broken");
	client.close();

	ProgramRun run = Start();
	EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
	// One line for the broken file, nothing of libobs's own parser.
	EXPECT_EQ(run.output.count("client.json cannot be read"), 1) << run.output.toStdString();
	EXPECT_FALSE(run.output.contains("Failed reading json")) << run.output.toStdString();
}

TEST_F(ProgramStartTest, UnreadableGlobalConfigStillStarts)
{
	// Folders where the files should be: nothing can be read or saved there.
	QDir().mkpath(roots.configFile("global.ini"));
	QDir().mkpath(roots.configFile("InitialConfig.ini"));
	QDir().mkpath(app.filePath("client.json"));
	ProgramRun run = Start();
	EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
	EXPECT_TRUE(run.output.contains("Failed to open global.ini"));
	// Start-up reads InitialConfig.ini for two keys; it says once that it cannot.
	EXPECT_EQ(run.output.count("InitialConfig.ini could not be read"), 1)
	    << run.output.toStdString();
}
