/*
 * Loads the beauty bundle into memory, trying up to two candidate paths in order. ReadBeautyBundle
 * hands each path to ReadWhole, and only NotFound leads on to the next one; a file that opens but
 * cannot be read ends the search. The output pointers are written on success alone, so a failed
 * call leaves the caller nothing to free.
 */
#include "BeautyBundleFile.h"

#include <util/base.h>
#include <util/bmem.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace
{

const char bundleName[] = "graphics/face_beautification_v2.bundle";

enum class ReadResult { NotFound, Failed, Read };

// Leaves the position at the end, so a reader must seek back to the start first.
long FileSize(std::FILE *file)
{
	if (std::fseek(file, 0, SEEK_END) != 0)
		return -1;
	return std::ftell(file);
}

// Takes the size, then reads the file again into a buffer of that size; the item is made
// from the second size, which must fit the buffer.
ReadResult ReadWhole(const char *path, char **buffer, long *size)
{
	std::FILE *file = std::fopen(path, "rb");
	if (!file)
		return ReadResult::NotFound;
	const long firstSize = FileSize(file);
	std::fclose(file);
	if (firstSize <= 0)
		return ReadResult::Failed;
	char *bytes = static_cast<char *>(bmalloc(size_t(firstSize)));
	file = bytes ? std::fopen(path, "rb") : nullptr;
	long secondSize = file ? FileSize(file) : -1;
	long got = 0;
	// A file that grew between the two opens, say from 100 to 120 bytes, is refused because it
	// would overrun the buffer; one that shrank is read at its smaller size.
	if (secondSize > 0 && secondSize <= firstSize && std::fseek(file, 0, SEEK_SET) == 0) {
		while (got < secondSize) {
			const size_t read =
			    std::fread(bytes + got, 1, size_t(secondSize - got), file);
			got += long(read);
			if (read == 0 || std::ferror(file))
				break;
		}
	}
	if (file)
		std::fclose(file);
	if (secondSize <= 0 || secondSize > firstSize || got < secondSize) {
		bfree(bytes);
		return ReadResult::Failed;
	}
	*buffer = bytes;
	*size = secondSize;
	return ReadResult::Read;
}

// "<folder of this library>/data/glowskin/<bundle>"; empty when the folder is unknown.
bool LibraryBundlePath(char *path, size_t size)
{
	Dl_info info = {};
	if (!dladdr(reinterpret_cast<void *>(&ReadBeautyBundle), &info) || !info.dli_fname)
		return false;
	const char *slash = std::strrchr(info.dli_fname, '/');
	if (!slash)
		return false;
	// For "/opt/app/libx.so" the precision is 8, which keeps "/opt/app".
	const int written = std::snprintf(path, size, "%.*s/data/glowskin/%s",
					  int(slash - info.dli_fname), info.dli_fname, bundleName);
	// snprintf returns the length it needed, so a path cut short is rejected here.
	return written > 0 && size_t(written) < size;
}

} // namespace

bool ReadBeautyBundle(char **buffer, long *size)
{
	char candidates[2][512] = {};
	std::snprintf(candidates[0], 256, "../../data/glowskin/%s", bundleName);
	const int count = LibraryBundlePath(candidates[1], sizeof(candidates[1])) ? 2 : 1;
	for (int i = 0; i < count; ++i) {
		const ReadResult result = ReadWhole(candidates[i], buffer, size);
		if (result == ReadResult::Read)
			return true;
		if (result == ReadResult::Failed || i == count - 1) {
			blog(LOG_ERROR, "[Glowskin]: read file error! %s", candidates[i]);
			return false;
		}
	}
	return false;
}
