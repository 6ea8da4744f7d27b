#pragma once

#include <cstdint>
#include <string>

// What the play-list checks of a file before adding it.
struct MediaInfo {
	int64_t width = 0;
	int64_t height = 0;
	int64_t fps = 0;     // rounded
	int64_t bitrate = 0; // bit/s of the whole file
};

// Reads the file's headers, giving up after `timeoutMs` (the caller is the program's GUI
// thread). Only regular files are read, never a pipe or a device. False with the reason.
bool ProbeMedia(const std::string &path, int timeoutMs, MediaInfo &info, std::string &error);
