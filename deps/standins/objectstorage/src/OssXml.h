#pragma once

#include <string>
#include <vector>

namespace AlibabaCloud
{
namespace OSS
{

// The little XML the storage service speaks: flat elements without attributes that
// matter. Texts come back with the five predefined entities resolved.

// The text of the first <name> element at or after from; empty when there is none.
// end, when given, receives the position after its closing tag (npos when none).
std::string XmlText(const std::string &xml, const std::string &name, size_t from = 0,
		    size_t *end = nullptr);

// The raw content of every <name> element, in document order.
std::vector<std::string> XmlElements(const std::string &xml, const std::string &name);

std::string XmlEscape(const std::string &text);

} // namespace OSS
} // namespace AlibabaCloud
