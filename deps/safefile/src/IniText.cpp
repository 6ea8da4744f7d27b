/*
 * Decides whether the text of an INI file can be used, and repairs it by dropping the lines that
 * cannot. CheckIniText walks the text line by line, asks IsText whether the bytes are readable,
 * then checks the shape of section and entry lines. The text is rewritten only for a Mended
 * result.
 */
#include "safefile/TextRepair.h"

#include <vector>

namespace
{

// Well-formed UTF-8 without NUL (random bytes almost never are).
bool IsText(const std::string &line)
{
	size_t i = 0;
	while (i < line.size()) {
		const unsigned char c = (unsigned char)line[i];
		if (c == 0)
			return false;
		size_t more = 0;
		if (c < 0x80)
			more = 0;
		else if ((c & 0xE0) == 0xC0 && c >= 0xC2)
			more = 1;
		else if ((c & 0xF0) == 0xE0)
			more = 2;
		else if ((c & 0xF8) == 0xF0 && c <= 0xF4)
			more = 3;
		else
			return false;
		// Refuses a sequence cut off by the end of the line before the loop below reads past it: a
		// 3-byte lead at index 4 of a 5-byte line gives 4 + 2 >= 5.
		if (more > 0 && i + more >= line.size())
			return false;
		for (size_t k = 1; k <= more; ++k) {
			if (((unsigned char)line[i + k] & 0xC0) != 0x80)
				return false;
		}
		i += more + 1;
	}
	return true;
}

} // namespace

TextState CheckIniText(std::string &text)
{
	std::vector<std::string> kept;
	bool damaged = false;
	bool inSection = false;
	size_t entries = 0;
	size_t sections = 0;
	size_t start = 0;
	while (start < text.size()) {
		const size_t end = text.find('\n', start);
		if (end == std::string::npos) {
			damaged = true; // cut off before its line break
			break;
		}
		std::string line = text.substr(start, end - start);
		start = end + 1;
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		bool good = IsText(line);
		if (good && !line.empty() && line[0] != ';' && line[0] != '#') {
			if (line[0] == '[') {
				good = line.size() > 2 && line.back() == ']';
				inSection = inSection || good;
				sections += good ? 1 : 0;
			} else {
				const size_t equals = line.find('=');
				good = inSection && equals != std::string::npos && equals > 0;
				entries += good ? 1 : 0;
			}
		}
		if (good)
			kept.push_back(std::move(line));
		else
			damaged = true;
	}
	// An empty file is Unreadable, as it has no section, while one holding only "[a]" and a line
	// break is Whole.
	if (entries == 0 && (damaged || sections == 0))
		return TextState::Unreadable;
	if (!damaged)
		return TextState::Whole;
	// Rebuilding from the kept lines also turns CRLF into a plain line feed.
	text.clear();
	for (const std::string &line : kept)
		text += line + "\n";
	return TextState::Mended;
}
