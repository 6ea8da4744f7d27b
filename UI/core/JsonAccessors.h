#pragma once

#include <jansson.h>

// Readers of one member of a parsed JSON object that never fail: a null value, a value
// that is not an object, a missing member or a member of another JSON kind all give
// false, 0 or "".

// Only the JSON literals true and false count.
bool JsonGetBool(json_t *object, const char *key);

// Only JSON integers count: a real such as 3.0 or a number sent as a string gives 0.
json_int_t JsonGetInt(json_t *object, const char *key);

// Only JSON strings count. The text belongs to the JSON value and lives as long as it;
// never null.
const char *JsonGetString(json_t *object, const char *key);
