#pragma once

#include <string>

// Keeps a file that could not be read where the next save cannot reach it: as
// "<file>.bad", or "<file>.bad.2", "<file>.bad.3" … when that is taken, so each damaged
// copy stays. Logs it and tells the host (FileNotices.h) with the file's name as shown.

// Moves the file (or folder) at path aside. The name it got, or "" when it could not be
// moved (logged; the file then stays where it is).
std::string MoveFileAside(const std::string &path, const std::string &shownName = {});

// Keeps a copy of what was read from path aside, for a file whose readable part is used
// and will be saved over. The name of the copy, or "" when it could not be written.
std::string CopyFileAside(const std::string &path, const std::string &bytes,
			  const std::string &shownName = {});
