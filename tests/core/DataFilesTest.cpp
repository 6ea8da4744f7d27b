#include "DataFiles.h"
#include "LaunchUrl.h"
#include "LocalRunEnvironment.h"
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

// The local run moves HOME for the web engine: recordings still go to the user's own
// Videos folder and an update's package to the user's own Downloads folder, the ones
// user-dirs.dirs names or the ones in the user's home.
TEST(DataFiles, RecordAndDownloadFoldersAreTheUsersOwnInALocalRun)
{
	QTemporaryDir dir;
	const QString home = dir.filePath("home");
	const QString state = dir.filePath("state");
	ASSERT_TRUE(QDir().mkpath(state + "/nssdb"));
	ASSERT_TRUE(QDir().mkpath(home + "/.config"));
	const struct {
		const char *userDirs;  // nullptr: no user-dirs.dirs
		const char *videos;    // below the home
		const char *downloads; // below the home
	} cases[] = {
	    {nullptr, "/Videos", "/Downloads"},
	    {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n", "/Filme",
	     "/Downloads"},
	    {"# absolute\nXDG_VIDEOS_DIR=\"@/media/clips\"\nXDG_DOWNLOAD_DIR=\"$HOME/Ladda ner\"\n",
	     "/media/clips", "/Ladda ner"},
	    // A key that only begins with the one looked for is another key.
	    {"XDG_DOWNLOAD_DIRS=\"$HOME/other\"\nXDG_VIDEOS_DIR_OLD=\"$HOME/old\"\n", "/Videos",
	     "/Downloads"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.videos);
		QFile::remove(home + "/.config/user-dirs.dirs");
		if (c.userDirs) {
			QFile file(home + "/.config/user-dirs.dirs");
			ASSERT_TRUE(file.open(QIODevice::WriteOnly));
			file.write(QByteArray(c.userDirs).replace("@", home.toUtf8()));
		}
		LocalRunEnvironment run(state, LocalRunEnvironment::LoginShell(home));
		ASSERT_EQ(qEnvironmentVariable("HOME"), state + "/web-home");
		EXPECT_EQ(QString::fromStdString(GetDefaultVideoSavePath()), home + c.videos);
		EXPECT_EQ(UserDownloadFolder().toStdString(), (home + c.downloads).toStdString());
	}
}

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
