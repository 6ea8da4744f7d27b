// What the beauty levels do to a noisy face-like picture, and that a picture no level
// touches comes back as it went in, in every format.
#include "BeautyRenderFixture.h"

#include "glowskin.h"

#include <libyuv/convert.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{

// Regions of the 320 x 240 face: a cheek (skin, no eyes or mouth) and a background corner.
const PictureRegion cheek = {88, 106, 145, 153};
// The face ellipse is 96 pixels wide on each side of x = 160 and so begins at x = 64; this corner
// stays clear of it.
const PictureRegion background = {4, 4, 40, 60};

class SkinwellEffectsTest : public BeautyRenderFixture
{
protected:
	// The noise starts from a fixed seed, so each test works on the same picture and the
	// thresholds below do not vary between runs.
	const TestPicture face = TestPicture::NoisyFace(320, 240);
};

TEST_F(SkinwellEffectsTest, ZeroLevelsLeaveI420AsItWas)
{
	// Exact equality is asked for. A detour through RGB, with the rounding that
	// ConvertsBetweenI420AndPackedFormats allows for, would not pass.
	EXPECT_EQ(0, LargestDifference(face, Render(face)));
	// Odd sizes, and a size change on the same context.
	const TestPicture odd = TestPicture::NoisyFace(33, 17);
	// 33 x 17 has an odd width and an odd height. The render after it goes back to the first size,
	// so anything kept from the smaller frame would show.
	EXPECT_EQ(0, LargestDifference(odd, Render(odd)));
	EXPECT_EQ(0, LargestDifference(face, Render(face)));
}

TEST_F(SkinwellEffectsTest, ZeroLevelsLeavePackedFramesAsTheyWere)
{
	for (int format : {GLOWSKIN_FORMAT_RGBA, GLOWSKIN_FORMAT_BGRA}) {
		SCOPED_TRACE(format);
		std::vector<uint8_t> in = ToPacked(face, format == GLOWSKIN_FORMAT_BGRA);
		std::vector<uint8_t> out(in.size(), 0);
		ASSERT_EQ(0, SkinwellBeauty(handle, context, in.data(), format, out.data(), format,
					    face.Width(), face.Height()));
		// Alpha is part of this comparison, along with the colours.
		EXPECT_EQ(in, out);
	}
}

// Between I420 and RGBA or BGRA the colours are those libyuv gives (BT.601, video range).
TEST_F(SkinwellEffectsTest, ConvertsBetweenI420AndPackedFormats)
{
	const std::vector<uint8_t> in = face.Packed();
	for (int format : {GLOWSKIN_FORMAT_RGBA, GLOWSKIN_FORMAT_BGRA}) {
		SCOPED_TRACE(format);
		std::vector<uint8_t> expected = ToPacked(face, format == GLOWSKIN_FORMAT_BGRA);
		std::vector<uint8_t> out(expected.size(), 0);
		// The cast is needed only because the function takes a non-const input pointer.
		ASSERT_EQ(0, SkinwellBeauty(handle, context, const_cast<uint8_t *>(in.data()),
					    GLOWSKIN_FORMAT_I420, out.data(), format, face.Width(),
					    face.Height()));
		int largest = 0;
		for (size_t i = 0; i < out.size(); ++i) {
			// Alpha is the fourth byte in both RGBA and BGRA. It must be exactly 255, while the
			// colour bytes may be off by up to 3.
			if (i % 4 != 3)
				largest = std::max(largest, std::abs(out[i] - expected[i]));
			else
				ASSERT_EQ(255, out[i]);
		}
		EXPECT_LE(largest, 3);

		// And back: as libyuv takes the same packed frame to I420.
		std::vector<uint8_t> back(in.size(), 0);
		// The library and libyuv both start from the same packed frame, out, so differences from
		// the first conversion do not add to the tolerance of 2 below.
		ASSERT_EQ(0, SkinwellBeauty(handle, context, out.data(), format, back.data(),
					    GLOWSKIN_FORMAT_I420, face.Width(), face.Height()));
		TestPicture reference(face.Width(), face.Height());
		uint8_t *const *planes = reference.Planes();
		const int *strides = reference.Strides();
		// libyuv names its formats by the order within a little-endian word, so its ARGB lies in
		// memory as B, G, R, A and its ABGR as R, G, B, A.
		auto toI420 =
		    format == GLOWSKIN_FORMAT_BGRA ? libyuv::ARGBToI420 : libyuv::ABGRToI420;
		toI420(out.data(), face.Width() * 4, planes[0], strides[0], planes[1], strides[1],
		       planes[2], strides[2], face.Width(), face.Height());
		EXPECT_LE(LargestDifference(reference, TestPicture::FromPacked(back, face.Width(),
									       face.Height())),
			  2);
	}
}

