// What brisk-link derives without the SDK: user ids, playback volumes, volume levels, pixel
// formats and the app data's timing.

#include "AgoraMetadataObserver.h"
#include "BriskRules.h"

#include <media-io/video-io.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(BriskRules, UserIdsTakeTheirBaseFromThePrefix)
{
	const struct {
		const char *text;
		uint32_t uid;
	} cases[] = {{"0x10", 16},  {"010", 8},          {"40001", 40001}, {"0", 0},
		     {"", 0},       {"abc", 0},          {"12abc", 0},     {"-5", 0},
		     {"4294967295", 4294967295u}, {"4294967296", 0}, {"0X1f", 31}};
	for (const auto &c : cases)
		EXPECT_EQ(ParseUid(c.text), c.uid) << c.text;
}

// The playback page shows the SDK's volume on a slider of 0..100 and sets what the slider
// says: a volume written and read back is the same volume, and a value read, written and
// read again reads the same, so showing and setting never wears the volume down.
TEST(BriskRules, PlaybackVolumeBetweenHundredAndTheSdksRange)
{
	const struct {
		int64_t volume;
		int sdk;
	} ends[] = {{0, 0}, {1, 3}, {50, 128}, {99, 252}, {100, 255}, {-5, 0}, {250, 255}};
	for (const auto &c : ends)
		EXPECT_EQ(SdkVolumeOf(c.volume), c.sdk) << c.volume;
	EXPECT_EQ(PlaybackVolumeOf(255), 100);
	EXPECT_EQ(PlaybackVolumeOf(127), 50);
	EXPECT_EQ(PlaybackVolumeOf(0), 0);
	EXPECT_EQ(PlaybackVolumeOf(-1), 0);
	EXPECT_EQ(PlaybackVolumeOf(300), 100);
	std::vector<int64_t> changedOnTheWay;
	for (int64_t volume = 0; volume <= 100; ++volume)
		if (PlaybackVolumeOf(SdkVolumeOf(volume)) != volume)
			changedOnTheWay.push_back(volume);
	EXPECT_EQ(changedOnTheWay, std::vector<int64_t>()) << "written and read back";
	std::vector<int> wornDown;
	for (int sdk = 0; sdk <= 255; ++sdk)
		if (PlaybackVolumeOf(SdkVolumeOf(PlaybackVolumeOf(sdk))) != PlaybackVolumeOf(sdk))
			wornDown.push_back(sdk);
	EXPECT_EQ(wornDown, std::vector<int>()) << "read, written and read again";

	EXPECT_EQ(VolumeLevel(255), 9);
	EXPECT_EQ(VolumeLevel(26), 0);
	EXPECT_EQ(VolumeLevel(27), 1);
}

TEST(BriskRules, PixelFormatCodes)
{
	EXPECT_EQ(SdkPixelFormat(VIDEO_FORMAT_NV12), 8);
	EXPECT_EQ(SdkPixelFormat(VIDEO_FORMAT_I420), 1);
	EXPECT_EQ(SdkPixelFormat(VIDEO_FORMAT_I444), 0);
}

TEST(AgoraMetadata, OneMessageEveryTwoSecondsWhilePushing)
{
	AgoraMetadataObserver observer(40001);
	EXPECT_EQ(observer.getMaxMetadataSize(), 536);
	unsigned char buffer[536];
	agora::rtc::Metadata metadata;
	metadata.buffer = buffer;
	EXPECT_FALSE(observer.ReadyAt(metadata, 100000)) << "not pushing";

	observer.SetPushStart(100000);
	ASSERT_TRUE(observer.ReadyAt(metadata, 100000));
	EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), metadata.size),
		  "{\"app_data\":\"0\"}");
	EXPECT_EQ(metadata.uid, 40001u);
	EXPECT_FALSE(observer.ReadyAt(metadata, 101500)) << "1.5 s after the last";
	EXPECT_FALSE(observer.ReadyAt(metadata, 101999));
	ASSERT_TRUE(observer.ReadyAt(metadata, 102000)) << "2.0 s after the last";
	EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), metadata.size),
		  "{\"app_data\":\"2000\"}");

	observer.SetPushStart(0);
	EXPECT_FALSE(observer.ReadyAt(metadata, 110000)) << "the push stopped";
}

} // namespace
