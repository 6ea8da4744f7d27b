// The caller's GL state around the library: whatever display, surfaces, context and API
// the calling thread had are current again after every call, also after a failure.
#include "BeautyRenderFixture.h"
#include "CallerGlContext.h"
#include "LogCapture.h"

#include "NamaProbe.h"
#include "glowskin.h"

#include <gtest/gtest.h>

namespace
{

// The caller's context is a member, so it is there before SetUp() and is destroyed only after
// TearDown(). The whole life of the fixture's handle and context therefore falls within it.
class SkinwellContextTest : public BeautyRenderFixture
{
protected:
	// The caller's context must be current before the base fixture does its own set-up; only then
	// does the last check show that this work gave the thread back. A failed assertion here keeps
	// the test body from running.
	void SetUp() override
	{
		ASSERT_TRUE(caller.Ready()) << "no X11 EGL context: " << caller.Problem();
		ASSERT_TRUE(caller.MakeCurrent());
		BeautyRenderFixture::SetUp();
		ASSERT_TRUE(caller.IsCurrent());
	}

	// The buffers hold 32 * 16 * 4 = 2048 bytes, enough for four bytes per pixel at the default
	// size. A larger width or height needs larger buffers.
	int RenderSmall(int inFormat, int outFormat, int width = 32, int height = 16)
	{
		return SkinwellBeauty(handle, context, frame.data(), inFormat, out.data(),
				      outFormat, width, height);
	}

