/*
 * Looks up one object member by key and checks its JSON kind, so a failed lookup's null ends in
 * the default.
 */
#include "JsonAccessors.h"

bool JsonGetBool(json_t *object, const char *key)
{
	json_t *member = json_object_get(object, key);
	return json_is_true(member);
}

json_int_t JsonGetInt(json_t *object, const char *key)
{
	json_t *member = json_object_get(object, key);
	return json_is_integer(member) ? json_integer_value(member) : 0;
}

const char *JsonGetString(json_t *object, const char *key)
{
	// The reference is borrowed: a json_decref here could free text the caller still reads.
	json_t *member = json_object_get(object, key);
	const char *text = json_is_string(member) ? json_string_value(member) : nullptr;
	return text ? text : "";
}
