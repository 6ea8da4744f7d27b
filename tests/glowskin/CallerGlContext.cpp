/*
 * Builds a desktop OpenGL 3.3 core context on X11 with separate draw and read pbuffers, and
 * reports whether exactly that binding is current. Construction leaves the context unbound;
 * MakeCurrent binds it, and IsCurrent can then show whether code run in between changed any part
 * of it. Failures are gathered in problem, which keeps the text of failed tries even when a later
 * one succeeds.
 */
#include "CallerGlContext.h"

#include <EGL/eglext.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <vector>

CallerGlContext::CallerGlContext()
{
	// Mesa keeps an EGL display for each X connection it has seen, by the connection's
	// address: a new connection at the address of one closed before can meet that display's
	// old state. A failed try keeps its connection open, so the next try gets another address.
	std::vector<Display *> failed;
	// Terminating the display also releases surfaces made on it, so the handles are simply
	// cleared. The context needs no reset, because creating it is the last step of Open. After
	// three failures the destructor finds nothing to release.
	for (int attempt = 0; attempt < 3 && !Open(); ++attempt) {
		if (display != EGL_NO_DISPLAY)
			eglTerminate(display);
		display = EGL_NO_DISPLAY;
		draw = read = EGL_NO_SURFACE;
		if (x11)
			failed.push_back(x11);
		x11 = nullptr;
	}
	for (Display *connection : failed)
		XCloseDisplay(connection);
}

bool CallerGlContext::Open()
{
	// Always reports EGL's error code, even for steps that fail without one: a failed XOpenDisplay
	// normally reads 0x3000, EGL's success code.
	auto fail = [this](const char *step) {
		problem += std::string(problem.empty() ? "" : "; ") + step + " failed (EGL error 0x" +
			   [](EGLint code) {
				   char hex[16];
				   std::snprintf(hex, sizeof(hex), "%x", unsigned(code));
				   return std::string(hex);
			   }(eglGetError()) + ")";
		return false;
	};
	x11 = XOpenDisplay(nullptr);
	if (!x11)
		return fail("XOpenDisplay");
	display = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, x11, nullptr);
	if (display == EGL_NO_DISPLAY)
		return fail("eglGetPlatformDisplay");
	if (!eglInitialize(display, nullptr, nullptr))
		return fail("eglInitialize");
	eglBindAPI(EGL_OPENGL_API);
	const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
					   EGL_OPENGL_BIT,   EGL_RED_SIZE,    8,
					   EGL_NONE};
	EGLConfig config = nullptr;
	EGLint count = 0;
	// eglChooseConfig succeeds even when no config matches, so the count has to be checked too.
	if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
		return fail("eglChooseConfig");
	const EGLint drawSize[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
	const EGLint readSize[] = {EGL_WIDTH, 8, EGL_HEIGHT, 8, EGL_NONE};
	draw = eglCreatePbufferSurface(display, config, drawSize);
	read = eglCreatePbufferSurface(display, config, readSize);
	if (draw == EGL_NO_SURFACE || read == EGL_NO_SURFACE)
		return fail("eglCreatePbufferSurface");
	const EGLint version[] = {EGL_CONTEXT_MAJOR_VERSION,
				  3,
				  EGL_CONTEXT_MINOR_VERSION,
				  3,
				  EGL_CONTEXT_OPENGL_PROFILE_MASK,
				  EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
				  EGL_NONE};
	context = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
	if (context == EGL_NO_CONTEXT)
		return fail("eglCreateContext");
	return true;
}

CallerGlContext::~CallerGlContext()
{
	if (display != EGL_NO_DISPLAY) {
		// A context or surface that is still current is not really destroyed until it is released,
		// so the binding goes first. The X connection closes last because the EGL display uses it.
		eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
		if (context != EGL_NO_CONTEXT)
			eglDestroyContext(display, context);
		if (draw != EGL_NO_SURFACE)
			eglDestroySurface(display, draw);
		if (read != EGL_NO_SURFACE)
			eglDestroySurface(display, read);
		eglTerminate(display);
	}
	if (x11)
		XCloseDisplay(x11);
}

bool CallerGlContext::MakeCurrent() const
{
	// The bound API is per-thread state that other code may have switched to OpenGL ES.
	eglBindAPI(EGL_OPENGL_API);
	return eglMakeCurrent(display, draw, read, context) == EGL_TRUE;
}

bool CallerGlContext::IsCurrent() const
{
	// The API is compared as well because eglGetCurrentContext answers for whichever API is bound.
	return eglQueryAPI() == EGL_OPENGL_API && eglGetCurrentDisplay() == display &&
	       eglGetCurrentSurface(EGL_DRAW) == draw && eglGetCurrentSurface(EGL_READ) == read &&
	       eglGetCurrentContext() == context;
}
