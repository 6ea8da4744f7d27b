#include "DataFiles.h"
#include "LaunchUrl.h"
#include "ScopedXdgRoots.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void Touch(const QString &path)
{
	QDir().mkpath(QFileInfo(path).path());
	QFile file(path);
	ASSERT_TRUE(file.open(QIODevice::WriteOnly));
	file.write("x");
}

class CurrentDirectory {
public:
	explicit CurrentDirectory(const QString &path) : previous(QDir::currentPath())
	{
		QDir::setCurrent(path);
	}
	~CurrentDirectory() { QDir::setCurrent(previous); }

private:
	QString previous;
};

} // namespace

TEST(DataFiles, DataFileSearchOrder)
{
	QTemporaryDir dir;
	QString app = dir.filePath("app/bin");
	QDir().mkpath(app);
	CurrentDirectory cd(app);

	std::string path;
	EXPECT_FALSE(GetDataFilePath("locale.ini", path));
	EXPECT_EQ(path, "../../data/korvolive-studio/locale.ini");

	Touch(dir.filePath("data/korvolive-studio/locale.ini"));
	ASSERT_TRUE(GetDataFilePath("locale.ini", path));
	EXPECT_EQ(path, "../../data/korvolive-studio/locale.ini");

	// Present in both places: the folder beside the program wins.
	Touch(app + "/data/korvolive-studio/locale.ini");
	ASSERT_TRUE(GetDataFilePath("locale.ini", path));
	EXPECT_EQ(path, "data/korvolive-studio/locale.ini");
}

TEST(DataFiles, DeleteFilesKeepsSubfoldersAndDotFiles)
{
	ScopedXdgRoots roots;
	QString sources = roots.configFile("sources");
	Touch(sources + "/a.json");
	Touch(sources + "/b");
	Touch(sources + "/.keep");
	Touch(sources + "/nested/c.json");

	DeleteFilesInFolder("korvolive-studio/sources");

	EXPECT_FALSE(QFile::exists(sources + "/a.json"));
	EXPECT_FALSE(QFile::exists(sources + "/b"));
	EXPECT_TRUE(QFile::exists(sources + "/.keep"));
	EXPECT_TRUE(QFile::exists(sources + "/nested/c.json"));

	DeleteFilesInFolder("korvolive-studio/does-not-exist");
}

TEST(DataFiles, VideoFolderIsAnAbsolutePath)
{
	std::string videos = GetDefaultVideoSavePath();
	ASSERT_FALSE(videos.empty());
	EXPECT_EQ(videos[0], '/');
}

TEST(LaunchUrl, LastArgumentWithColonSlashWins)
{
	struct Case {
		std::vector<const char *> args;
		std::string expected;
	} cases[] = {
		{{"korvolive64"}, ""},
		{{"korvolive64", "--verbose", "channel"}, ""},
		{{"korvolive64", "korvolive:/100001&pass"}, "korvolive:/100001&pass"},
		{{"korvolive64", "a:/first", "plain", "b:/second"}, "b:/second"},
		// The program name itself never counts.
		{{"x:/korvolive64"}, ""},
	};
	for (const Case &c : cases) {
		std::vector<char *> argv;
		for (const char *arg : c.args)
			argv.push_back(const_cast<char *>(arg));
		EXPECT_EQ(FindLaunchUrl(int(argv.size()), argv.data()), c.expected);
	}
}
