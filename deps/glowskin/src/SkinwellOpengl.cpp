// The library's hidden GL context: an EGL context of its own, made current only for the
// length of a call.
#include "glowskin.h"
#include "BeautyGlContext.h"
#include "GlContextSwitch.h"

#include "CNamaSDK.h"

#include <EGL/eglext.h>
#include <util/base.h>
#include <util/bmem.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace
{

bool HasExtension(const char *list, const char *name)
{
	if (!list)
		return false;
	const size_t length = std::strlen(name);
	for (const char *at = std::strstr(list, name); at; at = std::strstr(at + length, name)) {
		if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
			return true;
	}
	return false;
}

// Mesa's surfaceless platform needs neither a window system nor a surface; the default
// display is the fall-back. Displays are process-wide in EGL and shared with other users
// of the same platform, so the library initialises them but never terminates them.
EGLDisplay OpenDisplay()
{
	if (HasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS),
			 "EGL_MESA_platform_surfaceless")) {
		EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA,
							   EGL_DEFAULT_DISPLAY, nullptr);
		if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr))
			return display;
	}
	EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
	if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr))
		return display;
	return EGL_NO_DISPLAY;
}

// 32 colour bits with 8 of alpha, 24 depth bits and 8 stencil bits, as the pixel format of
// the Windows build asks; depth and stencil are dropped where no such config exists.
bool ChooseConfig(EGLDisplay display, EGLConfig &config)
{
	const EGLint full[] = {EGL_SURFACE_TYPE,
			       EGL_PBUFFER_BIT,
			       EGL_RENDERABLE_TYPE,
			       EGL_OPENGL_BIT,
			       EGL_RED_SIZE,
			       8,
			       EGL_GREEN_SIZE,
			       8,
			       EGL_BLUE_SIZE,
			       8,
			       EGL_ALPHA_SIZE,
			       8,
			       EGL_DEPTH_SIZE,
			       24,
			       EGL_STENCIL_SIZE,
			       8,
			       EGL_NONE};
	const EGLint colourOnly[] = {EGL_SURFACE_TYPE,
				     EGL_PBUFFER_BIT,
				     EGL_RENDERABLE_TYPE,
				     EGL_OPENGL_BIT,
				     EGL_RED_SIZE,
				     8,
				     EGL_GREEN_SIZE,
				     8,
				     EGL_BLUE_SIZE,
				     8,
				     EGL_ALPHA_SIZE,
				     8,
				     EGL_NONE};
	for (const EGLint *attributes : {full, colourOnly}) {
		EGLint count = 0;
		if (eglChooseConfig(display, attributes, &config, 1, &count) && count > 0)
			return true;
	}
	return false;
}

void DestroyParts(EGLDisplay display, EGLSurface surface, EGLContext context)
{
	if (context != EGL_NO_CONTEXT)
		eglDestroyContext(display, context);
	if (surface != EGL_NO_SURFACE)
		eglDestroySurface(display, surface);
}

unsigned LowBits(void (*address)())
{
	return static_cast<unsigned>(reinterpret_cast<uintptr_t>(address) & 0xffffffffu);
}

} // namespace

BeautyGlContext *SkinwellOpenglInit(void)
{
	GlContextSwitch callerState;
	EGLDisplay display = OpenDisplay();
	if (display == EGL_NO_DISPLAY) {
		blog(LOG_ERROR, "[Glowskin]: eglInitialize error! code:%#x", eglGetError());
		return nullptr;
	}
	EGLConfig config = nullptr;
	if (!ChooseConfig(display, config)) {
		blog(LOG_ERROR, "[Glowskin]: eglChooseConfig error!, code:%#x", eglGetError());
		return nullptr;
	}
	EGLSurface surface = EGL_NO_SURFACE;
	if (!HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
		const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
		surface = eglCreatePbufferSurface(display, config, size);
		if (surface == EGL_NO_SURFACE) {
			blog(LOG_ERROR, "[Glowskin]: eglCreatePbufferSurface error! code:%#x",
			     eglGetError());
			return nullptr;
		}
	}
	const EGLint version[] = {EGL_CONTEXT_MAJOR_VERSION,
				  3,
				  EGL_CONTEXT_MINOR_VERSION,
				  3,
				  EGL_CONTEXT_OPENGL_PROFILE_MASK,
				  EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
				  EGL_NONE};
	EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
	if (context == EGL_NO_CONTEXT) {
		blog(LOG_ERROR, "[Glowskin]: eglCreateContext error!, code:%#x", eglGetError());
		DestroyParts(display, surface, EGL_NO_CONTEXT);
		return nullptr;
	}

	BeautyGlContext made = {display, surface, context};
	void (*frameBuffers[4])() = {};
	if (callerState.Enter(made)) {
		const char *names[] = {"glGenFramebuffersARB", "glGenFramebuffersOES",
				       "glGenFramebuffersEXT", "glGenFramebuffers"};
		for (int i = 0; i < 4; ++i)
			frameBuffers[i] = eglGetProcAddress(names[i]);
	}
	blog(LOG_INFO, "[Glowskin]: gl ver: %08x %08x %08x %08x", LowBits(frameBuffers[0]),
	     LowBits(frameBuffers[1]), LowBits(frameBuffers[2]), LowBits(frameBuffers[3]));
	callerState.Restore();

	if (!frameBuffers[0] && !frameBuffers[1] && !frameBuffers[2] && !frameBuffers[3]) {
		DestroyParts(display, surface, context);
		return nullptr;
	}
	auto *record = static_cast<BeautyGlContext *>(bmalloc(sizeof(BeautyGlContext)));
	*record = made;
	return record;
}

void SkinwellOpenglUninit(BeautyGlContext *context)
{
	if (!context)
		return;
	if (context->context != EGL_NO_CONTEXT) {
		// The engine's GL objects live in this context: it releases them first.
		GlContextSwitch callerState;
		if (callerState.Enter(*context))
			fuOnDeviceLost();
	}
	DestroyParts(context->display, context->surface, context->context);
	bfree(context);
}
