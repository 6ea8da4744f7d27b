#pragma once

#include <string>

// Files fetched into place through a temporary name beside them ("<path>.downloading"), so
// a reader never finds half a file and a failed fetch leaves the file at path as it was.
// Any thread; each step that fails logs one warning that starts with the caller's area tag
// ("[ShareTipWidget]: ").

std::string DownloadingPath(const std::string &path);

// Removes the temporary file an earlier fetch left; false when one is there and stays.
bool RemoveStaleDownload(const std::string &temp, const char *tag);

// After a failed fetch the partial file stays, user-writable, for the next fetch to remove.
void KeepFailedDownload(const std::string &temp, const char *tag);

// The fetched temporary file becomes path, replacing a file there; false when it could not.
bool MoveDownloadIntoPlace(const std::string &temp, const std::string &path, const char *tag);
