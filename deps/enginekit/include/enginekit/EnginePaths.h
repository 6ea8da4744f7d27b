#pragma once

#include <cstddef>

// Full path of a relative name below the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config). Returns the length written (> 0), or -1 when the
// root is unknown or the path does not fit the buffer.
int GetConfigPath(char *buffer, size_t size, const char *relativeName);

// The same below the program-data folder ($XDG_DATA_HOME, else ~/.local/share).
int GetProgramDataPath(char *buffer, size_t size, const char *relativeName);

// GetConfigPath into a new buffer that the caller releases with bfree; null on failure.
char *GetConfigPathPtr(const char *relativeName);
