// The raw taps fed by hand with frames laid out as libobs 29 lays out a converted frame:
// every plane starts on a 32-byte boundary, so planes are back to back only at some sizes.

#include <RtcRawTaps.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// What the sink saw last. The pointer is kept only to compare addresses, while the picture is a
// copy that can be checked after the call.
struct Received {
	std::vector<uint8_t> picture;
	const uint8_t *pointer = nullptr;
	uint32_t width = 0, height = 0;
	uint64_t timestampMs = 0;
	int calls = 0;
};

void CollectVideo(void *param, const uint8_t *picture, size_t size, uint32_t width,
		  uint32_t height, uint64_t timestampMs)
{
	auto *received = static_cast<Received *>(param);
	received->picture.assign(picture, picture + size);
	received->pointer = picture;
	received->width = width;
	received->height = height;
	received->timestampMs = timestampMs;
	received->calls++;
}

size_t Align32(size_t size)
{
	// Rounds up to the next multiple of 32: 102480 becomes 102496, and 57600 stays as it is.
	return (size + 31) & ~size_t(31);
}

// A converted I420 frame in one block, each plane 32-byte aligned, its padding 0xEE, the
// samples of plane p at (x, y) = p * 50 + x + 3 * y (mod 256).
struct AlignedI420 {
	// The frame's plane pointers lead into this block, so it must not be resized after the
	// constructor, and a copied object would still point at the first one's block.
	std::vector<uint8_t> block;
	video_data frame = {};
	std::vector<uint8_t> expected; // the planes back to back

	AlignedI420(uint32_t width, uint32_t height)
	{
		// Chroma sizes round up, so an odd 641x361 picture has 321x181 chroma planes.
		const uint32_t cw = (width + 1) / 2, ch = (height + 1) / 2;
		const uint32_t widths[3] = {width, cw, cw}, heights[3] = {height, ch, ch};
		size_t offsets[3], size = 0;
		for (int p = 0; p < 3; ++p) {
			offsets[p] = size;
			size = Align32(size + size_t(widths[p]) * heights[p]);
		}
		// Filled before the samples are written, so what is left of 0xEE between the planes shifts
		// or spoils the comparison if it is read.
		block.assign(size, 0xEE);
		for (int p = 0; p < 3; ++p) {
			frame.data[p] = block.data() + offsets[p];
			frame.linesize[p] = widths[p];
			for (uint32_t y = 0; y < heights[p]; ++y)
				for (uint32_t x = 0; x < widths[p]; ++x) {
					// Plane, column and row all change the value: plane 1 at (2, 3) holds 50 + 2 +
					// 9 = 61, so swapped planes or shifted rows show up.
					uint8_t value = uint8_t(p * 50 + x + 3 * y);
					frame.data[p][size_t(y) * widths[p] + x] = value;
					expected.push_back(value);
				}
		}
		frame.timestamp = 1234567890123ull;
	}
};

video_scale_info I420(uint32_t width, uint32_t height)
{
	video_scale_info info = {};
	info.format = VIDEO_FORMAT_I420;
	info.width = width;
	info.height = height;
	return info;
}

// backToBack is true when both the Y and the U plane end on a 32-byte boundary, which leaves no
// gap before the next plane.
struct SizeCase {
	uint32_t width, height;
	bool backToBack;
};

class VideoTapSizes : public testing::TestWithParam<SizeCase>
{
};

TEST_P(VideoTapSizes, SinkGetsAllThreePlanesInOrder)
{
	const SizeCase size = GetParam();
	AlignedI420 source(size.width, size.height);
	Received received;
	RtcVideoTap tap;
	ASSERT_TRUE(tap.Configure(I420(size.width, size.height), CollectVideo, &received));

	RtcVideoTap::Deliver(&tap, &source.frame);

	// Checked with no wait, as the sink has to run inside Deliver, and exactly once.
	ASSERT_EQ(received.calls, 1);
	EXPECT_EQ(received.width, size.width);
	EXPECT_EQ(received.height, size.height);
	// The frame's 1234567890123 ns are cut down to whole milliseconds, not rounded up to 1234568.
	EXPECT_EQ(received.timestampMs, 1234567u);
	ASSERT_EQ(received.picture.size(), source.expected.size());
	EXPECT_TRUE(received.picture == source.expected) << "planes mixed up or padding read";
	// Back-to-back planes are handed over where they lie; the others are packed.
	EXPECT_EQ(received.pointer == source.frame.data[0], size.backToBack);
}

