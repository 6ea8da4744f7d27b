/*
 * Notes the thread's EGL state, lets a library context take its place and puts the state back at
 * most once.
 */
#include "GlContextSwitch.h"
#include "BeautyGlContext.h"

GlContextSwitch::GlContextSwitch() : api(eglQueryAPI())
{
	// EGL keeps one current context per client API; the library only touches OpenGL's.
	if (api != EGL_OPENGL_API)
		eglBindAPI(EGL_OPENGL_API);
	display = eglGetCurrentDisplay();
	draw = eglGetCurrentSurface(EGL_DRAW);
	read = eglGetCurrentSurface(EGL_READ);
	context = eglGetCurrentContext();
}

GlContextSwitch::~GlContextSwitch()
{
	Restore();
}

bool GlContextSwitch::Enter(const BeautyGlContext &ours)
{
	// Set before the call, so Restore also acts after a failed eglMakeCurrent.
	entered = ours.display;
	return eglMakeCurrent(ours.display, ours.surface, ours.surface, ours.context) == EGL_TRUE;
}

bool GlContextSwitch::Restore()
{
	if (restored)
		return true;
	restored = true;
	bool ok = true;
	if (entered != EGL_NO_DISPLAY) {
		// Without a caller context its display is EGL_NO_DISPLAY, so the release goes through the
		// entered one.
		if (context != EGL_NO_CONTEXT)
			ok = eglMakeCurrent(display, draw, read, context) == EGL_TRUE;
		else
			ok = eglMakeCurrent(entered, EGL_NO_SURFACE, EGL_NO_SURFACE,
					    EGL_NO_CONTEXT) == EGL_TRUE;
	}
	if (api != EGL_OPENGL_API && api != EGL_NONE)
		eglBindAPI(api);
	return ok;
}
