// What quill-link derives from its settings without the SDK: the stream id, the RTC
// bitrate, the encoder text, the ids, the quality and volume levels.

#include "QuillRules.h"

#include <RtcOutputContract.h>

#include <gtest/gtest.h>

namespace
{

// The query has to be cut before the last slash is looked for: "a?b/c" gives "a", while the
// opposite order would give "c".
TEST(QuillRules, StreamIdIsTheLastPathSegmentWithoutTheQuery)
{
	const struct {
		const char *url, *id;
	} cases[] = {{"rtmp://127.0.0.1:1935/live/abc?sign=1", "abc"},
		     {"rtmp://host/live/abc", "abc"},
		     {"rtmp://host/live/", ""},
		     {"rtmp://host/live/a?b/c", "a"},
		     {"abc", "abc"},
		     {"", ""}};
	for (const auto &c : cases)
		EXPECT_EQ(StreamIdFromUrl(c.url), c.id) << c.url;
}

// The table acts as a lower bound on the asked bitrate. At 640 x 360 and 15 frames, 400 is raised
// to 550 but 800 is kept.
TEST(QuillRules, BitrateFollowsItsOwnPixelTable)
{
	EXPECT_EQ(QuillBitrate(640, 360, 15, 400), 550);
	EXPECT_EQ(QuillBitrate(640, 360, 15, 800), 800);
	// 36864 pixels is a point of this table: 200 times the frame rate's factor.
	EXPECT_EQ(QuillBitrate(192, 192, 15, 0), 200);
	// Twice the frame rate costs half as much again, 200 * 1.5 = 300.
	EXPECT_EQ(QuillBitrate(192, 192, 30, 0), 300);
	EXPECT_EQ(QuillBitrate(1280, 720, 30, 1000), 1500);
}

TEST(QuillRules, EncoderTextIsByteExact)
{
	// The two tabs are part of the expected text.
	EXPECT_EQ(EncoderParamJson(640, 360, 15, 550, 0),
		  "{\"api\":\"setVideoEncodeParamEx\",\"params\":{\"codecType\":0,"
		  "\"softwareCodecParams\":{\"profile\":3,\"enableRealTime\":0},\t\t"
		  "\"videoWidth\":640,\"videoHeight\":360,\"videoFps\":15,\"videoBitrate\":550,"
		  "\"streamType\":0,\"rcMethod\":2}}");
	const std::string small = EncoderParamJson(256, 144, 5, 120, 1);
	EXPECT_EQ(small.substr(small.find("\"videoWidth\"")),
		  "\"videoWidth\":256,\"videoHeight\":144,\"videoFps\":5,\"videoBitrate\":120,"
		  "\"streamType\":1,\"rcMethod\":2}}");
}

TEST(QuillRules, DecimalIdsOnly)
{
	// The refused texts include ones a lenient number parser would accept in part or in full: a
	// sign, a leading space, trailing letters, a hex prefix. 4294967295 is the largest 32-bit
	// value, and one more is refused instead of wrapping to 0.
	const struct {
		const char *text;
		bool ok;
		uint32_t value;
	} cases[] = {{"1400188366", true, 1400188366u}, {"0", true, 0}, {"", false, 0},
		     {"-1", false, 0}, {"12a", false, 0}, {" 12", false, 0}, {"0x10", false, 0},
		     {"4294967295", true, 4294967295u}, {"4294967296", false, 0}};
	for (const auto &c : cases) {
		uint32_t value = 7;
		EXPECT_EQ(ParseDecimalId(c.text, &value), c.ok) << c.text;
		if (c.ok) {
			EXPECT_EQ(value, c.value) << c.text;
		}
	}
}

TEST(QuillRules, QualityAndVolumeLevels)
{
	// Indexed by the SDK's quality value. Values outside 0 to 6 fall into bucket 0.
	const int64_t buckets[] = {4, 1, 1, 2, 2, 3, 3, 0, 0};
	for (int q = 0; q < 9; ++q)
		EXPECT_EQ(RtcOutput::QualityBucket(q), buckets[q]) << q;
	EXPECT_EQ(RtcOutput::QualityBucket(-1), 0);
	EXPECT_EQ(VolumeLevel(0), 0);
	EXPECT_EQ(VolumeLevel(99), 9);
	EXPECT_EQ(VolumeLevel(100), 9);
	// Too large for a signed 32-bit integer, so a conversion to int before the cap would turn it
	// negative.
	EXPECT_EQ(VolumeLevel(4000000000u), 9);
	EXPECT_EQ(VolumeLevel(45), 4);
}

} // namespace
