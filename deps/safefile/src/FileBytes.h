#pragma once

#include <cstddef>
#include <string>

// Writes all of the bytes to fd from its position, again after an interrupted write.
// False (errno set) when any write fails.
bool WriteAll(int fd, const char *data, size_t size);

inline bool WriteAll(int fd, const std::string &bytes)
{
	return WriteAll(fd, bytes.data(), bytes.size());
}
