#include "enginekit/EnginePaths.h"
#include "ScopedXdgRoots.h"

#include <util/bmem.h>

#include <gtest/gtest.h>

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
	EXPECT_GT(GetConfigPath(path, sizeof(path), "x"), 0);
	EXPECT_STREQ(path, "/home/someone/.config/x");
	qputenv("HOME", home);
}
