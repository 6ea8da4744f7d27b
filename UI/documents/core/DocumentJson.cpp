/*
 * Turns text into jansson strings and jansson values into text.
 */
#include "DocumentJson.h"

#include <cstdlib>

json_t *JsonTextValue(const std::string &text)
{
	json_t *value = json_string(text.c_str());
	return value ? value : json_string("");
}

std::string DumpInOrder(json_t *value)
{
	char *text = json_dumps(value, JSON_PRESERVE_ORDER);
	std::string out = text ? text : "";
	// The caller owns the dumped buffer; free accepts null.
	free(text);
	return out;
}
