#pragma once

#include <EGL/egl.h>

// The library's hidden GL context. On Linux an EGL context of its own on Mesa's
// surfaceless platform (or a 1 x 1 pbuffer where a display cannot go without a surface);
// the fields stand where the window, its device context and the GL context stand on
// Windows.
struct BeautyGlContext {
	EGLDisplay display;
	EGLSurface surface; // EGL_NO_SURFACE when the context runs surfaceless
	EGLContext context;
};
