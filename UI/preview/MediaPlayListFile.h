#pragma once

#include <obs.h>

#include <string>

class QString;

// The media play-lists of one account: "<configuration>/korvolive-studio/medias/<account>.json",
// one object whose keys are scene names, each {"play_mode": 0..3, "lists": [{"path": …}]}.
// The account comes from the service, so it is made a plain file name first.

// The file's path; empty when the account gives no name or the configuration folder is
// unknown.
std::string MediaPlayListPath(const std::string &account);

// The file's contents, or empty data when there are none; null only without a path. The
// caller releases it. A file that is missing or cannot be parsed gives way to the list
// its save left beside it: "<file>.tmp" (a save of an older version cut off between its
// two renames left the new list there) and then "<file>.bak" (the list before the last
// save); which one was used is logged. wholeFile tells whether the file itself was read.
obs_data_t *LoadMediaPlayList(const std::string &path, bool *wholeFile = nullptr);

// Writes the data as the file: the bytes go to a temporary file whose every write, flush
// and close are checked, and only a complete file replaces the old one, which stays as
// it was when anything fails. With keepBackup the old file (a whole list) is kept as
// "<file>.bak" first; the file itself is never missing on the way. False (logged) on
// failure, with the reason in error ("disk full" when the disk has no room left).
bool SaveMediaPlayList(obs_data_t *data, const std::string &path, bool keepBackup = false,
		       QString *error = nullptr);