TEST_F(SkinwellEffectsTest, BlurSmoothsTheSkinAndKeepsTheBackground)
{
	// The yardstick is a render without any level, so whatever the render itself does is in both
	// pictures and only the blur makes the difference.
	const TestPicture plain = Render(face);
	const TestPicture smoothed = RenderWith(GLOWSKIN_PARAM_BLUR, 100, face);
	EXPECT_LT(LocalLumaVariance(smoothed, cheek), 0.4 * LocalLumaVariance(plain, cheek));
	EXPECT_NEAR(LocalLumaVariance(plain, background), LocalLumaVariance(smoothed, background),
		    0.1 * LocalLumaVariance(plain, background));
	// The half level has to land strictly between none and full, which shows that the level is
	// graded and not merely on or off.
	const TestPicture half = RenderWith(GLOWSKIN_PARAM_BLUR, 50, face);
	EXPECT_LT(LocalLumaVariance(smoothed, cheek), LocalLumaVariance(half, cheek));
	EXPECT_LT(LocalLumaVariance(half, cheek), LocalLumaVariance(plain, cheek));
}

TEST_F(SkinwellEffectsTest, ColourBrightens)
{
	const TestPicture whiter = RenderWith(GLOWSKIN_PARAM_COLOR, 100, face);
	// The cheek's luma lies around 170 and the background's around 70. Both have to rise, as this
	// level works on the whole picture and not just on skin.
	EXPECT_GT(PlaneMean(whiter, 0, cheek), PlaneMean(face, 0, cheek) + 15);
	EXPECT_GT(PlaneMean(whiter, 0, background), PlaneMean(face, 0, background) + 10);
}

TEST_F(SkinwellEffectsTest, RedAddsRosinessToSkinOnly)
{
	const TestPicture rosy = RenderWith(GLOWSKIN_PARAM_RED, 100, face);
	// Plane 2 is Cr, which is 153 throughout the cheek and 120 in the background. The cheek must
	// therefore pass 156, while the background stays within half a step of 120.
	EXPECT_GT(PlaneMean(rosy, 2, cheek), PlaneMean(face, 2, cheek) + 3);
	EXPECT_NEAR(PlaneMean(face, 2, background), PlaneMean(rosy, 2, background), 0.5);
}

TEST_F(SkinwellEffectsTest, SharpenRaisesDetail)
{
	const TestPicture sharper = RenderWith(GLOWSKIN_PARAM_SHARPEN, 100, face);
	// The picture's own grain is the detail that sharpening has to raise.
	EXPECT_GT(LocalLumaVariance(sharper, cheek), 1.3 * LocalLumaVariance(face, cheek));
}

TEST_F(SkinwellEffectsTest, EveryPresetChangesTheLookExceptOrigin)
{
	// The grey preset leaves the picture unchanged at filter level 0, as the next test shows, so
	// the presets are compared at full level.
	ASSERT_EQ(0, SkinwellBeautySetparam(handle, GLOWSKIN_PARAM_FILTER_LEVEL, 100));
	for (const char *preset : {"origin", "natural", "beautiful", "fresh", "nostalgia", "fade",
				   "cool", "grey", "personality"}) {
		SCOPED_TRACE(preset);
		ASSERT_EQ(0, SkinwellBeautySetfilter(handle, preset));
		// The largest change of any one sample counts, so a preset that alters only some tones is
		// still noticed, while the floor of 4 keeps out rounding.
		const int change = LargestDifference(face, Render(face));
		if (std::string(preset) == "origin")
			EXPECT_EQ(0, change);
		else
			EXPECT_GE(change, 4);
	}
}

TEST_F(SkinwellEffectsTest, GreyPresetFollowsTheFilterLevel)
{
	ASSERT_EQ(0, SkinwellBeautySetfilter(handle, "grey"));
	EXPECT_EQ(0, LargestDifference(face, RenderWith(GLOWSKIN_PARAM_FILTER_LEVEL, 0, face)));

	const TestPicture grey = RenderWith(GLOWSKIN_PARAM_FILTER_LEVEL, 100, face);
	// Grey means neutral chroma, 128 in both planes; luma is left out because the preset may
	// change it.
	for (int plane = 1; plane < 3; ++plane)
		for (int y = 0; y < grey.PlaneHeight(plane); ++y)
			for (int x = 0; x < grey.PlaneWidth(plane); ++x)
				ASSERT_NEAR(128, grey.At(plane, x, y), 1);
	const TestPicture half = RenderWith(GLOWSKIN_PARAM_FILTER_LEVEL, 50, face);
	// Half the level should land halfway between the face's Cr and neutral: (153 + 128) / 2 =
	// 140.5, give or take 1.5.
	EXPECT_NEAR(PlaneMean(half, 2, cheek), (PlaneMean(face, 2, cheek) + 128) / 2, 1.5);
}

} // namespace
