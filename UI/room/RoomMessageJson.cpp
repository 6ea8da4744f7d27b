/*
 * Parses room texts with jansson and checks their shape before other code reads them. The parsers
 * give back an empty JsonRef unless the text is one JSON object, and the member checks tolerate a
 * null or non-object parent, so lookups can be chained without testing each level.
 */
#include "RoomMessageJson.h"

#include <obs.h>

#include <climits>
#include <cstdlib>

JsonRef ParseRoomText(const std::string &text)
{
	JsonRef root = JsonRef::Load(text);
	return json_is_object(root.get()) ? std::move(root) : JsonRef();
}

JsonRef ParseListReply(bool success, const std::string &text, const char *what)
{
	if (!success) {
		blog(LOG_INFO, "requset %s list faild:%s", what, text.c_str());
		return JsonRef();
	}
	JsonRef root = ParseRoomText(text);
	if (!root)
		blog(LOG_INFO, "parse %s list faild:%s", what, text.c_str());
	return root;
}

JsonRef ParseRoomText(const QString &text)
{
	return ParseRoomText(text.toStdString());
}

json_t *JsonGetObject(json_t *object, const char *key)
{
	json_t *member = json_is_object(object) ? json_object_get(object, key) : nullptr;
	return json_is_object(member) ? member : nullptr;
}

bool JsonHasString(json_t *object, const char *key)
{
	return json_is_object(object) && json_is_string(json_object_get(object, key));
}

bool JsonIntegerOrMissing(json_t *object, const char *key)
{
	json_t *member = json_is_object(object) ? json_object_get(object, key) : nullptr;
	return !member || json_is_integer(member);
}

bool JsonStringOrMissing(json_t *object, const char *key)
{
	json_t *member = json_is_object(object) ? json_object_get(object, key) : nullptr;
	return !member || json_is_string(member);
}

bool IsUserRecord(json_t *user)
{
	if (!json_is_object(user))
		return false;
	// An explicit JSON null counts as present and of the wrong kind, so it fails the check.
	for (const char *key : {"nick", "userSource", "userType", "uid", "pic", "actor"}) {
		if (!JsonStringOrMissing(user, key))
			return false;
	}
	json_t *classStatus = json_object_get(user, "classStatus");
	return !classStatus ||
	       (json_is_object(classStatus) && JsonIntegerOrMissing(classStatus, "banned"));
}

bool IsDocumentPosition(json_t *data)
{
	if (!data)
		return true;
	return json_is_object(data) && JsonIntegerOrMissing(data, "autoId") &&
	       JsonIntegerOrMissing(data, "pageId") && JsonIntegerOrMissing(data, "step");
}

std::string DumpRoomJson(json_t *object)
{
	// JSON_ENCODE_ANY also allows values that are not objects or arrays, such as a stray list
	// entry being logged. jansson allocates the text, hence the free; a failed dump gives an empty
	// string.
	char *text = json_dumps(object, JSON_PRESERVE_ORDER | JSON_ENCODE_ANY);
	std::string result = text ? text : "";
	free(text);
	return result;
}

uint32_t ReadStatusNumber(const char *text)
{
	char *end = nullptr;
	unsigned long long value = strtoull(text, &end, 0);
	// Nothing was read as a number. Trailing text is no error: "12ab" reads as 12.
	if (end == text)
		return 0;
	// "4294967296" is one too large and becomes 4294967295 instead of wrapping to 0.
	return value > UINT32_MAX ? UINT32_MAX : uint32_t(value);
}

void LogIgnoredRoomText(const char *what, const std::string &text)
{
	blog(LOG_INFO, "[Socket.io]:ignored %s-%s", what, text.c_str());
}
