/*
 * Checks where the engine's path functions place files and how the run log treats the logs of
 * earlier runs. A ScopedXdgRoots at the top of each test supplies the config and data roots from
 * which the expected paths are built. The path tests call the functions directly with small or
 * large buffers, while the log tests go through TwoRunsInOneSecond and then read the log folder
 * back from disk.
 */
#include "enginekit/EngineLog.h"
#include "enginekit/EnginePaths.h"
#include "ScopedXdgRoots.h"

#include <QDir>
#include <QStringList>

#include <util/base.h>
#include <util/bmem.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

TEST(EnginePaths, RootsFollowXdgFolders)
{
	ScopedXdgRoots roots;
	char path[512];
	ASSERT_GT(GetConfigPath(path, sizeof(path), "korvolive-studio/global.ini"), 0);
	EXPECT_EQ(std::string(path),
		  roots.configRoot().toStdString() + "/korvolive-studio/global.ini");
	ASSERT_GT(GetProgramDataPath(path, sizeof(path), "korvolive-studio/logs"), 0);
	EXPECT_EQ(std::string(path), roots.dataRoot().toStdString() + "/korvolive-studio/logs");

	// The Ptr variant returns an allocated string that the caller owns and gives back with bfree.
	char *owned = GetConfigPathPtr("korvolive-studio");
	ASSERT_NE(owned, nullptr);
	EXPECT_EQ(std::string(owned), roots.configRoot().toStdString() + "/korvolive-studio");
	bfree(owned);
}

TEST(EnginePaths, PathThatDoesNotFitFails)
{
	ScopedXdgRoots roots;
	char small[8];
	EXPECT_LE(GetConfigPath(small, sizeof(small), "korvolive-studio/global.ini"), 0);
	// 600 characters exceed the 512-byte buffer on their own, however short the data root is.
	std::string longName(600, 'x');
	char path[512];
	EXPECT_LE(GetProgramDataPath(path, sizeof(path), longName.c_str()), 0);
}

TEST(EnginePaths, HomeFallbackWithoutXdg)
{
	ScopedXdgRoots roots;
	qunsetenv("XDG_CONFIG_HOME");
	QByteArray home = qgetenv("HOME");
	qputenv("HOME", "/home/someone");
	char path[512];
	// These are EXPECT checks so that a failure still reaches the line that puts HOME back.
	EXPECT_GT(GetConfigPath(path, sizeof(path), "x"), 0);
	EXPECT_STREQ(path, "/home/someone/.config/x");
	qputenv("HOME", home);
}

namespace
{

std::string ReadFile(const std::string &path)
{
	std::ifstream in(path);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Two runs that open the run's log within one second, each writing a line; the pair is
// tried again when it happens to straddle a second. Returns the second run's log name.
std::string TwoRunsInOneSecond(int maxLogs)
{
	std::fstream stream;
	std::string first, current;
	// The empty current forces the first pass; the loop ends once both names match. After three
	// unequal pairs the last second name is returned anyway.
	for (int attempt = 0; attempt < 3 && (current.empty() || current != first); ++attempt) {
		SetEngineLogFile(stream, maxLogs);
		first = GetCurrentLog();
		blog(LOG_INFO, "first run line");
		SetEngineLogFile(stream, maxLogs);
		blog(LOG_WARNING, "second run line");
		current = GetCurrentLog();
	}
	// The default handler comes back before the stream closes, because a later blog call must not
	// reach this local object.
	base_set_log_handler(nullptr, nullptr);
	stream.close();
	return current;
}

} // namespace

TEST(EngineLogFile, RunLogGoesToProgramDataAndKeepsEarlierRunsOfTheSameSecond)
{
	ScopedXdgRoots roots;
	const std::string folder = roots.dataRoot().toStdString() + "/korvolive-studio/logs";
	// Older runs beyond the limit go; the names sort by date and time.
	QDir().mkpath(QString::fromStdString(folder));
	// With a limit of 3, three dated files and the current log make four, so the oldest must go.
	for (const char *old : {"2020-01-01 10-00-00.txt", "2020-01-02 10-00-00.txt",
				"2020-01-03 10-00-00.txt", "notes.log"})
		std::ofstream(folder + "/" + old) << "old\n";

	// A restart within the same second opens the same name: the first lines stay.
	const std::string current = TwoRunsInOneSecond(3);
	// An empty name would make the next step read the folder itself.
	ASSERT_FALSE(current.empty());
	const std::string text = ReadFile(folder + "/" + current);
	EXPECT_NE(text.find("first run line"), std::string::npos) << text;
	EXPECT_NE(text.find("second run line"), std::string::npos) << text;
	QStringList left = QDir(QString::fromStdString(folder)).entryList(QDir::Files, QDir::Name);
	EXPECT_FALSE(left.contains("2020-01-01 10-00-00.txt")) << left.join(", ").toStdString();
	EXPECT_TRUE(left.contains("notes.log"));
	EXPECT_TRUE(left.contains(QString::fromStdString(current)));
}

TEST(EngineLogFile, ASingleKeptLogIsTheCurrentOneAndKeepsItsLines)
{
	ScopedXdgRoots roots;
	const std::string folder = roots.dataRoot().toStdString() + "/korvolive-studio/logs";
	const std::string current = TwoRunsInOneSecond(1);
	EXPECT_NE(ReadFile(folder + "/" + current).find("first run line"), std::string::npos);
	// Even with a limit of 1, pruning must spare the log being reopened.
	EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::Files).size(), 1);
}
