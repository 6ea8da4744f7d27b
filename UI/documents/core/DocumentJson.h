#pragma once

#include <jansson.h>

#include <string>

// The JSON texts the document pipeline builds for the widgets and the room.

// A JSON string of text; text that is not UTF-8 makes an empty string instead of none.
json_t *JsonTextValue(const std::string &text);

// Members in their order, ", " between them and ": " after keys (the preserve-order flag
// alone).
std::string DumpInOrder(json_t *value);
