#pragma once

// What tests read of any of our RTC SDK stand-ins: the calls made on it, the media pushed
// into it, the remote views it draws and its devices. Each stand-in's probe header names
// these under its own namespace.

#include <cstdint>
#include <string>
#include <vector>

namespace RtcStandin
{

struct Call {
	std::string name;
	std::vector<std::string> args; // records are spelled field by field, "name=value"
	int64_t atMs = 0;              // steady clock, milliseconds
};

struct VideoLog {
	uint64_t frames = 0;  // accepted frames (those over the profile's frame rate are dropped)
	uint64_t dropped = 0; // dropped by the frame-rate limit
	int width = 0;
	int height = 0;
	int format = 0; // the SDK's pixel format code of the last frame
	uint64_t bytes = 0; // of the last frame
	int64_t firstTimestampMs = -1;
	int64_t lastTimestampMs = -1;
	uint32_t lastChecksum = 0; // of the first 64 bytes of the last frame
	// The last frame's mean brightness on a grid, row by row: the mean of its first plane
	// (the luma of the planar formats the stand-ins take) over each cell.
	static constexpr int lumaColumns = 16;
	static constexpr int lumaRows = 9;
	uint8_t luma[lumaColumns * lumaRows] = {};
};

struct AudioLog {
	uint64_t frames = 0;  // pushes
	uint64_t samples = 0; // sample frames over all pushes
	int channels = 0;
	int sampleRate = 0;
	int64_t firstTimestampMs = -1;
	int64_t lastTimestampMs = -1;
	int peak = 0; // of the last push, 0..32767
};

struct RemoteView {
	int64_t window = 0;
	std::string userId;
	int mediaType = 0;
	uint64_t framesDrawn = 0;
};

struct Device {
	std::string name;
	std::string id;
};

} // namespace RtcStandin
