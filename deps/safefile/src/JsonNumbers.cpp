/*
 * Replaces the numbers in a JSON text that a parser would refuse with null. MendJsonNumbers copies
 * the text token by token into a second string, leaves quoted strings untouched, and swaps the
 * result in only if something was replaced.
 */
#include "safefile/TextRepair.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <cstring>

namespace
{

bool IsNumberChar(char c)
{
	return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

bool IsWordChar(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A number token the parser would refuse for its size.
bool OutOfRange(const std::string &token)
{
	// 1e999 becomes infinity and is refused, while 1e-999 only underflows and passes. Without a
	// point or exponent the limit is that of a 64-bit integer.
	const bool real = token.find_first_of(".eE") != std::string::npos;
	// A successful conversion does not clear errno, so an old ERANGE must go first.
	errno = 0;
	if (real) {
		const double value = std::strtod(token.c_str(), nullptr);
		return errno == ERANGE && std::isinf(value);
	}
	std::strtoll(token.c_str(), nullptr, 10);
	return errno == ERANGE;
}

} // namespace

size_t MendJsonNumbers(std::string &text)
{
	std::string out;
	out.reserve(text.size());
	size_t replaced = 0;
	size_t i = 0;
	while (i < text.size()) {
		const char c = text[i];
		if (c == '"') {
			// A string, copied as it is up to its closing quote.
			size_t end = i + 1;
			// A backslash skips the character after it, so an escaped quote does not end the
			// string. This can carry end past the text, which the min below corrects.
			while (end < text.size() && text[end] != '"')
				end += text[end] == '\\' ? 2 : 1;
			end = std::min(end + 1, text.size());
			out.append(text, i, end - i);
			i = end;
			continue;
		}
		// The minus sign is taken with the word, so -Infinity is replaced whole and no stray minus
		// stays before null.
		if (IsWordChar(c) || (c == '-' && i + 1 < text.size() && IsWordChar(text[i + 1]))) {
			size_t end = i + 1;
			while (end < text.size() && IsWordChar(text[end]))
				++end;
			const std::string word = text.substr(i, end - i);
			if (word == "NaN" || word == "Infinity" || word == "-Infinity" ||
			    word == "-NaN") {
				out += "null";
				++replaced;
			} else {
				out += word;
			}
			i = end;
			continue;
		}
		if (c == '-' || (c >= '0' && c <= '9')) {
			size_t end = i + 1;
			while (end < text.size() && IsNumberChar(text[end]))
				++end;
			const std::string token = text.substr(i, end - i);
			if (OutOfRange(token)) {
				out += "null";
				++replaced;
			} else {
				out += token;
			}
			i = end;
			continue;
		}
		out += c;
		++i;
	}
	if (replaced)
		text.swap(out);
	return replaced;
}
