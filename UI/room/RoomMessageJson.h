#pragma once

#include "JsonRef.h"

#include <QString>

#include <cstdint>
#include <string>

// Reading and writing the JSON texts of room messages and list replies.

// A parsed object (duplicate keys rejected), or empty for text that is not one JSON
// object.
JsonRef ParseRoomText(const std::string &text);
JsonRef ParseRoomText(const QString &text);

// A list reply (the connect list, the user search) as an object: empty, after the line
// "requset <what> list faild:<text>" or "parse <what> list faild:<text>", when the request
// failed or the reply is not one JSON object.
JsonRef ParseListReply(bool success, const std::string &text, const char *what);

// A participant record as a LOGIN carries it: its texts and its chat ban, where present,
// of their own types.
bool IsUserRecord(json_t *user);

// The member when it is a JSON object, else null (borrowed).
json_t *JsonGetObject(json_t *object, const char *key);
// True when the member is a JSON string.
bool JsonHasString(json_t *object, const char *key);
// True when the member is absent or of the named JSON kind. A member that is there with
// another kind makes the message malformed; an absent one reads as 0 or "".
bool JsonIntegerOrMissing(json_t *object, const char *key);
bool JsonStringOrMissing(json_t *object, const char *key);
// True when "data" is absent, or an object whose "autoId", "pageId" and "step" are
// integers where present: the position of a document opened by the room.
bool IsDocumentPosition(json_t *data);

// Members in their order, no indentation, ", " between members and ": " after keys.
std::string DumpRoomJson(json_t *object);

// A number sent as text, read as strtoul does with base 0 ("1", "0x1", "010"); anything
// unreadable is 0.
uint32_t ReadStatusNumber(const char *text);

// The one log line of a room message or reply that is dropped as malformed.
void LogIgnoredRoomText(const char *what, const std::string &text);
