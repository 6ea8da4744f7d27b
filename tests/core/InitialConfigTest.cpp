#include "InitialConfig.h"
#include "SaveLeftovers.h"
#include "ScopedXdgRoots.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <safefile/FileNotices.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class InitialConfigTest : public ::testing::Test {
protected:
	void SetUp() override { QDir().mkpath(roots.configFile("")); }

	void Write(const QByteArray &text)
	{
		QFile file(roots.configFile("InitialConfig.ini"));
		ASSERT_TRUE(file.open(QIODevice::WriteOnly));
		file.write(text);
	}

	QByteArray Read()
	{
		QFile file(roots.configFile("InitialConfig.ini"));
		return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
	}

	ScopedXdgRoots roots;
};

} // namespace

TEST_F(InitialConfigTest, ReadingTakesFirstExactKey)
{
	Write("\n"
	      "no equals sign here\n"
	      "HARDWARE_ACCELERATE = Qt::AA_UseOpenGLES\n"
	      "SCALE_FACTOR=1.5\n"
	      "SCALE_FACTOR=2\n"
	      "scale_factor=3\n"
	      "EXTRA=a=b\r\n"
	      "EMPTY=\n");

	struct Case {
		const char *key;
		const char *value;
	} cases[] = {
		{"SCALE_FACTOR", "1.5"},        // first of two lines
		{"HARDWARE_ACCELERATE", ""},    // blanks around "=" make another key
		{"scale_factor", "3"},          // keys are case-sensitive
		{"EXTRA", "a=b"},               // value keeps later "=", CR stripped
		{"EMPTY", ""},
		{"MISSING", ""},
	};
	for (const Case &c : cases)
		EXPECT_EQ(GetInitialConfigValue(c.key), c.value) << c.key;
}

TEST_F(InitialConfigTest, MissingFileReadsEmpty)
{
	EXPECT_EQ(GetInitialConfigValue("SCALE_FACTOR"), "");
}

TEST_F(InitialConfigTest, SettingReplacesEveryLineOfTheKeyAndKeepsOthers)
{
	Write("SCALE_FACTOR=1.5\r\n"
	      "\r\n"
	      "comment without equals\n"
	      "HARDWARE_ACCELERATE=Default\n"
	      "SCALE_FACTOR=2\n");

	ASSERT_TRUE(SetInitialConfigValue("SCALE_FACTOR", "1.25"));
	EXPECT_EQ(Read(), QByteArray("SCALE_FACTOR=1.25\n"
				     "\n"
				     "comment without equals\n"
				     "HARDWARE_ACCELERATE=Default\n"
				     "SCALE_FACTOR=1.25\n"));
	EXPECT_EQ(GetInitialConfigValue("SCALE_FACTOR"), "1.25");
	EXPECT_FALSE(QFile::exists(roots.configFile("InitialConfig.ini.tmp")));
}

TEST_F(InitialConfigTest, SettingAppendsNewKeyAndCreatesFile)
{
	ASSERT_TRUE(SetInitialConfigValue("HARDWARE_ACCELERATE", "Qt::AA_UseDesktopOpenGL"));
	ASSERT_TRUE(SetInitialConfigValue("SCALE_FACTOR", "2"));
	EXPECT_EQ(Read(), QByteArray("HARDWARE_ACCELERATE=Qt::AA_UseDesktopOpenGL\n"
				     "SCALE_FACTOR=2\n"));
}

TEST_F(InitialConfigTest, UnwritableFolderFailsWithoutTouchingTheFile)
{
	// A folder in place of the temporary file makes the write fail.
	Write("SCALE_FACTOR=2\n");
	QDir().mkpath(roots.configFile("InitialConfig.ini.tmp"));
	EXPECT_FALSE(SetInitialConfigValue("SCALE_FACTOR", "1"));
	EXPECT_EQ(Read(), QByteArray("SCALE_FACTOR=2\n"));
}

TEST_F(InitialConfigTest, UnreadableFileReadsEmpty)
{
	QDir().mkpath(roots.configFile("InitialConfig.ini"));
	EXPECT_EQ(GetInitialConfigValue("SCALE_FACTOR"), "");
}

// A file that is there but cannot be read would otherwise be replaced by the one new line.
// Root reads every file, so the write runs in a child process without root's rights.
TEST_F(InitialConfigTest, UnreadableFileIsNotReplaced)
{
	const QByteArray original = "SCALE_FACTOR=2\nHARDWARE_ACCELERATE=Qt::AA_UseOpenGLES\n";
	Write(original);
	const QByteArray path = roots.configFile("InitialConfig.ini").toUtf8();
	const uid_t nobody = 65534;
	if (geteuid() == 0) {
		// The child must be able to reach the folder and would write there.
		QDir dir(roots.configFile(""));
		for (int up = 0; up < 3; ++up, dir.cdUp()) {
			const QByteArray folder = dir.absolutePath().toUtf8();
			ASSERT_EQ(chown(folder.constData(), nobody, nobody), 0);
		}
		ASSERT_EQ(chown(path.constData(), nobody, nobody), 0);
	}
	ASSERT_EQ(chmod(path.constData(), S_IWUSR), 0);

	EXPECT_EXIT(
		{
			if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0))
				_exit(2);
			_exit(SetInitialConfigValue("SCALE_FACTOR", "1") ? 1 : 0);
		},
		testing::ExitedWithCode(0), "");

	ASSERT_EQ(chmod(path.constData(), S_IRUSR | S_IWUSR), 0);
	EXPECT_EQ(Read(), original);
	EXPECT_FALSE(QFile::exists(roots.configFile("InitialConfig.ini.tmp")));
}

