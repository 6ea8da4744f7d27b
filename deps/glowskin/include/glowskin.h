#pragma once

// Face beautification of video frames, and frame conversions between I420 and the other
// formats of the media core. Every function runs on its caller's thread; failures come
// back as -1 or null with at most one "[Glowskin]: " log line.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GLOWSKIN_API __attribute__((visibility("default")))

// The library's own hidden GL context (an EGL context on Linux).
typedef struct BeautyGlContext BeautyGlContext;

// Frame formats: the media core's video format numbers.
enum {
	GLOWSKIN_FORMAT_I420 = 1,
	GLOWSKIN_FORMAT_NV12 = 2,
	GLOWSKIN_FORMAT_YVYU = 3,
	GLOWSKIN_FORMAT_YUY2 = 4,
	GLOWSKIN_FORMAT_UYVY = 5,
	GLOWSKIN_FORMAT_RGBA = 6,
	GLOWSKIN_FORMAT_BGRA = 7,
	GLOWSKIN_FORMAT_Y800 = 9,
	GLOWSKIN_FORMAT_I444 = 10,
};

// Beauty parameter types of SkinwellBeautySetparam; values run from 0 to 100.
enum {
	GLOWSKIN_PARAM_BLUR = 1,
	GLOWSKIN_PARAM_COLOR = 2,
	GLOWSKIN_PARAM_RED = 3,
	GLOWSKIN_PARAM_SHARPEN = 4,
	GLOWSKIN_PARAM_FILTER_LEVEL = 5,
};

// A beauty handle (the caller owns it until SkinwellBeautyUninit), or null.
GLOWSKIN_API void *SkinwellBeautyInit(void);
// Null does nothing. The engine's process-wide data goes with the last handle.
GLOWSKIN_API void SkinwellBeautyUninit(void *handle);
GLOWSKIN_API int SkinwellBeautySetparam(void *handle, int type, int value);
GLOWSKIN_API int SkinwellBeautySetfilter(void *handle, const char *name);
// Tells the engine that the camera changed; null does nothing.
GLOWSKIN_API void SkinwellBeautyChange(void *handle);
// Beautifies one frame (formats 1 I420, 6 RGBA or 7 BGRA) on the library's context; the
// calling thread's GL context, display and surfaces are current again on return. Input
// and output are whole frames with rows back to back; an I420 frame holds Y, then U, then
// V, the chroma planes (width + 1) / 2 x (height + 1) / 2.
GLOWSKIN_API int SkinwellBeauty(void *handle, BeautyGlContext *context, void *input,
				int inputFormat, void *output, int outputFormat, int width,
				int height);
// The engine's version text, owned by the engine.
GLOWSKIN_API const char *SkinwellGetVersion(void);

GLOWSKIN_API BeautyGlContext *SkinwellOpenglInit(void);
GLOWSKIN_API void SkinwellOpenglUninit(BeautyGlContext *context);

// I420 to the format (2, 3, 4, 5, 9 or 10), and back. Planes and strides in plane order;
// packed formats use plane 0, NV12 planes 0 and 1. 0 on success. The source is only read.
GLOWSKIN_API int SkinwellFromI420(const uint8_t *const src[3], const int srcStride[3],
				  uint8_t *const dst[3], const int dstStride[3], int format,
				  int width, int height);
GLOWSKIN_API int SkinwellToI420(const uint8_t *const src[3], const int srcStride[3], int format,
				uint8_t *const dst[3], const int dstStride[3], int width,
				int height);

#ifdef __cplusplus
}
#endif
