/*
 * Checks the conversions between I420 and the other pixel formats, which need neither a GL context
 * nor a beauty handle. A gradient TestPicture goes through SkinwellFromI420 into a FormatFrame,
 * then through SkinwellToI420 into a second picture, and the two pictures are compared.
 * FormatFrame knows the plane layout of each format, so a new format needs a case in its
 * constructor as well as an entry in the suite's list. Separate tests pin down the YVYU byte
 * order, the untouched source and the refused arguments.
 */
#include "TestPicture.h"

#include "glowskin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// A frame of a non-I420 format: its planes, with `padding` bytes after every row.
struct FormatFrame {
	// A plane the format does not have keeps 0 row bytes, 0 rows and stride 0. For NV12 at 63 x 37
	// with padding 5, the luma plane has 37 rows of stride 68 and the chroma plane 19 rows of
	// stride 69.
	FormatFrame(int format, int width, int height, int padding)
	{
		// Chroma sizes round up, so that the last column and row of an odd picture still have a
		// chroma sample.
		const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
		int rowBytes[3] = {};
		int rows[3] = {height, 0, 0};
		switch (format) {
		case GLOWSKIN_FORMAT_NV12:
			rowBytes[0] = width;
			rowBytes[1] = chromaWidth * 2;
			rows[1] = chromaHeight;
			break;
		case GLOWSKIN_FORMAT_YVYU:
		case GLOWSKIN_FORMAT_YUY2:
		case GLOWSKIN_FORMAT_UYVY:
			// Four bytes carry two pixels, so an odd width takes a whole last group: 63 pixels
			// need 32 * 4 = 128 bytes.
			rowBytes[0] = chromaWidth * 4;
			break;
		case GLOWSKIN_FORMAT_Y800:
			rowBytes[0] = width;
			break;
		case GLOWSKIN_FORMAT_I444:
			rowBytes[0] = rowBytes[1] = rowBytes[2] = width;
			rows[1] = rows[2] = height;
			break;
		}
		for (int i = 0; i < 3; ++i) {
			strides[i] = rowBytes[i] ? rowBytes[i] + padding : 0;
			// The extra byte keeps data() from being null for a plane that is not used. The zero
			// fill matters too: RefusesBadArgumentsWithoutWriting looks for any byte that is no
			// longer 0.
			storage[i].assign(size_t(strides[i]) * rows[i] + 1, 0);
			planes[i] = storage[i].data();
		}
	}

	std::vector<uint8_t> storage[3];
	// These point into this object's own storage, so a copied frame would still point at the bytes
	// of the first one.
	uint8_t *planes[3];
	int strides[3];
};

struct RoundTrip {
	int format;
	const char *name;
};

class ConvertRoundTrip : public testing::TestWithParam<RoundTrip>
{
};

// Every format there and back: each sample within one of the picture's, at even, odd
// and media-core (padded rows) sizes. Grey keeps the luma only and brings neutral chroma.
TEST_P(ConvertRoundTrip, KeepsEverySampleWithinOne)
{
	const int format = GetParam().format;
	struct Size {
		int width, height, padding;
	};
	// The padding of 42 turns a width of 854 into a luma stride of 896.
	for (Size size : {Size{64, 48, 0}, Size{63, 37, 5}, Size{854, 480, 42}}) {
		SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
		const TestPicture source =
		    TestPicture::Gradient(size.width, size.height, size.padding);
		FormatFrame frame(format, size.width, size.height, size.padding);
		ASSERT_EQ(0, SkinwellFromI420(source.Planes(), source.Strides(), frame.planes,
					      frame.strides, format, size.width, size.height));
		// The target's padding differs from the source's, so a conversion that used one side's
		// stride for the other would shift the rows and fail.
		TestPicture back(size.width, size.height, size.padding + 3);
		ASSERT_EQ(0, SkinwellToI420(frame.planes, frame.strides, format, back.Planes(),
					    back.Strides(), size.width, size.height));

		if (format != GLOWSKIN_FORMAT_Y800) {
			EXPECT_LE(LargestDifference(source, back), 1);
			continue;
		}
		// Y800 has no chroma to bring back, so the picture to compare with keeps the source's luma
		// and has 128 throughout both chroma planes.
		TestPicture expected(source);
		for (int plane = 1; plane < 3; ++plane)
			for (int y = 0; y < expected.PlaneHeight(plane); ++y)
				for (int x = 0; x < expected.PlaneWidth(plane); ++x)
					expected.Set(plane, x, y, 128);
		EXPECT_LE(LargestDifference(expected, back), 1);
	}
}

// The last argument names each case after its format. Test names must be unique and hold only
// letters, digits and underscores, so a new entry's name has to keep to that.
INSTANTIATE_TEST_SUITE_P(Formats, ConvertRoundTrip,
			 testing::Values(RoundTrip{GLOWSKIN_FORMAT_NV12, "NV12"},
					 RoundTrip{GLOWSKIN_FORMAT_YVYU, "YVYU"},
					 RoundTrip{GLOWSKIN_FORMAT_YUY2, "YUY2"},
					 RoundTrip{GLOWSKIN_FORMAT_UYVY, "UYVY"},
					 RoundTrip{GLOWSKIN_FORMAT_Y800, "Y800"},
					 RoundTrip{GLOWSKIN_FORMAT_I444, "I444"}),
			 [](const testing::TestParamInfo<RoundTrip> &info) {
				 return std::string(info.param.name);
			 });

