/*
 * Checks which installed locales are chosen for a user's ordered list of languages, and in what
 * order.
 */
#include "LocaleNames.h"

#include <gtest/gtest.h>

using Names = std::vector<std::pair<std::string, std::string>>;
using List = std::vector<std::string>;

TEST(LocaleNames, PreferredLocalesMatchByPrefixThenLanguage)
{
	const Names enZh = {{"en-US", "English"}, {"zh-CN", "Chinese"}};
	struct Case {
		const char *what;
		List preferred;
		Names locales;
		// Follows the order of preference, not that of locales: in the first case fr-FR matches
		// nothing, zh-TW gives zh-CN by its language letters and en-US matches itself, so zh-CN
		// comes first although enZh lists it second.
		List expected;
	} cases[] = {
		{"language letters match when no exact locale", {"fr-FR", "zh-TW", "en-US"}, enZh,
		 {"zh-CN", "en-US"}},
		{"en-GB falls to en-US", {"en-GB"}, enZh, {"en-US"}},
		{"no German locale", {"de-DE"}, enZh, {}},
		{"duplicates dropped", {"zh-CN", "zh-TW", "zh"}, enZh, {"zh-CN"}},
		{"prefix match wins over an earlier same-language locale",
		 {"zh-CN-x"},
		 {{"zh-TW", "T"}, {"zh-CN", "S"}},
		 {"zh-CN"}},
		{"first same-language locale in list order", {"zh-HK"},
		 {{"zh-TW", "T"}, {"zh-CN", "S"}}, {"zh-TW"}},
		{"comparison is exact", {"EN-us"}, enZh, {}},
		{"no preferred languages", {}, enZh, {}},
	};
	for (const Case &c : cases)
		EXPECT_EQ(GetPreferredLocales(c.preferred, c.locales), c.expected) << c.what;
}