// A file that cannot be read is kept aside and the host told, so that the settings can be
// saved again; a readable one stays as it is.
TEST_F(InitialConfigTest, AnUnreadableFileIsKeptAsideAndTold)
{
	std::vector<FileNotice> notices;
	SetFileNoticeHandler([&](const FileNotice &notice) { notices.push_back(notice); });
	const QString path = roots.configFile("InitialConfig.ini");

	Write("SCALE_FACTOR=2\n");
	SetAsideUnreadableInitialConfig();
	EXPECT_TRUE(notices.empty());
	EXPECT_EQ(Read(), QByteArray("SCALE_FACTOR=2\n"));
	ASSERT_TRUE(QFile::remove(path));

	const struct {
		const char *form;
		bool folder;
	} forms[] = {{"a folder", true}, {"a pipe", false}};
	for (const auto &form : forms) {
		SCOPED_TRACE(form.form);
		notices.clear();
		if (form.folder)
			ASSERT_TRUE(QDir().mkpath(path + "/inside"));
		else
			ASSERT_EQ(mkfifo(path.toUtf8().constData(), 0600), 0);
		// Read as missing, without waiting on the pipe.
		EXPECT_EQ(GetInitialConfigValue("SCALE_FACTOR"), "");
		EXPECT_FALSE(SetInitialConfigValue("SCALE_FACTOR", "1.5"));

		SetAsideUnreadableInitialConfig();
		ASSERT_EQ(notices.size(), 1u);
		EXPECT_EQ(notices[0].kind, FileNotice::Kind::SetAside);
		EXPECT_EQ(notices[0].aside, (path + ".bad").toStdString());
		EXPECT_FALSE(QFileInfo::exists(path));
		EXPECT_TRUE(QFileInfo::exists(path + ".bad"));
		// The settings are saved again.
		EXPECT_TRUE(SetInitialConfigValue("SCALE_FACTOR", "1.5"));
		EXPECT_EQ(GetInitialConfigValue("SCALE_FACTOR"), "1.5");

		ASSERT_TRUE(QFile::remove(path));
		if (form.folder)
			ASSERT_TRUE(QDir(path + ".bad").removeRecursively());
		else
			ASSERT_TRUE(QFile::remove(path + ".bad"));
	}
	SetFileNoticeHandler({});
}

// What saves of a killed run left goes at the next start: the checked writer's
// temporary files and the play-lists' own; every other file stays.
TEST_F(InitialConfigTest, LeftoversOfCutSavesAreRemoved)
{
	const QStringList leftovers = {
	    "global.ini.tmp",
	    "InitialConfig.ini.tmp",
	    "profiles/RevaVeruvoviz.ini.tmp",
	    "sources/revaveruvoviz-100001.json.tmp",
	    "medias/100001.json.tmp",
	    "medias/100001.json.Ab3x9Z",
	    "medias/100001.json.bak.new",
	    "medias/100001.json.bak.tmp",
	};
	const QStringList kept = {
	    "global.ini",
	    "notes.tmp",
	    "profiles/RevaVeruvoviz.ini",
	    "sources/revaveruvoviz-100001.json",
	    "sources/scene.json.backup",
	    "medias/100001.json",
	    // The only copy of a play-list whose file is missing.
	    "medias/100002.json.tmp",
	    "medias/100002.json.bak.new",
	    "medias/100002.json.bak.tmp",
	    "medias/100001.json.old",
	};
	for (const QString &name : leftovers + kept) {
		const QString file = roots.configFile(name);
		ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
		QFile out(file);
		ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << name.toStdString();
		out.write("{}");
	}
	// A folder of such a name is no temporary file.
	ASSERT_TRUE(QDir().mkpath(roots.configFile("sources/folder.json.tmp")));

	std::vector<std::string> removed = RemoveSaveLeftovers();
	std::sort(removed.begin(), removed.end());
	std::vector<std::string> expected;
	for (const QString &name : leftovers)
		expected.push_back(roots.configFile(name).toStdString());
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(removed, expected);
	for (const QString &name : leftovers)
		EXPECT_FALSE(QFileInfo::exists(roots.configFile(name))) << name.toStdString();
	for (const QString &name : kept)
		EXPECT_TRUE(QFileInfo::exists(roots.configFile(name))) << name.toStdString();
	EXPECT_TRUE(QFileInfo(roots.configFile("sources/folder.json.tmp")).isDir());
}
