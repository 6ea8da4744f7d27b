#pragma once

#include <UCloudRtcComDefine.h>

#include <string>
#include <vector>

// The CDN mix as the SDK takes it, owning the texts and the per-user array its pointers
// name; a copy points at its own.
struct MixRecord {
	UCloudRtcTranscodeConfig config;
	std::vector<std::string> userIds;
	std::vector<UCloudRtcMixUser> users;

	MixRecord() = default;
	MixRecord(const MixRecord &other) { *this = other; }
	MixRecord &operator=(const MixRecord &other);

	// Users as {id, main media type (0 taken as 1)}, first = main user; the picture's
	// frame rate and orientation and the layout mode give the rest.
	void Build(const std::vector<std::pair<std::string, int>> &members, int fps, int width,
		   int height, int layoutMode);

private:
	void Point();
};

int MixFrameRate(int fps);
int MixBitrate(int mixFrameRate);
int MixLayoutCode(int layoutMode);
