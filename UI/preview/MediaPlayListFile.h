#pragma once

#include <obs.hpp>

#include <string>

// The media play-lists of one account: "<configuration>/korvolive-studio/medias/<account>.json",
// one object whose keys are scene names, each {"play_mode": 0..3, "lists": [{"path": …}]}.
// The account comes from the service, so it is made a plain file name first.

// The file's path; empty when the account gives no name or the configuration folder is
// unknown.
std::string MediaPlayListPath(const std::string &account);

// The file's contents, or empty data when there are none; null only without a path. The
// caller releases it. A file that cannot be read (damaged, not one object of scenes, a
// folder) is kept aside as "<file>.bad" (numbered when that is taken) and the host is
// told; values of it that cannot be read (a number beyond 64 bits) count as missing, and
// the file as it was is copied aside. A file that is missing or was set aside gives way
// to the list its save left beside it: "<file>.tmp" (only for a missing file: a save of
// an older version cut off between its two renames left the new list there) and then
// "<file>.bak" (the list before the last save); which one was used is logged. wholeFile
// tells whether the file itself was read whole.
obs_data_t *LoadMediaPlayList(const std::string &path, bool *wholeFile = nullptr);

// Writes the data as the file through the checked writer: the bytes go to a temporary
// file whose every write, flush and close are checked, and only a complete file replaces
// the old one, which stays as it was when anything fails. With keepBackup the old file (a
// whole list) is kept as "<file>.bak" first; the file itself is never missing on the way.
// False on failure: logged, and the host told once until a save works again.
bool SaveMediaPlayList(obs_data_t *data, const std::string &path, bool keepBackup = false);
