/*
 * Finds elements by plain text search instead of parsing the document, and converts text to and
 * from its escaped form. FindElement does the search for both readers: XmlText resolves the
 * entities in one element's content, while XmlElements returns raw pieces that can be searched
 * again with XmlText.
 */
#include "OssXml.h"

#include <cstring>

namespace AlibabaCloud
{
namespace OSS
{

namespace
{

// The content between <name ...> and </name>, starting the search at from.
bool FindElement(const std::string &xml, const std::string &name, size_t from, size_t &begin,
		 size_t &length, size_t &after)
{
	const std::string open = "<" + name;
	const std::string close = "</" + name + ">";
	size_t at = from;
	while ((at = xml.find(open, at)) != std::string::npos) {
		size_t next = at + open.size();
		// The name has to end here, or a search for Part would stop at PartNumber.
		if (next < xml.size() && (xml[next] == '>' || xml[next] == ' ')) {
			size_t tagEnd = xml.find('>', next);
			if (tagEnd == std::string::npos)
				return false;
			if (xml[tagEnd - 1] == '/') {
				begin = tagEnd + 1;
				length = 0;
				after = tagEnd + 1;
				return true;
			}
			// The first closing tag ends the element, so elements must not be nested in others of
			// the same name.
			size_t closing = xml.find(close, tagEnd + 1);
			if (closing == std::string::npos)
				return false;
			begin = tagEnd + 1;
			length = closing - begin;
			after = closing + close.size();
			return true;
		}
		at = next;
	}
	return false;
}

std::string Unescape(const std::string &text)
{
	static const struct {
		const char *entity;
		char value;
	} entities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''},
			{"&amp;", '&'}};
	std::string out;
	out.reserve(text.size());
	// One pass over the input never looks at its own output, so "&amp;lt;" becomes "&lt;" and not
	// a bare bracket. Unknown entities stay as they are.
	for (size_t i = 0; i < text.size(); i++) {
		bool replaced = false;
		if (text[i] == '&') {
			for (const auto &entity : entities) {
				if (text.compare(i, strlen(entity.entity), entity.entity) == 0) {
					out += entity.value;
					i += strlen(entity.entity) - 1;
					replaced = true;
					break;
				}
			}
		}
		if (!replaced)
			out += text[i];
	}
	return out;
}

} // namespace

std::string XmlText(const std::string &xml, const std::string &name, size_t from, size_t *end)
{
	size_t begin = 0, length = 0, after = std::string::npos;
	bool found = FindElement(xml, name, from, begin, length, after);
	if (end)
		*end = found ? after : std::string::npos;
	return found ? Unescape(xml.substr(begin, length)) : std::string();
}

std::vector<std::string> XmlElements(const std::string &xml, const std::string &name)
{
	std::vector<std::string> elements;
	size_t from = 0, begin = 0, length = 0;
	// from is passed by value as the start and by reference as the end, so each search begins
	// after the element found before.
	while (FindElement(xml, name, from, begin, length, from))
		elements.push_back(xml.substr(begin, length));
	return elements;
}

std::string XmlEscape(const std::string &text)
{
	std::string out;
	out.reserve(text.size());
	for (char c : text) {
		switch (c) {
		case '<':
			out += "&lt;";
			break;
		case '>':
			out += "&gt;";
			break;
		case '&':
			out += "&amp;";
			break;
		case '"':
			out += "&quot;";
			break;
		case '\'':
			out += "&apos;";
			break;
		default:
			out += c;
		}
	}
	return out;
}

} // namespace OSS
} // namespace AlibabaCloud
