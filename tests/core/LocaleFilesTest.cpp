#include <gtest/gtest.h>

#include <util/text-lookup.h>

#include <cstdlib>
#include <fstream>
#include <string>

// libobs's text lookup takes keys without regard to case and keeps the last line of a key,
// so two lines whose keys differ only in case (or a key written twice) silently change what
// another window shows: every key of each installed locale file must read the text of its
// own line.

namespace
{

std::string LocaleFolder()
{
	const char *source = std::getenv("KORVO_SOURCE_DIR");
	return std::string(source ? source : "..") + "/data/korvolive-studio/locale/";
}

TEST(LocaleFiles, EveryKeyReadsItsOwnText)
{
	for (const char *name : {"en-US.ini", "zh-CN.ini"}) {
		SCOPED_TRACE(name);
		const std::string path = LocaleFolder() + name;
		lookup_t *lookup = text_lookup_create(path.c_str());
		ASSERT_TRUE(lookup) << path;
		std::ifstream file(path);
		std::string line;
		int lineNumber = 0;
		while (std::getline(file, line)) {
			++lineNumber;
			const size_t equals = line.find('=');
			if (line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '[' ||
			    equals == std::string::npos)
				continue;
			std::string text = line.substr(equals + 1);
			// Texts with escapes are read by libobs's own rules; the keys still count.
			if (text.size() < 2 || text.front() != '"' || text.back() != '"' ||
			    text.find('\\') != std::string::npos)
				continue;
			text = text.substr(1, text.size() - 2);
			const std::string key = line.substr(0, equals);
			const char *found = nullptr;
			ASSERT_TRUE(text_lookup_getstr(lookup, key.c_str(), &found)) << key;
			EXPECT_EQ(std::string(found), text)
			    << "line " << lineNumber << ": " << key << " reads another line's text";
		}
		text_lookup_destroy(lookup);
	}
}

} // namespace
