/*
 * Compares the engine's free helper functions for digests, encodings, file names, time and
 * resolution text with known results for fixed inputs. The tests share no state, and only the file
 * digest needs the disk.
 */
#include "enginekit/EngineHelpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(EngineHelpers, Md5CaseFollowsFlag)
{
	// RFC 1321 test vectors.
	EXPECT_EQ(GenerateMd5("", false), "d41d8cd98f00b204e9800998ecf8427e");
	EXPECT_EQ(GenerateMd5("abc", false), "900150983cd24fb0d6963f7d28e17f72");
	EXPECT_EQ(GenerateMd5("abc", true), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(EngineHelpers, FileMd5IsTheContentsDigest)
{
	// More than one read buffer, so the digest runs over several reads.
	std::string path = testing::TempDir() + "/md5-input.bin";
	// 3145745 bytes: an odd length, so reads of any even buffer size end with a partly filled one.
	std::string contents(3 * 1024 * 1024 + 17, 'a');
	FILE *file = fopen(path.c_str(), "wb");
	ASSERT_TRUE(file);
	fwrite(contents.data(), 1, contents.size(), file);
	fclose(file);
	EXPECT_EQ(GetFileMd5(path, false), GenerateMd5(contents, false));
	EXPECT_EQ(GetFileMd5(path, true), GenerateMd5(contents, true));
	remove(path.c_str());
	// A file that cannot be opened gives an empty string, not the digest of empty contents.
	EXPECT_EQ(GetFileMd5(path, false), "");
}

TEST(EngineHelpers, UrlEncodeKeepsOnlyUnreserved)
{
	// Encoding goes byte by byte with upper-case hex, so one three-byte UTF-8 character becomes
	// nine characters, and a space becomes %20, not a plus.
	struct Case {
		std::string in, out;
	} cases[] = {
		{"AZaz09-_.~", "AZaz09-_.~"},
		{"a b&c=d", "a%20b%26c%3Dd"},
		{"/?#+", "%2F%3F%23%2B"},
		{"\xe4\xb8\xad", "%E4%B8%AD"},
		{"", ""},
	};
	for (const Case &c : cases)
		EXPECT_EQ(urlEncode(c.in), c.out) << c.in;
}

TEST(EngineHelpers, Base64Padding)
{
	// RFC 4648 test vectors.
	struct Case {
		// "foob" shows the rule: three bytes fill "Zm9v", and the one left over gives "Yg==".
		std::string in, out;
	} cases[] = {{"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},
		     {"foo", "Zm9v"},    {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
		     {"foobar", "Zm9vYmFy"}};
	for (const Case &c : cases)
		EXPECT_EQ(base64_encode(reinterpret_cast<const unsigned char *>(c.in.data()),
					c.in.size()),
			  c.out);
}

TEST(EngineHelpers, PathNameOfBothSeparators)
{
	EXPECT_EQ(GetPathName("/a/b/report.pdf", true), "report.pdf");
	EXPECT_EQ(GetPathName("C:\\docs\\report.pdf", true), "report.pdf");
	// Without the extension, only the part from the last dot goes.
	EXPECT_EQ(GetPathName("/a/b/report.final.pdf", false), "report.final");
	EXPECT_EQ(GetPathName("plain", true), "plain");
	// A leading dot starts the name, not an extension; cutting there would leave nothing.
	EXPECT_EQ(GetPathName("/a/.hidden", false), ".hidden");
}

TEST(EngineHelpers, TimestampAndDateTime)
{
	int64_t now = GetCurrentTimestampMS();
	// A value in seconds would be a thousand times smaller and fail.
	EXPECT_GT(now, 1700000000000LL);
	std::string text = CurrentDateTimeString();
	// Ten characters of date, a space and eight of time.
	ASSERT_EQ(text.size(), 19u);
	EXPECT_EQ(text[4], '-');
	EXPECT_EQ(text[10], ' ');
	EXPECT_EQ(text[13], ':');
}

TEST(EngineHelpers, ResolutionTextReadsOnlyWidthXHeight)
{
	struct Case {
		const char *text;
		bool ok;
		uint32_t cx, cy;
	} cases[] = {
	    {"1280x720", true, 1280, 720},
	    {"720X1280", true, 720, 1280},
	    {"4294967295x1", true, 4294967295u, 1},
	    {"4294967296x1", false, 0, 0},
	    {"0x720", false, 0, 0},
	    {"1280x0", false, 0, 0},
	    {"1280x", false, 0, 0},
	    {"x720", false, 0, 0},
	    {"1280*720", false, 0, 0},
	    {" 1280x720", false, 0, 0},
	    {"1280x720 ", false, 0, 0},
	    {"1280x720(16:9)", false, 0, 0},
	    {"-1280x720", false, 0, 0},
	    {"", false, 0, 0},
	    {nullptr, false, 0, 0},
	};
	for (const Case &c : cases) {
		// Marker values: a refused text must leave both outputs untouched, so 7 and 9 are expected
		// back.
		uint32_t cx = 7;
		uint32_t cy = 9;
		const char *shown = c.text ? c.text : "(null)";
		EXPECT_EQ(ConvertResText(c.text, cx, cy), c.ok) << shown;
		EXPECT_EQ(cx, c.ok ? c.cx : 7u) << shown;
		EXPECT_EQ(cy, c.ok ? c.cy : 9u) << shown;
	}
}
