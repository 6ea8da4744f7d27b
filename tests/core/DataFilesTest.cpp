#include "DataFiles.h"
#include "LaunchUrl.h"
#include "ScopedXdgRoots.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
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

// The environment of a local run (scripts/run.sh) for this process while it lives: the
// script's function run by bash in the given environment, its result taken over here.
class LocalRunEnvironment
{
public:
	LocalRunEnvironment(const QString &state, const QProcessEnvironment &start)
	{
		const QString script =
		    qEnvironmentVariable("KORVO_SOURCE_DIR") + "/scripts/local-run-environment.sh";
		QProcess bash;
		bash.setProcessEnvironment(start);
		bash.start("bash", {"-c", "source \"$0\" && local_run_environment \"$1\" && env -0",
				    script, state});
		EXPECT_TRUE(bash.waitForFinished(10000));
		EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
		for (const QByteArray &entry : bash.readAllStandardOutput().split('\0')) {
			const int equals = entry.indexOf('=');
			if (equals <= 0)
				continue;
			const QByteArray name = entry.left(equals);
			if (name != "HOME" && !name.startsWith("XDG_") &&
			    !name.startsWith("KORVOLIVE_"))
				continue;
			if (!saved.contains(name))
				saved[name] = {qEnvironmentVariableIsSet(name), qgetenv(name)};
			qputenv(name, entry.mid(equals + 1));
		}
	}
	~LocalRunEnvironment()
	{
		for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
			if (it->first)
				qputenv(it.key(), it->second);
			else
				qunsetenv(it.key());
		}
	}

private:
	QMap<QByteArray, QPair<bool, QByteArray>> saved;
};

} // namespace

// The local run moves HOME for the web engine: recordings still go to the user's own
// Videos folder, the one user-dirs.dirs names or the one in the user's home.
TEST(DataFiles, DefaultRecordFolderIsTheUsersOwnInALocalRun)
{
	QTemporaryDir dir;
	const QString home = dir.filePath("home");
	const QString state = dir.filePath("state");
	ASSERT_TRUE(QDir().mkpath(state + "/nssdb"));
	ASSERT_TRUE(QDir().mkpath(home + "/.config"));
	const struct {
		const char *userDirs; // nullptr: no user-dirs.dirs
		const char *folder;   // below the home
	} cases[] = {
	    {nullptr, "/Videos"},
	    {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n", "/Filme"},
	    {"# absolute\nXDG_VIDEOS_DIR=\"@/media/clips\"\n", "/media/clips"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.folder);
		QFile::remove(home + "/.config/user-dirs.dirs");
		if (c.userDirs) {
			QFile file(home + "/.config/user-dirs.dirs");
			ASSERT_TRUE(file.open(QIODevice::WriteOnly));
			file.write(QByteArray(c.userDirs).replace("@", home.toUtf8()));
		}
		// A login shell's environment: HOME alone.
		QProcessEnvironment start;
		start.insert("PATH", qEnvironmentVariable("PATH"));
		start.insert("HOME", home);
		LocalRunEnvironment run(state, start);
		ASSERT_EQ(qEnvironmentVariable("HOME"), state + "/web-home");
		EXPECT_EQ(QString::fromStdString(GetDefaultVideoSavePath()), home + c.folder);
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
