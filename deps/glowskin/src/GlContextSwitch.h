#pragma once

#include <EGL/egl.h>

struct BeautyGlContext;

// Keeps the calling thread's GL state whole across the library's work: at construction it
// notes the bound client API and the current OpenGL display, draw and read surfaces and
// context; Enter makes the library's context current; Restore (or the destructor) puts
// the caller's display, surfaces, context and API back, also after a failure.
class GlContextSwitch
{
public:
	GlContextSwitch();
	~GlContextSwitch();
	GlContextSwitch(const GlContextSwitch &) = delete;
	GlContextSwitch &operator=(const GlContextSwitch &) = delete;

	bool Enter(const BeautyGlContext &context);
	// False when the caller's context could not be made current again.
	bool Restore();

private:
	EGLenum api;
	EGLDisplay display;
	EGLSurface draw;
	EGLSurface read;
	EGLContext context;
	EGLDisplay entered = EGL_NO_DISPLAY;
	bool restored = false;
};