// At 854x480 the Y plane's 409920 bytes end on a boundary, but the U plane's 427 * 240 = 102480 do
// not, which leaves 16 bytes before V. At 720x540 it is again only U, and at 641x361 Y already
// ends off a boundary.
INSTANTIATE_TEST_SUITE_P(LibobsLayouts, VideoTapSizes,
			 testing::Values(SizeCase{1280, 720, true}, SizeCase{640, 360, true},
					 SizeCase{854, 480, false}, SizeCase{720, 540, false},
					 SizeCase{641, 361, false}));

TEST(VideoTap, RowsWiderThanThePictureArePacked)
{
	// A converted frame whose rows carry padding of their own.
	const uint32_t width = 64, height = 8, stride = 96;
	// Chroma rows are 48 bytes apart and 4 in number, so each chroma plane takes 96 * 8 / 4 = 192
	// bytes.
	std::vector<uint8_t> y(stride * height, 0xEE), u(stride * height / 4, 0xEE),
	    v(stride * height / 4, 0xEE);
	for (uint32_t row = 0; row < height; ++row)
		memset(y.data() + row * stride, 10 + row, width);
	for (uint32_t row = 0; row < height / 2; ++row) {
		memset(u.data() + row * stride / 2, 100 + row, width / 2);
		memset(v.data() + row * stride / 2, 200 + row, width / 2);
	}
	video_data frame = {};
	frame.data[0] = y.data(), frame.data[1] = u.data(), frame.data[2] = v.data();
	frame.linesize[0] = stride, frame.linesize[1] = frame.linesize[2] = stride / 2;

	Received received;
	RtcVideoTap tap;
	ASSERT_TRUE(tap.Configure(I420(width, height), CollectVideo, &received));
	RtcVideoTap::Deliver(&tap, &frame);

	// The packed picture is 768 bytes: Y in 0 to 511, U in 512 to 639, V in 640 to 767. The checks
	// below look at the edges of these ranges, where a wrong offset shows first.
	ASSERT_EQ(received.picture.size(), size_t(width * height * 3 / 2));
	EXPECT_EQ(received.picture[0], 10);
	EXPECT_EQ(received.picture[width * height - 1], 10 + height - 1);
	EXPECT_EQ(received.picture[width * height], 100);
	EXPECT_EQ(received.picture[width * height * 5 / 4 - 1], 100 + height / 2 - 1);
	EXPECT_EQ(received.picture[width * height * 5 / 4], 200);
	// The rows hold 10 to 17, 100 to 103 and 200 to 203, so a 0xEE (238) can only come from
	// padding.
	for (uint8_t sample : received.picture)
		EXPECT_NE(sample, 0xEE);
}

TEST(VideoTap, RefusesFormatsAndSizesWithoutALayout)
{
	Received received;
	RtcVideoTap tap;
	// A zero width is refused even with a known format. The same tap is used throughout, so the
	// last check also shows that a refusal does not block a later valid setup.
	EXPECT_FALSE(tap.Configure(I420(0, 480), CollectVideo, &received));
	video_scale_info p010 = I420(64, 64);
	p010.format = VIDEO_FORMAT_P010;
	EXPECT_FALSE(tap.Configure(p010, CollectVideo, &received));
	video_scale_info nv12 = I420(64, 64);
	nv12.format = VIDEO_FORMAT_NV12;
	EXPECT_TRUE(tap.Configure(nv12, CollectVideo, &received));
}

struct AudioReceived {
	const uint8_t *samples = nullptr;
	uint32_t frames = 0;
	uint64_t timestampMs = 0;
};

TEST(AudioTap, HandsOverPlaneZeroWithTheTimeInMilliseconds)
{
	AudioReceived received;
	RtcAudioTap tap;
	tap.Configure(
	    [](void *param, const uint8_t *samples, uint32_t frames, uint64_t ms) {
		    auto *r = static_cast<AudioReceived *>(param);
		    r->samples = samples, r->frames = frames, r->timestampMs = ms;
	    },
	    &received);
	std::vector<int16_t> pcm(480 * 2, 7);
	audio_data data = {};
	data.data[0] = reinterpret_cast<uint8_t *>(pcm.data());
	data.frames = 480;
	// One nanosecond short of 3 s, so rounding would give 3000 where 2999 is expected.
	data.timestamp = 2999999999ull;
	RtcAudioTap::Deliver(&tap, &data);
	// The same address means the samples were handed over without a copy.
	EXPECT_EQ(received.samples, data.data[0]);
	EXPECT_EQ(received.frames, 480u);
	EXPECT_EQ(received.timestampMs, 2999u);
}

} // namespace