	CallerGlContext caller;
	std::vector<uint8_t> frame = std::vector<uint8_t>(32 * 16 * 4, 100);
	std::vector<uint8_t> out = std::vector<uint8_t>(32 * 16 * 4, 0);
};

TEST_F(SkinwellContextTest, CallerIsCurrentAgainAfterEveryCall)
{
	// Capturing starts after SetUp(), so the "gl ver" line expected below comes from the second
	// context.
	LogCapture log;
	BeautyGlContext *second = SkinwellOpenglInit();
	ASSERT_NE(nullptr, second);
	EXPECT_TRUE(caller.IsCurrent()) << "after SkinwellOpenglInit";
	EXPECT_EQ(300, log.LevelOf("[Glowskin]: gl ver: "));

	EXPECT_EQ(0, RenderSmall(GLOWSKIN_FORMAT_I420, GLOWSKIN_FORMAT_I420));
	EXPECT_TRUE(caller.IsCurrent()) << "after a render";
	EXPECT_EQ(0, SkinwellBeauty(handle, second, frame.data(), GLOWSKIN_FORMAT_RGBA, out.data(),
				    GLOWSKIN_FORMAT_BGRA, 32, 16));
	EXPECT_TRUE(caller.IsCurrent()) << "after a render on another context";

	// The arguments are good, so the -1 comes from the engine's render call and covers the way
	// back after a failure in mid-render.
	NamaProbeFailCall("fuRenderItemsEx2", true);
	EXPECT_EQ(-1, RenderSmall(GLOWSKIN_FORMAT_I420, GLOWSKIN_FORMAT_RGBA));
	NamaProbeFailCall("fuRenderItemsEx2", false);
	EXPECT_TRUE(caller.IsCurrent()) << "after a failed render";

	SkinwellOpenglUninit(second);
	EXPECT_TRUE(caller.IsCurrent()) << "after SkinwellOpenglUninit";
}

// A thread without a context, bound to OpenGL ES, stays that way.
TEST_F(SkinwellContextTest, ThreadWithoutContextKeepsNone)
{
	// The context is released while its own API is still bound. The switch to OpenGL ES comes
	// second, because eglMakeCurrent without a context acts on the bound API.
	eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
	eglBindAPI(EGL_OPENGL_ES_API);
	EXPECT_EQ(0, RenderSmall(GLOWSKIN_FORMAT_BGRA, GLOWSKIN_FORMAT_I420));
	EXPECT_EQ(EGLenum(EGL_OPENGL_ES_API), eglQueryAPI());
	// eglGetCurrentContext answers for the bound API, so OpenGL is bound again before asking. The
	// ES binding is checked first, since this call ends it.
	eglBindAPI(EGL_OPENGL_API);
	EXPECT_EQ(EGL_NO_CONTEXT, eglGetCurrentContext());
	EXPECT_EQ(EGL_NO_SURFACE, eglGetCurrentSurface(EGL_DRAW));
}

TEST_F(SkinwellContextTest, RefusalsLeaveTheContextAlone)
{
	struct Case {
		const char *what;
		void *handle;
		// Context, input and output are flags that choose between the fixture's pointer and null;
		// only the handle is stored as it is.
		bool context;
		bool input, output;
		int inFormat, outFormat, width, height;
	};
	const Case cases[] = {
	    {"output BGRX", handle, true, true, true, 1, 8, 32, 16},
	    {"input BGRX", handle, true, true, true, 8, 1, 32, 16},
	    {"input NV12", handle, true, true, true, 2, 6, 32, 16},
	    {"width 0", handle, true, true, true, 1, 1, 0, 16},
	    {"negative height", handle, true, true, true, 1, 1, 32, -1},
	    {"null input", handle, true, false, true, 1, 1, 32, 16},
	    {"null output", handle, true, true, false, 1, 1, 32, 16},
	    {"null handle", nullptr, true, true, true, 1, 1, 32, 16},
	    {"null context", handle, false, true, true, 1, 1, 32, 16},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// The count is taken afresh for each case. That it stays the same shows the refusal comes
		// before the engine is asked to render.
		const int renders = NamaProbeRenderCount();
		EXPECT_EQ(-1, SkinwellBeauty(c.handle, c.context ? context : nullptr,
					     c.input ? frame.data() : nullptr, c.inFormat,
					     c.output ? out.data() : nullptr, c.outFormat, c.width,
					     c.height));
		EXPECT_EQ(renders, NamaProbeRenderCount());
		EXPECT_TRUE(caller.IsCurrent());
	}
}

TEST_F(SkinwellContextTest, RenderCallCarriesTheFrame)
{
	// A size other than the default, with width and height unlike each other, shows up swapped or
	// fixed values.
	ASSERT_EQ(0, RenderSmall(GLOWSKIN_FORMAT_RGBA, GLOWSKIN_FORMAT_BGRA, 30, 14));
	const NamaRender render = NamaProbeLastRender();
	EXPECT_EQ(0, render.outFormat); // BGRA
	// The addresses are compared, not the contents: the engine gets the caller's own buffers, both
	// for input and for output.
	EXPECT_EQ(out.data(), render.out);
	EXPECT_EQ(4, render.inFormat); // RGBA
	EXPECT_EQ(frame.data(), render.in);
	EXPECT_EQ(30, render.width);
	EXPECT_EQ(14, render.height);
	EXPECT_EQ(0, render.frameId);
	EXPECT_EQ(*static_cast<int *>(handle), render.item);
	EXPECT_EQ(1, render.itemCount);
	EXPECT_EQ(32, render.flags);
	EXPECT_EQ(1, render.mask);

	// The engine has its own format numbers, so the library has to translate; I420 is 13 on both
	// sides.
	ASSERT_EQ(0, RenderSmall(GLOWSKIN_FORMAT_I420, GLOWSKIN_FORMAT_I420));
	EXPECT_EQ(13, NamaProbeLastRender().inFormat);
	EXPECT_EQ(13, NamaProbeLastRender().outFormat);
}

// Two cameras, each with its context and handle: ending one leaves the other rendering.
TEST_F(SkinwellContextTest, SecondCameraKeepsRenderingWhenTheFirstEnds)
{
	BeautyGlContext *otherContext = SkinwellOpenglInit();
	void *otherHandle = SkinwellBeautyInit();
	ASSERT_NE(nullptr, otherContext);
	ASSERT_NE(nullptr, otherHandle);
	ASSERT_EQ(0, SkinwellBeauty(otherHandle, otherContext, frame.data(), GLOWSKIN_FORMAT_RGBA,
				    out.data(), GLOWSKIN_FORMAT_RGBA, 32, 16));

	SkinwellBeautyUninit(handle);
	SkinwellOpenglUninit(context);
	// Both pointers are dead after the release, so they are cleared in case the test ends early.
	handle = nullptr;
	context = nullptr;
	EXPECT_EQ(0, SkinwellBeauty(otherHandle, otherContext, frame.data(), GLOWSKIN_FORMAT_RGBA,
				    out.data(), GLOWSKIN_FORMAT_RGBA, 32, 16));
	// No level was set and the format is the same on both sides, so every byte must come back,
	// including the alpha of 100.
	EXPECT_EQ(frame, out);
	EXPECT_TRUE(caller.IsCurrent());

	// The second pair takes the fixture's places, as the test itself does not release it.
	handle = otherHandle;
	context = otherContext;
}

} // namespace
