/*
 * Logs a missing required object and tells the caller about it.
 */
#include "NullParameter.h"

#include <obs.h>

bool IsNullParameter(const void *value, const char *operation, const char *parameter)
{
	if (value)
		return false;
	blog(LOG_DEBUG, "%s: Null '%s' parameter", operation, parameter);
	return true;
}
