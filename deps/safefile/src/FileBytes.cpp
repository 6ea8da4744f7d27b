/*
 * Repeats write until nothing is left, since one call may take only part of the bytes.
 */
#include "FileBytes.h"

#include <cerrno>

#include <unistd.h>

bool WriteAll(int fd, const char *data, size_t size)
{
	while (size > 0) {
		ssize_t written = write(fd, data, size);
		if (written < 0) {
			if (errno == EINTR)
				continue;
			return false;
		}
		data += written;
		size -= size_t(written);
	}
	return true;
}
