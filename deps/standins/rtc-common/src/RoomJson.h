#pragma once

// Reading and writing the room's JSON messages (jansson).

#include <jansson.h>

#include <cstdlib>
#include <string>
#include <vector>

class MediaLog;

// A member's text, "" when it is missing or no string.
inline std::string JsonStr(json_t *object, const char *key)
{
	const char *text = json_string_value(json_object_get(object, key));
	return text ? text : "";
}

// A member's integer, fallback when it is missing or no integer.
inline int JsonInt(json_t *object, const char *key, int fallback = 0)
{
	json_t *value = json_object_get(object, key);
	return json_is_integer(value) ? int(json_integer_value(value)) : fallback;
}

// true, or a non-zero integer.
inline bool JsonBool(json_t *object, const char *key)
{
	json_t *value = json_object_get(object, key);
	return json_is_true(value) || (json_is_integer(value) && json_integer_value(value) != 0);
}

// The compact text of a value; takes the reference. "{}" when it cannot be written.
inline std::string JsonTextOf(json_t *value)
{
	char *text = value ? json_dumps(value, JSON_COMPACT) : nullptr;
	json_decref(value);
	std::string result = text ? text : "{}";
	free(text);
	return result;
}

// A CDN mix (a JSON object text with "users": [{"userId", ...}]) as a new reference, without
// the users named ("userCount" follows where the mix has one): after a drop the room gets
// the mix of those still there, not of those who left meanwhile. JSON null for no mix.
json_t *MixWithout(const std::string &mixJson, const std::vector<std::string> &gone = {});

// The "stats" message a member sends every half second: what it pushed so far.
json_t *MediaStatsMessage(const MediaLog &media);
