#include "CallerGlContext.h"

#include <EGL/eglext.h>
#include <X11/Xlib.h>

CallerGlContext::CallerGlContext()
{
	x11 = XOpenDisplay(nullptr);
	if (!x11)
		return;
	display = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, x11, nullptr);
	if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
		return;
	eglBindAPI(EGL_OPENGL_API);
	const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
					   EGL_OPENGL_BIT,   EGL_RED_SIZE,    8,
					   EGL_NONE};
	EGLConfig config = nullptr;
	EGLint count = 0;
	if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
		return;
	const EGLint drawSize[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
	const EGLint readSize[] = {EGL_WIDTH, 8, EGL_HEIGHT, 8, EGL_NONE};
	draw = eglCreatePbufferSurface(display, config, drawSize);
	read = eglCreatePbufferSurface(display, config, readSize);
	const EGLint version[] = {EGL_CONTEXT_MAJOR_VERSION,
				  3,
				  EGL_CONTEXT_MINOR_VERSION,
				  3,
				  EGL_CONTEXT_OPENGL_PROFILE_MASK,
				  EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
				  EGL_NONE};
	if (draw != EGL_NO_SURFACE && read != EGL_NO_SURFACE)
		context = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
}

CallerGlContext::~CallerGlContext()
{
	if (display != EGL_NO_DISPLAY) {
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
	eglBindAPI(EGL_OPENGL_API);
	return eglMakeCurrent(display, draw, read, context) == EGL_TRUE;
}

bool CallerGlContext::IsCurrent() const
{
	return eglQueryAPI() == EGL_OPENGL_API && eglGetCurrentDisplay() == display &&
	       eglGetCurrentSurface(EGL_DRAW) == draw && eglGetCurrentSurface(EGL_READ) == read &&
	       eglGetCurrentContext() == context;
}