TEST(SkinwellConvert, YvyuPutsTheRedDifferenceFirst)
{
	const TestPicture source = TestPicture::Gradient(16, 4);
	FormatFrame frame(GLOWSKIN_FORMAT_YVYU, 16, 4, 0);
	ASSERT_EQ(0, SkinwellFromI420(source.Planes(), source.Strides(), frame.planes,
				      frame.strides, GLOWSKIN_FORMAT_YVYU, 16, 4));
	// The stride is 8 * 4 = 32, so the group starts at byte 2 * 32 + 4 * 3 = 76. It holds pixels 6
	// and 7 of row 2, which share the chroma sample at column 3, row 1.
	const uint8_t *group = frame.planes[0] + frame.strides[0] * 2 + 4 * 3; // row 2, pair 3
	// With this gradient the four bytes are 98, 132, 107 and 122. The two chroma values differ, so
	// swapped chroma would be noticed.
	EXPECT_EQ(source.At(0, 6, 2), group[0]);
	EXPECT_EQ(source.At(2, 3, 1), group[1]);
	EXPECT_EQ(source.At(0, 7, 2), group[2]);
	EXPECT_EQ(source.At(1, 3, 1), group[3]);
}

// Reading a YVYU frame must not rewrite it: the media core may still show that frame.
TEST(SkinwellConvert, YvyuSourceIsLeftAsItWas)
{
	const TestPicture picture = TestPicture::Gradient(32, 8, 4);
	FormatFrame frame(GLOWSKIN_FORMAT_YVYU, 32, 8, 4);
	ASSERT_EQ(0, SkinwellFromI420(picture.Planes(), picture.Strides(), frame.planes,
				      frame.strides, GLOWSKIN_FORMAT_YVYU, 32, 8));
	// The copy takes in the padding after each row, so a write outside the visible pixels is
	// noticed as well.
	const std::vector<uint8_t> before = frame.storage[0];
	TestPicture back(32, 8);
	ASSERT_EQ(0, SkinwellToI420(frame.planes, frame.strides, GLOWSKIN_FORMAT_YVYU,
				    back.Planes(), back.Strides(), 32, 8));
	EXPECT_EQ(before, frame.storage[0]);
	// No tolerance here: both rows of a pair carry the same chroma in the frame, so bringing them
	// together again loses nothing.
	EXPECT_EQ(0, LargestDifference(picture, back));
}

TEST(SkinwellConvert, RefusesBadArgumentsWithoutWriting)
{
	const TestPicture source = TestPicture::Gradient(16, 16);
	FormatFrame frame(GLOWSKIN_FORMAT_I444, 16, 16, 0);
	struct Case {
		const char *what;
		int format, width, height;
		bool nullSource, nullSourceStrides, nullTarget, nullTargetStrides;
	};
	// I420, RGBA and BGRA are accepted by SkinwellBeauty but refused by the two converters, which
	// handle only the other formats.
	const Case cases[] = {
	    {"width 0", GLOWSKIN_FORMAT_I444, 0, 16, false, false, false, false},
	    {"negative height", GLOWSKIN_FORMAT_I444, 16, -2, false, false, false, false},
	    {"null source planes", GLOWSKIN_FORMAT_I444, 16, 16, true, false, false, false},
	    {"null source strides", GLOWSKIN_FORMAT_I444, 16, 16, false, true, false, false},
	    {"null target planes", GLOWSKIN_FORMAT_I444, 16, 16, false, false, true, false},
	    {"null target strides", GLOWSKIN_FORMAT_I444, 16, 16, false, false, false, true},
	    {"I420 itself", GLOWSKIN_FORMAT_I420, 16, 16, false, false, false, false},
	    {"RGBA", GLOWSKIN_FORMAT_RGBA, 16, 16, false, false, false, false},
	    {"BGRA", GLOWSKIN_FORMAT_BGRA, 16, 16, false, false, false, false},
	    {"BGRX", 8, 16, 16, false, false, false, false},
	    {"unknown", 42, 16, 16, false, false, false, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(-1, SkinwellFromI420(c.nullSource ? nullptr : source.Planes(),
					       c.nullSourceStrides ? nullptr : source.Strides(),
					       c.nullTarget ? nullptr : frame.planes,
					       c.nullTargetStrides ? nullptr : frame.strides,
					       c.format, c.width, c.height));
		TestPicture back(16, 16);
		EXPECT_EQ(-1, SkinwellToI420(c.nullSource ? nullptr : frame.planes,
					     c.nullSourceStrides ? nullptr : frame.strides,
					     c.format, c.nullTarget ? nullptr : back.Planes(),
					     c.nullTargetStrides ? nullptr : back.Strides(),
					     c.width, c.height));
		// One frame serves all the cases, so it must still be zero after each, padding included.
		// ASSERT ends the test at the first changed byte instead of reporting hundreds of them.
		for (const std::vector<uint8_t> &plane : frame.storage)
			for (uint8_t byte : plane)
				ASSERT_EQ(0, byte);
		EXPECT_EQ(0, back.At(0, 0, 0));
	}
}

} // namespace
