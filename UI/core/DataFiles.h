#pragma once

#include <QString>

#include <string>

// Finds a read-only data file below "data/korvolive-studio/", then
// "../../data/korvolive-studio/", relative to the current directory (the program's
// folder). Returns true with the first existing candidate in path; false leaves the last
// candidate there.
bool GetDataFilePath(const char *name, std::string &path);

// True for an existing regular file that this process may read. libobs's file readers
// must only be handed such a path: a folder in its place makes them fail hard.
bool IsReadableRegularFile(const char *path);

// Deletes the plain files of a folder below the configuration folder; sub-folders and
// hidden (dot) files stay.
void DeleteFilesInFolder(const char *folder);

// The user's own home folder: $KORVOLIVE_USER_HOME where a launcher moved HOME for the web
// engine (scripts/run.sh does), else the home folder.
QString UserHomeFolder();

// The user's Videos folder (UTF-8), the default folder for recordings: XDG_VIDEOS_DIR of
// the user's user-dirs.dirs ("$HOME" there being the user's own home), else "Videos" in
// the user's own home.
std::string GetDefaultVideoSavePath();

// The user's Downloads folder: XDG_DOWNLOAD_DIR of the user's user-dirs.dirs, else
// "Downloads" in the user's own home.
QString UserDownloadFolder();
