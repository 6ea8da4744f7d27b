/*
 * Gives each test a fresh GL context and beauty handle, and passes pictures through them as packed
 * I420. The handle is created after the context and released before it. Settings stay in the
 * handle between renders, so RenderWith puts its level back to zero, whatever level was set
 * before.
 */
#include "BeautyRenderFixture.h"

#include "NamaProbe.h"
#include "glowskin.h"

#include <libyuv/convert_argb.h>

void BeautyRenderFixture::SetUp()
{
	NamaProbeClear();
	context = SkinwellOpenglInit();
	ASSERT_NE(nullptr, context);
	handle = SkinwellBeautyInit();
	ASSERT_NE(nullptr, handle);
	for (int type = 1; type <= 5; ++type)
		ASSERT_EQ(0, SkinwellBeautySetparam(handle, type, 0));
	ASSERT_EQ(0, SkinwellBeautySetfilter(handle, "origin"));
}

void BeautyRenderFixture::TearDown()
{
	SkinwellBeautyUninit(handle);
	SkinwellOpenglUninit(context);
	NamaProbeClear();
}

TestPicture BeautyRenderFixture::Render(const TestPicture &picture)
{
	const std::vector<uint8_t> in = picture.Packed();
	std::vector<uint8_t> out(in.size(), 0);
	// The call takes a non-const input pointer, hence the cast. Input and output share format and
	// size, so a buffer as large as the input fits.
	EXPECT_EQ(0, SkinwellBeauty(handle, context, const_cast<uint8_t *>(in.data()),
				    GLOWSKIN_FORMAT_I420, out.data(), GLOWSKIN_FORMAT_I420,
				    picture.Width(), picture.Height()));
	return TestPicture::FromPacked(out, picture.Width(), picture.Height());
}

TestPicture BeautyRenderFixture::RenderWith(int type, int value, const TestPicture &picture)
{
	EXPECT_EQ(0, SkinwellBeautySetparam(handle, type, value));
	TestPicture out = Render(picture);
	EXPECT_EQ(0, SkinwellBeautySetparam(handle, type, 0));
	return out;
}

std::vector<uint8_t> ToPacked(const TestPicture &picture, bool bgra)
{
	const int width = picture.Width(), height = picture.Height();
	std::vector<uint8_t> packed(size_t(width) * height * 4);
	const uint8_t *const *planes = picture.Planes();
	const int *strides = picture.Strides();
	// libyuv names formats by the order within a little-endian word.
	auto convert = bgra ? libyuv::I420ToARGB : libyuv::I420ToABGR;
	convert(planes[0], strides[0], planes[1], strides[1], planes[2], strides[2], packed.data(),
		width * 4, width, height);
	// Replaces the opaque alpha libyuv writes with the pixel index modulo 251: pixel 250 gets 250,
	// pixel 251 gets 0. Neighbouring rows differ unless the width is a multiple of 251, so a
	// shifted row can be noticed.
	for (size_t i = 3; i < packed.size(); i += 4)
		packed[i] = uint8_t((i / 4) % 251);
	return packed;
}
