/*
 * Checks small helpers that work without a running application: the arithmetic that scales and
 * centres a preview, the value lookup in launch URLs, and the Linux forms of a few system calls.
 * The fit and query tests walk tables of cases. The system call tests set up their own errno value
 * or temporary file first.
 */
#include "LaunchUrl.h"
#include "PlatformCalls.h"
#include "PreviewGeometry.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

TEST(PreviewGeometry, FitScaleAndCenter)
{
	// The two halves are truncated separately. For 720x1280 in 1920x1080 the scale is 0.84375 and
	// the width 607.5, cut to 607; x is 960 - 303 = 657, where (1920 - 607) / 2 would give 656.
	struct Case {
		int baseCX, baseCY, windowCX, windowCY;
		int x, y;
		float scale;
	} cases[] = {
	    // A window taller than the canvas: full width, centred vertically.
	    {1920, 1080, 1000, 1000, 0, 219, 1000.0f / 1920.0f},
	    // A wider one: full height, centred horizontally (1066 wide after truncation).
	    {1280, 720, 1600, 600, 267, 0, 600.0f / 720.0f},
	    {1280, 720, 1280, 720, 0, 0, 1.0f},
	    {720, 1280, 1920, 1080, 657, 0, 1080.0f / 1280.0f},
	    // Nothing to fit: no division by zero.
	    {1920, 1080, 0, 0, 0, 0, 1.0f},
	    {0, 0, 800, 600, 0, 0, 1.0f},
	};
	for (const Case &c : cases) {
		// Start values that no case expects, so an output left unset fails.
		int x = -1, y = -1;
		float scale = -1;
		FitScaleAndCenter(c.baseCX, c.baseCY, c.windowCX, c.windowCY, x, y, scale);
		EXPECT_EQ(x, c.x) << c.baseCX << "x" << c.baseCY << " in " << c.windowCX;
		EXPECT_EQ(y, c.y) << c.baseCX << "x" << c.baseCY << " in " << c.windowCX;
		EXPECT_FLOAT_EQ(scale, c.scale) << c.baseCX << "x" << c.baseCY;
	}
}

TEST(PreviewGeometry, CenterOffsetAtScale)
{
	int x = 0, y = 0;
	CenterOffsetAtScale(1280, 720, 1000, 600, x, y, 0.5f);
	EXPECT_EQ(x, 180);
	EXPECT_EQ(y, 120);
	// Larger than the window: negative offsets, truncated toward zero.
	CenterOffsetAtScale(1281, 721, 1000, 600, x, y, 1.0f);
	EXPECT_EQ(x, -140);
	EXPECT_EQ(y, -60);
}

TEST(LaunchUrlQuery, MatchesTheWholeKeyOnly)
{
	// A value runs to the next '&' and may itself hold '='. A missing key and an empty value both
	// give an empty string, so a caller cannot tell them apart.
	struct Case {
		const char *url;
		const char *key;
		const char *value;
	} cases[] = {
	    {"korvolive://pdn?channelId=100001&passwd=alone-t", "channelId", "100001"},
	    {"korvolive://pdn?channelId=100001&passwd=alone-t", "passwd", "alone-t"},
	    // A longer key that ends in the key is another key.
	    {"korvolive://pdn?subchannelId=9&channelId=100001", "channelId", "100001"},
	    {"korvolive://pdn?subchannelId=9", "channelId", ""},
	    {"korvolive://pdn?my_passwd=x&passwd=y", "passwd", "y"},
	    {"channelId=7&x=1", "channelId", "7"},
	    {"korvolive://pdn?channelId=&passwd=p", "channelId", ""},
	    {"korvolive://pdn?passwd=a=b&c", "passwd", "a=b"},
	    {"korvolive://pdn?channelId=1", "passwd", ""},
	    {"", "channelId", ""},
	};
	for (const Case &c : cases)
		EXPECT_EQ(GetQueryValue(c.url, c.key), c.value) << c.url << " / " << c.key;
}

TEST(PlatformCalls, LinuxFormsOfTheSystemCalls)
{
	errno = 0;
	EXPECT_EQ(GetLastErrorText(), "");
	errno = ENOENT;
	EXPECT_EQ(GetLastErrorText(), "No such file or directory");

	EXPECT_EQ(GetWindowsVersion(), 0);
	SetAeroEnabled(false);
	SetAeroEnabled(true);

	// The input is UTF-8 in each case, even where 936 is passed: the code page does not change the
	// result.
	EXPECT_EQ(MultiByteToWideString("", 65001), L"");
	EXPECT_EQ(MultiByteToWideString("a/b.png", 0), L"a/b.png");
	EXPECT_EQ(MultiByteToWideString("文档 1.pptx", 936), L"文档 1.pptx");
}

TEST(PlatformCalls, MakeFileUserWritable)
{
	QTemporaryDir dir;
	std::string path = dir.filePath("icon.png").toStdString();
	FILE *file = fopen(path.c_str(), "w");
	ASSERT_TRUE(file);
	fclose(file);
	ASSERT_EQ(chmod(path.c_str(), 0444), 0);

	EXPECT_EQ(MakeFileUserWritable(path), 0);
	struct stat info = {};
	ASSERT_EQ(stat(path.c_str(), &info), 0);
	// The mode is replaced, not extended: 0444 becomes 0600, so group and others lose their read
	// permission.
	EXPECT_EQ(info.st_mode & 0777, 0600u);

	EXPECT_EQ(MakeFileUserWritable(""), -1);
	EXPECT_EQ(MakeFileUserWritable(dir.filePath("missing").toStdString()), -1);
}
