#include "JsonRef.h"

#include <obs.h>

#include <cstring>
#include <vector>

namespace
{

const char kReplacement[] = "\xEF\xBF\xBD";

// Every string value under root gets U+FFFD in place of each NUL; returns how many strings
// held one. Walked with a list instead of recursion: the parser allows deep nesting.
size_t ReplaceNulInStrings(json_t *root)
{
	size_t mended = 0;
	std::vector<json_t *> pending{root};
	while (!pending.empty()) {
		json_t *value = pending.back();
		pending.pop_back();
		if (json_is_string(value)) {
			const char *text = json_string_value(value);
			const size_t length = json_string_length(value);
			if (!memchr(text, '\0', length))
				continue;
			std::string clean;
			clean.reserve(length + 8);
			for (size_t i = 0; i < length; i++) {
				if (text[i] == '\0')
					clean += kReplacement;
				else
					clean += text[i];
			}
			json_string_setn_nocheck(value, clean.data(), clean.size());
			++mended;
		} else if (json_is_array(value)) {
			for (size_t i = 0; i < json_array_size(value); i++)
				pending.push_back(json_array_get(value, i));
		} else if (json_is_object(value)) {
			const char *key;
			json_t *member;
			json_object_foreach(value, key, member)
			{
				pending.push_back(member);
			}
		}
	}
	return mended;
}

} // namespace

JsonRef JsonRef::Load(const std::string &text)
{
	json_error_t error;
	JsonRef root(
	    json_loadb(text.data(), text.size(), JSON_REJECT_DUPLICATES | JSON_ALLOW_NUL, &error));
	// Only a text that writes a NUL can hold one: other replies are not walked.
	if (root && text.find("\\u0000") != std::string::npos) {
		const size_t mended = ReplaceNulInStrings(root.get());
		if (mended > 0)
			blog(LOG_WARNING,
			     "[json]: %zu text(s) of a reply held a NUL character (\\u0000), read "
			     "with U+FFFD in its place",
			     mended);
	}
	return root;
}
