// The RTC bitrate from the two interpolation tables, and the CDN mix's rules.

#include "ZephyrBitrate.h"

#include <InterpolationTable.h>
#include "MixRecord.h"

#include <gtest/gtest.h>

namespace
{

// The table result is a kbps figure for the pixel count times a factor for the frame rate, and the
// larger of that and the request is returned. At 1280x720 and 60 fps, 1000 x 2.1 gives 2100
// against a request of 0.
TEST(RtcBitrate, FollowsPixelsAndFrameRateAndNeverGoesBelowTheRequest)
{
	struct Row {
		int width, height, fps, bitrate, expected;
	} rows[] = {
		{1280, 720, 30, 800, 1500},  // 1000 kbps x 1.5
		{640, 360, 15, 400, 500},    // the table wins
		{640, 360, 15, 800, 800},    // the request wins
		{3840, 2160, 15, 0, 7400},   // beyond the last pixel point
		{1280, 720, 60, 0, 2100},    // beyond the last frame rate: x 2.1
		{320, 180, 5, 0, 125},       // 250 x 0.5
		{1920, 1080, 25, 0, 2800},   // 2000 x 1.4
		{854, 480, 24, 0, 976},      // between points on both tables
		{640, 360, 15, -1, -1},      // compared unsigned: -1 is the larger
	};
	for (const Row &row : rows)
		EXPECT_EQ(RtcBitrate(row.width, row.height, row.fps, row.bitrate), row.expected)
		    << row.width << "x" << row.height << "@" << row.fps;
}

TEST(InterpolationTable, ExtendsBeyondBothEndsAndIgnoresRepeatedPoints)
{
	InterpolationTable table;
	EXPECT_EQ(table.Lookup(5), 0);
	table.AddPoint(10, 100);
	EXPECT_EQ(table.Lookup(10), 0) << "one point is no line";
	table.AddPoint(20, 200);
	// The first value for a position stays. Had 999 replaced 200, the lookup at 15 would give
	// 549.5 instead of 150.
	table.AddPoint(20, 999);
	EXPECT_EQ(table.Count(), 2);
	EXPECT_DOUBLE_EQ(table.Lookup(15), 150);
	// This 0 is computed, unlike the two above: the line rises by 10 per step, so going back 10
	// from (10, 100) ends at 0, and going on to 30 gives 300.
	EXPECT_DOUBLE_EQ(table.Lookup(0), 0);
	EXPECT_DOUBLE_EQ(table.Lookup(30), 300);
	for (int i = 0; i < 50; ++i)
		table.AddPoint(100 + i, 1000);
	EXPECT_EQ(table.Count(), 52);
}

TEST(MixRecord, FrameRateBitrateCanvasAndLayout)
{
	// The rows sit on both sides of the steps: 8 goes to 6 but 9 to 12, 15 stays but 16 goes to
	// 24, and 25 goes to 24 but 26 to 30. The bitrate changes between 15 and 24.
	struct Row {
		int fps, mixFps, kbps;
	} rates[] = {{5, 6, 1000}, {8, 6, 1000}, {9, 12, 1000}, {12, 12, 1000}, {15, 15, 1000},
		     {16, 24, 1600}, {25, 24, 1600}, {26, 30, 1600}, {60, 30, 1600}};
	for (const Row &row : rates) {
		EXPECT_EQ(MixFrameRate(row.fps), row.mixFps) << row.fps;
		EXPECT_EQ(MixBitrate(MixFrameRate(row.fps)), row.kbps) << row.fps;
	}
	EXPECT_EQ(MixLayoutCode(0), 6);
	EXPECT_EQ(MixLayoutCode(1), 5);
	EXPECT_EQ(MixLayoutCode(2), 4);
	EXPECT_EQ(MixLayoutCode(7), 4);
	// Values other than 0 and 1 share code 4, negative ones included.
	EXPECT_EQ(MixLayoutCode(-1), 4);

	MixRecord portrait;
	portrait.Build({{"host", 0}, {"guest", 2}}, 15, 720, 1280, 1);
	EXPECT_EQ(portrait.config.width, 720);
	EXPECT_EQ(portrait.config.height, 1280);
	EXPECT_EQ(portrait.config.layout, 5);
	EXPECT_EQ(portrait.config.mainViewMediaType, 1) << "0 is taken as 1";
	EXPECT_EQ(portrait.config.users[1].mediaType, 2);

	MixRecord landscape;
	landscape.Build({{"host", 1}}, 30, 1280, 720, 0);
	EXPECT_EQ(landscape.config.width, 1280);
	EXPECT_EQ(landscape.config.height, 720);
	EXPECT_EQ(landscape.config.videoCodec, 6);
	EXPECT_EQ(landscape.config.audioCodec, 5);
	EXPECT_EQ(landscape.config.fillMode, 4);
	EXPECT_EQ(landscape.config.addStreamMode, 2);
}

TEST(MixRecord, CopiesPointAtTheirOwnTextsAndAnEmptyListKeepsTheRecord)
{
	// Held on the heap so that reset() really frees the original. The config holds text pointers,
	// and a plain member-wise copy would leave them pointing into the freed record.
	auto built = std::make_unique<MixRecord>();
	built->Build({{"host", 1}, {"guest", 1}}, 15, 1280, 720, 0);
	MixRecord copy = *built;
	built.reset(); // the copy must not point into the freed record
	EXPECT_STREQ(copy.config.mainViewUserId, "host");
	EXPECT_STREQ(copy.config.keyUserId, "host");
	EXPECT_STREQ(copy.config.users[1].userId, "guest");
	EXPECT_EQ(copy.config.userCount, 2);

	copy.Build({}, 30, 1280, 720, 2);
	EXPECT_EQ(copy.config.userCount, 2);
	// Layout 2 would have given code 4. The 6 is left from the first Build with layout 0, so the
	// empty list changed nothing here.
	EXPECT_EQ(copy.config.layout, 6);
}

} // namespace
