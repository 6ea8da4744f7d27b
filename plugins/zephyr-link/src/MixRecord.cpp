/*
 * Builds the settings of a CDN mix from the room's members and the picture. Build fills the ids
 * and users side by side, then Point aims the config's raw pointers at them. Assignment runs Point
 * again, since the copied pointers still name the other record's memory. Any change to either
 * vector needs another Point.
 */
#include "MixRecord.h"

// Rounds to a rate from a fixed set: 25 gives 24, while 26 gives 30.
int MixFrameRate(int fps)
{
	if (fps <= 8)
		return 6;
	if (fps <= 12)
		return 12;
	if (fps <= 15)
		return 15;
	if (fps < 26)
		return 24;
	return 30;
}

int MixBitrate(int mixFrameRate)
{
	return mixFrameRate < 16 ? 1000 : 1600;
}

int MixLayoutCode(int layoutMode)
{
	switch (layoutMode) {
	case 0:
		return 6;
	case 1:
		return 5;
	default:
		return 4;
	}
}

MixRecord &MixRecord::operator=(const MixRecord &other)
{
	if (this == &other)
		return *this;
	config = other.config;
	userIds = other.userIds;
	users = other.users;
	Point();
	return *this;
}

void MixRecord::Point()
{
	// Done only once both vectors are full, as growing them can move the texts and the array.
	for (size_t i = 0; i < users.size(); ++i)
		users[i].userId = userIds[i].c_str();
	config.users = users.empty() ? nullptr : users.data();
	config.userCount = int(users.size());
	config.mainViewUserId = config.keyUserId = users.empty() ? nullptr : userIds[0].c_str();
}

void MixRecord::Build(const std::vector<std::pair<std::string, int>> &members, int fps, int width,
		      int height, int layoutMode)
{
	// An empty list leaves the previous mix untouched.
	if (members.empty())
		return;
	userIds.clear();
	users.clear();
	for (const auto &member : members) {
		userIds.push_back(member.first);
		UCloudRtcMixUser user;
		user.mediaType = member.second ? member.second : UCLOUD_RTC_MEDIATYPE_VIDEO;
		users.push_back(user);
	}

	config = UCloudRtcTranscodeConfig();
	config.frameRate = MixFrameRate(fps);
	config.bitrateKbps = MixBitrate(config.frameRate);
	config.mainViewMediaType = users[0].mediaType;
	// A square picture counts as landscape.
	const bool portrait = width < height;
	config.width = portrait ? 720 : 1280;
	config.height = portrait ? 1280 : 720;
	config.videoCodec = 6;
	config.audioCodec = 5;
	config.fillMode = 4;
	config.layout = MixLayoutCode(layoutMode);
	config.addStreamMode = 2;
	Point();
}
