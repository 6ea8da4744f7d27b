#pragma once

// The face-beauty engine's C interface as the beauty library calls it. Our stand-in
// renders with OpenGL shaders on whatever context is current on the calling thread.

#ifdef __cplusplus
extern "C" {
#endif

#define FU_API __attribute__((visibility("default")))

// Buffer formats of fuRenderItemsEx2. An I420 buffer holds the Y plane (width x height),
// then U and V ((width + 1) / 2 x (height + 1) / 2 each), rows back to back; RGBA and
// BGRA buffers hold width x height pixels of four bytes, rows back to back.
#define FU_FORMAT_BGRA_BUFFER 0
#define FU_FORMAT_RGBA_BUFFER 4
#define FU_FORMAT_I420_BUFFER 13

// Sets up the engine's process-wide data; the stand-in needs no data or authentication
// (null, 0). Non-zero on success; a second call while set up changes nothing.
FU_API int fuSetup(float *data, int dataSize, float *reserved, void *auth, int authSize);
// Writes the engine's log to the file, starting a new one past maxFileSize bytes and
// keeping maxFiles files. Non-zero on success.
FU_API int fuOpenFileLog(const char *path, int maxFileSize, int maxFiles);
// 0 trace, 1 debug, 2 information, 3 warning, 4 error, 5 critical, 6 off.
FU_API int fuSetLogLevel(int level);

// Creates an item from a bundle's bytes; the item id, or 0 when the bundle is not valid.
FU_API int fuCreateItemFromPackage(void *data, int size);
// Sets a number or text parameter of an item. 0 on error.
FU_API int fuItemSetParamd(int item, const char *name, double value);
FU_API int fuItemSetParams(int item, const char *name, const char *value);

// Renders the items over one frame: reads `in` (inFormat), writes `out` (outFormat), both
// width x height. `itemMasks` points to one int per item (or is null). Non-zero on success.
FU_API int fuRenderItemsEx2(int outFormat, void *out, int inFormat, void *in, int width, int height,
			    int frameId, int *items, int itemCount, int flags, void *itemMasks);

// The camera changed: temporal state starts over.
FU_API void fuOnCameraChange(void);
// Releases the engine's GL objects of the current context (call with it current, before
// destroying it).
FU_API int fuOnDeviceLost(void);
// Forgets the engine's GL objects without calling GL (their contexts are gone or going).
FU_API int fuOnDeviceLostSafe(void);
FU_API int fuDestroyItem(int item);
FU_API void fuDestroyAllItems(void);
FU_API void fuDestroyLibData(void);
// Owned by the engine.
FU_API const char *fuGetVersion(void);

#ifdef __cplusplus
}
#endif
