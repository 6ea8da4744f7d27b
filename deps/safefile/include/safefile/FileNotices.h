#pragma once

#include <functional>
#include <string>

// What the host is told about the files the client keeps.
struct FileNotice {
	enum class Kind {
		// A save failed; the file on the disk is the one saved before.
		SaveFailed,
		// A file could not be read (or only in part) and was kept aside as `aside`.
		SetAside,
	};
	Kind kind = Kind::SaveFailed;
	// The file's name as shown to the host (its path unless the caller named it).
	std::string file;
	std::string aside;
	// The errno of a failed save.
	int code = 0;
};

// Receives every notice, on the thread that saved or read the file. Without a handler
// notices are only logged. Replaces an earlier handler; an empty function removes it.
void SetFileNoticeHandler(std::function<void(const FileNotice &)> handler);

// A failed save of `key` is told only when the save before it of the same file succeeded
// (or there was none): a disk that stays full is told of once, not at every change. A
// save that succeeds again makes the next failure news. With always it is told in any case.
void NoteSaveFailed(const std::string &key, const FileNotice &notice, bool always = false);
void NoteSaveSucceeded(const std::string &key);

// Each file set aside is told of once.
void NoteSetAside(const FileNotice &notice);

// The reason of a failed save in a few words: "disk full" for ENOSPC, EDQUOT and EFBIG,
// the system's text otherwise.
std::string DescribeSaveError(int code);
