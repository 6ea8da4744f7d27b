/*
 * Chooses interface languages for a user by matching the system's language list against the
 * sections of locale.ini. The overload of GetPreferredLocales without arguments chains these
 * steps, so whatever GetLocaleNames throws passes straight through it. IsLocaleName stands apart:
 * it checks the shape of a text, not whether such a locale exists.
 */
#include "LocaleNames.h"
#include "DataFiles.h"

#include <QLocale>
#include <QStringList>

#include <util/config-file.h>

#include <algorithm>
#include <cctype>

bool IsLocaleName(const std::string &text)
{
	const size_t maxLength = 35;
	if (text.size() > maxLength)
		return false;
	size_t at = 0;
	// Moves at over one part and returns its length, stopping after eight characters. A ninth is
	// then found where a separator should be, so "abcdefghi" fails in the loop below.
	auto run = [&](bool lettersOnly) {
		const size_t start = at;
		while (at < text.size() && at - start < 8 &&
		       (std::isalpha(static_cast<unsigned char>(text[at])) ||
			(!lettersOnly && std::isdigit(static_cast<unsigned char>(text[at])))))
			at++;
		return at - start;
	};
	if (run(true) < 2)
		return false;
	while (at < text.size()) {
		if (text[at] != '-' && text[at] != '_')
			return false;
		at++;
		// Something must follow each separator, so "en-" and "en--US" are refused.
		if (run(false) < 1)
			return false;
	}
	return true;
}

std::vector<std::pair<std::string, std::string>> GetLocaleNames()
{
	std::string path;
	if (!GetDataFilePath("locale.ini", path))
		throw "Could not find locale.ini path";

	config_t *ini = nullptr;
	if (config_open(&ini, path.c_str(), CONFIG_OPEN_EXISTING) != CONFIG_SUCCESS)
		throw "Could not open locale.ini";

	std::vector<std::pair<std::string, std::string>> names;
	size_t count = config_num_sections(ini);
	for (size_t i = 0; i < count; i++) {
		const char *section = config_get_section(ini, i);
		const char *name = config_get_string(ini, section, "Name");
		names.emplace_back(section, name ? name : "");
	}
	config_close(ini);
	return names;
}

std::vector<std::string> GetUserPreferredLocales()
{
	std::vector<std::string> result;
	for (QString language : QLocale::system().uiLanguages()) {
		language.replace('_', '-');
		result.push_back(language.toStdString());
	}
	return result;
}

static const std::string *
MatchLocale(const std::string &wanted,
	    const std::vector<std::pair<std::string, std::string>> &locales)
{
	const std::string *sameLanguage = nullptr;
	for (const auto &locale : locales) {
		const std::string &name = locale.first;
		// Only a locale name that leads the wanted one ends the search. A wanted "en" does not
		// match "en-US" here, since the wanted text is the shorter one; the two-letter fallback
		// takes it, unless a later locale matches in full.
		if (wanted.compare(0, name.size(), name) == 0)
			return &name;
		if (!sameLanguage && name.size() >= 2 && wanted.size() >= 2 &&
		    name.compare(0, 2, wanted, 0, 2) == 0)
			sameLanguage = &name;
	}
	return sameLanguage;
}

std::vector<std::string>
GetPreferredLocales(const std::vector<std::string> &preferred,
		    const std::vector<std::pair<std::string, std::string>> &locales)
{
	std::vector<std::string> result;
	for (const std::string &wanted : preferred) {
		const std::string *match = MatchLocale(wanted, locales);
		if (match && std::find(result.begin(), result.end(), *match) == result.end())
			result.push_back(*match);
	}
	return result;
}

std::vector<std::string> GetPreferredLocales()
{
	return GetPreferredLocales(GetUserPreferredLocales(), GetLocaleNames());
}
