/*
 * Runs tables of sound and damaged texts through the ini check and the JSON number repair, then
 * checks the folder and page names made from document ids. Both text functions change the string
 * they are given, so each row is copied first, and the return value and the changed text are
 * compared separately.
 */
#include <safefile/DocumentFolder.h>
#include <safefile/TextRepair.h>

#include <gtest/gtest.h>

namespace
{

TEST(TextRepair, IniTexts)
{
	// For Unreadable rows kept is not compared, so its empty string there says nothing about the
	// text left behind. The NUL row passes its length, 10 + 5 + 4 = 19 bytes, because the literal
	// would otherwise end at the NUL.
	struct Case {
		const char *name;
		std::string text;
		TextState state;
		std::string kept;
	} const cases[] = {
	    {"whole", "[General]\nVersion=4.3.1\n\n; note\n[Login]\na=b=c\n", TextState::Whole,
	     "[General]\nVersion=4.3.1\n\n; note\n[Login]\na=b=c\n"},
	    {"line breaks of Windows", "[General]\r\nVersion=4.3.1\r\n", TextState::Whole,
	     "[General]\r\nVersion=4.3.1\r\n"},
	    {"empty", "", TextState::Unreadable, ""},
	    {"blank lines only", "\n\n", TextState::Unreadable, ""},
	    {"cut in its last line", "[General]\nVersion=4.3.1\nLangu", TextState::Mended,
	     "[General]\nVersion=4.3.1\n"},
	    {"a line of another kind", "[General]\nVersion=4.3.1\ngarbage\nTheme=Dark\n",
	     TextState::Mended, "[General]\nVersion=4.3.1\nTheme=Dark\n"},
	    {"a value that is not UTF-8", "[General]\nA=\xff\xfe\nB=1\n", TextState::Mended,
	     "[General]\nB=1\n"},
	    {"a NUL", std::string("[General]\nA=1\0\nB=2\n", 19), TextState::Mended,
	     "[General]\nB=2\n"},
	    {"keys before any section", "Version=4.3.1\n", TextState::Unreadable, ""},
	    {"no key", "[General]\n=1\n", TextState::Unreadable, ""},
	    {"UTF-8 values", "[Login]\nnick=\xe8\x80\x81\xe5\xb8\x88\n", TextState::Whole,
	     "[Login]\nnick=\xe8\x80\x81\xe5\xb8\x88\n"},
	};
	for (const Case &c : cases) {
		std::string text = c.text;
		EXPECT_EQ(CheckIniText(text), c.state) << c.name;
		if (c.state != TextState::Unreadable) {
			EXPECT_EQ(text, c.kept) << c.name;
		}
	}
}

TEST(TextRepair, JsonNumbersTheParserRefusesBecomeNull)
{
	struct Case {
		std::string text, mended;
		// Counts values, not characters: -1e400, NaN, Infinity and -Infinity make 4, each sign
		// going with its number. Twenty nines exceed 64 bits and are replaced, while
		// 9223372036854775807, the largest signed 64-bit value, stays. So do 1e-400, which is
		// merely too small, and anything inside a string.
		size_t replaced;
	} const cases[] = {
	    {R"({"a":1,"b":1e400})", R"({"a":1,"b":null})", 1},
	    {R"({"a":-1e400,"b":[NaN,Infinity,-Infinity]})",
	     R"({"a":null,"b":[null,null,null]})", 4},
	    {R"({"big":99999999999999999999,"ok":9223372036854775807})",
	     R"({"big":null,"ok":9223372036854775807})", 1},
	    {R"({"s":"1e400 NaN \"Infinity\"","x":1.5e-3,"t":true})",
	     R"({"s":"1e400 NaN \"Infinity\"","x":1.5e-3,"t":true})", 0},
	    {R"({"tiny":1e-400})", R"({"tiny":1e-400})", 0},
	};
	for (const Case &c : cases) {
		std::string text = c.text;
		EXPECT_EQ(MendJsonNumbers(text), c.replaced) << c.text;
		EXPECT_EQ(text, c.mended) << c.text;
	}
}

TEST(DocumentFolder, PlainIdsStayAndOthersGetAFolderOfTheirOwn)
{
	EXPECT_EQ(DocumentFolderName("ab12-x_y.z"), "ab12-x_y.z");
	// The page number is padded to four digits, not cut to them: 3 becomes 0003 and 12345 keeps
	// all five.
	EXPECT_EQ(DocumentPageFileName("ab12", 3, false), "ab12_0003.jpeg");
	EXPECT_EQ(DocumentPageFileName("ab12", 12345, true), "ab12_12345_s.jpeg");
	EXPECT_EQ(DocumentFolderName(""), "");
	EXPECT_EQ(DocumentPageFileName("", 0, false), "");

	// Path steps, leading dots, slashes, spaces and non-ASCII letters rule an id out as a folder
	// name, and so does length: 129 characters are too many, while 128 still pass below.
	const std::string others[] = {"..", ".", ".hidden", "../up", "a/b", "课件 第一章",
				      std::string(129, 'd'), std::string(300, 'd'), "a b"};
	for (const std::string &id : others) {
		const std::string name = DocumentFolderName(id);
		// One '~' and 32 hexadecimal digits, however long the id is.
		EXPECT_EQ(name.size(), 33u) << id;
		EXPECT_EQ(name[0], '~') << id;
		EXPECT_EQ(name.find_first_not_of("~0123456789abcdef"), std::string::npos) << id;
		EXPECT_EQ(DocumentFolderName(id), name) << "the same id, the same folder";
	}
	// Replacing the space by an underscore would put both ids in one folder.
	EXPECT_NE(DocumentFolderName("a b"), DocumentFolderName("a_b"));
	EXPECT_EQ(DocumentFolderName(std::string(128, 'd')), std::string(128, 'd'));
}

} // namespace
