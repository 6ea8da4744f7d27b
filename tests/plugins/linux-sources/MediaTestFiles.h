#pragma once

#include <string>
#include <vector>

// Runs the ffmpeg command line (quiet, overwriting) with the arguments; false with the end
// of its output in `error`.
bool RunFfmpeg(const std::vector<std::string> &arguments, std::string &error);

// A clip made from lavfi sources: `video` and `audio` are filter graphs (either may be
// empty), `encoding` the output options, `path` the file written.
bool MakeClip(const std::string &path, const std::string &video, const std::string &audio,
	      const std::vector<std::string> &encoding, std::string &error);

// Writes the first `fraction` of `from` to `to`.
bool WritePrefix(const std::string &from, const std::string &to, double fraction);

// An AVI of one grey MJPEG picture of the size, written directly (no encoder has to hold
// a picture of that size); 16000x12000 makes about 750 KB.
bool WriteMjpegAvi(const std::string &path, unsigned width, unsigned height);
