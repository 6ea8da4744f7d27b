#pragma once

#include <string>

// What stopped a save: the step ("open", "write", "flush", "close", "rename") and its
// errno.
struct WriteFailure {
	std::string step;
	int code = 0;
};

struct WriteOptions {
	// Permissions of a file that does not exist yet; an existing file keeps its own.
	unsigned mode = 0644;
	// Strips the group's and others' permissions (files that hold passwords).
	bool ownerOnly = false;
	// When not empty, the file being replaced is kept as "<file><backupSuffix>" first;
	// the file itself is never missing, not even between the two steps.
	std::string backupSuffix;
	// The name the host is told of; the path when empty.
	std::string shownName;
	// A failure is told even when the host was told that the save before failed too: the
	// last save before the program ends, whose loss the host cannot make good later.
	bool tellAgain = false;
};

// Saves bytes as the file at path: they go to "<path>.tmp" beside it, every write, the
// flush to the disk and the close are checked, and only a complete file is renamed over
// the old one. On failure the old file stays as it was, the temporary file goes, the
// failure is logged, and the host is told once (FileNotices.h). Any thread; saves are
// made one at a time.
bool WriteFileSafely(const std::string &path, const std::string &bytes,
		     const WriteOptions &options = {}, WriteFailure *failure = nullptr);

// Reads a whole regular file. False when it is missing (code ENOENT), is not a regular
// file (EISDIR for a folder) or cannot be read; code holds the errno.
bool ReadWholeFile(const std::string &path, std::string &bytes, int *code = nullptr);
