#pragma once

// The line the room layer writes when a required object is missing: "<operation>: Null
// '<parameter>' parameter" at the debug level. True, after the line, when value is null.
bool IsNullParameter(const void *value, const char *operation,
		     const char *parameter = "eventHandler");
