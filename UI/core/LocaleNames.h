#pragma once

#include <string>
#include <utility>
#include <vector>

// True for a text that can name a language as the locale files do: "en-US", "zh-CN" (two
// to eight letters, then parts of one to eight letters or digits after "-" or "_"; 35
// characters at most).
bool IsLocaleName(const std::string &text);

// (locale name, display name) in the order of "locale.ini". Throws a plain string when
// "locale.ini" cannot be found or opened.
std::vector<std::pair<std::string, std::string>> GetLocaleNames();

// The user's preferred UI languages as locale names ("zh-CN"), most preferred first.
std::vector<std::string> GetUserPreferredLocales();

// The available locale names that best match the preferred languages, in the user's
// order and without duplicates. A locale matches when the preferred name begins with
// it; otherwise the first locale with the same two leading letters matches.
std::vector<std::string>
GetPreferredLocales(const std::vector<std::string> &preferred,
		    const std::vector<std::pair<std::string, std::string>> &locales);

// The same for the system's languages and the locales of "locale.ini".
std::vector<std::string> GetPreferredLocales();
