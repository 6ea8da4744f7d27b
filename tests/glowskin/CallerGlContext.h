#pragma once

#include <EGL/egl.h>

#include <string>

typedef struct _XDisplay Display;

// A GL context of the test's own, as the media core has one on its graphics thread: on
// the X11 EGL platform, with different draw and read pbuffers, current on this thread.
class CallerGlContext
{
public:
	CallerGlContext();
	~CallerGlContext();
	CallerGlContext(const CallerGlContext &) = delete;
	CallerGlContext &operator=(const CallerGlContext &) = delete;

	bool Ready() const { return context != EGL_NO_CONTEXT; }
	// What failed on the way to the context, when it is not ready.
	const std::string &Problem() const { return problem; }
	bool MakeCurrent() const;
	// True when this thread's current display, surfaces, context and API are this one's.
	bool IsCurrent() const;

private:
	bool Open();

	std::string problem;
	Display *x11 = nullptr;
	EGLDisplay display = EGL_NO_DISPLAY;
	EGLSurface draw = EGL_NO_SURFACE;
	EGLSurface read = EGL_NO_SURFACE;
	EGLContext context = EGL_NO_CONTEXT;
};
