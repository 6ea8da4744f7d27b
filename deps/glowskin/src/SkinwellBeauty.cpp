// Beauty handles and the render of a frame through the beauty engine.
#include "glowskin.h"
#include "BeautyBundleFile.h"
#include "BeautyGlContext.h"
#include "GlContextSwitch.h"

#include "CNamaSDK.h"
#include "enginekit/EnginePaths.h"

#include <util/base.h>
#include <util/bmem.h>
#include <util/platform.h>

#include <cstdio>
#include <ctime>
#include <mutex>

namespace
{

// The engine's data is process-wide while handles are per camera: the last handle to
// go releases it. Only set-up and release take the lock, never a frame.
std::mutex handlesMutex;
// Guarded by handlesMutex; a handle is counted only once its item exists.
int liveHandles = 0;

// The engine keeps its log in the program's log folder.
void OpenEngineLog()
{
	const std::time_t now = std::time(nullptr);
	std::tm local{};
	localtime_r(&now, &local);
	char name[256];
	std::snprintf(name, sizeof(name), "/fu_%d-%02d-%02d_%02d-%02d-%02d.log",
		      local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
		      local.tm_min, local.tm_sec);
	char folder[512];
	if (GetProgramDataPath(folder, sizeof(folder), "korvolive-studio/logs") > 0) {
		char path[768];
		std::snprintf(path, sizeof(path), "%s%s", folder, name);
		os_mkdirs(folder);
		fuOpenFileLog(path, 2088960, 2);
	}
	fuSetLogLevel(2);
}

// A failed start gives the engine's data back unless another handle still uses it.
void ReleaseDataOfFailedStart()
{
	if (liveHandles == 0)
		fuDestroyLibData();
}

// Gives -1 for a format without an engine code here, such as GLOWSKIN_FORMAT_NV12; SkinwellBeauty
// refuses such a frame before it touches any GL state.
int NamaFormat(int format)
{
	switch (format) {
	case GLOWSKIN_FORMAT_I420:
		return FU_FORMAT_I420_BUFFER;
	case GLOWSKIN_FORMAT_RGBA:
		return FU_FORMAT_RGBA_BUFFER;
	case GLOWSKIN_FORMAT_BGRA:
		return FU_FORMAT_BGRA_BUFFER;
	default:
		return -1;
	}
}

// A handle is a bmalloc'd int that holds the engine's item number. Callers must rule out null
// first.
int Item(void *handle)
{
	return *static_cast<int *>(handle);
}

} // namespace

// The lock is held for the whole start, so an Uninit on another thread cannot release the engine's
// data between fuSetup and the count going up.
void *SkinwellBeautyInit(void)
{
	std::lock_guard<std::mutex> lock(handlesMutex);
	if (!fuSetup(nullptr, 0, nullptr, nullptr, 0)) {
		blog(LOG_ERROR, "[Glowskin]: fuSetup error!");
		return nullptr;
	}
	OpenEngineLog();

	char *bundle = nullptr;
	long size = 0;
	if (!ReadBeautyBundle(&bundle, &size)) {
		ReleaseDataOfFailedStart();
		return nullptr;
	}
	// The item number 0 means failure. The bundle's buffer is freed before that test, so both
	// outcomes release it.
	const int item = fuCreateItemFromPackage(bundle, int(size));
	bfree(bundle);
	if (item == 0) {
		blog(LOG_ERROR, "[Glowskin]: fuCreateItemFromPackage error!");
		ReleaseDataOfFailedStart();
		return nullptr;
	}
	auto *handle = static_cast<int *>(bmalloc(sizeof(int)));
	*handle = item;
	fuItemSetParamd(item, "skin_detect", 1);
	fuItemSetParamd(item, "heavy_blur", 0);
	fuItemSetParamd(item, "blur_type", 2);
	// Counted last, so the failure paths above see only the other handles when they decide whether
	// to release the engine's data.
	++liveHandles;
	return handle;
}

void SkinwellBeautyUninit(void *handle)
{
	if (!handle)
		return;
	std::lock_guard<std::mutex> lock(handlesMutex);
	// With two handles the first to go takes the count to 1 and destroys just its own item; the
	// second takes it to 0 and tears down everything.
	if (--liveHandles > 0) {
		fuDestroyItem(Item(handle));
	} else {
		liveHandles = 0;
		fuOnDeviceLostSafe();
		fuDestroyAllItems();
		fuDestroyLibData();
	}
	bfree(handle);
}

// Scales a value given in hundredths to the range of the engine's parameter. Nothing is clamped: a
// blur of 150 is passed on as 9.0. Returns 0 on success and -1 for a null handle, an unknown type
// or a refusal by the engine.
int SkinwellBeautySetparam(void *handle, int type, int value)
{
	if (!handle)
		return -1;
	const char *name = nullptr;
	double level = 0.0;
	switch (type) {
	case GLOWSKIN_PARAM_BLUR:
		name = "blur_level";
		// 50 becomes 3.0 and 100 becomes 6.0; the 6.0 makes this floating-point arithmetic, so
		// small steps are not lost.
		level = value * 6.0 / 100;
		break;
	case GLOWSKIN_PARAM_COLOR:
		name = "color_level";
		level = value * 2.0 / 100;
		break;
	case GLOWSKIN_PARAM_RED:
		name = "red_level";
		level = value * 2.0 / 100;
		break;
	case GLOWSKIN_PARAM_SHARPEN:
		name = "sharpen";
		level = value / 100.0f;
		break;
	case GLOWSKIN_PARAM_FILTER_LEVEL:
		name = "filter_level";
		level = value / 100.0f;
		break;
	default:
		blog(LOG_ERROR, "[Glowskin]: fuItemSetParamd error!");
		return -1;
	}
	if (fuItemSetParamd(Item(handle), name, level) == 0) {
		blog(LOG_ERROR, "[Glowskin]: fuItemSetParamd error!");
		return -1;
	}
	return 0;
}

int SkinwellBeautySetfilter(void *handle, const char *name)
{
	if (!handle || !name)
		return -1;
	if (fuItemSetParams(Item(handle), "filter_name", name) == 0) {
		blog(LOG_ERROR, "[Glowskin]: fuItemSetParams error! name:%s", name);
		return -1;
	}
	return 0;
}

// The handle is only tested for null, as fuOnCameraChange takes no item.
void SkinwellBeautyChange(void *handle)
{
	if (handle)
		fuOnCameraChange();
}

int SkinwellBeauty(void *handle, BeautyGlContext *context, void *input, int inputFormat,
		   void *output, int outputFormat, int width, int height)
{
	// The format codes are worked out first so that one test can refuse every bad argument before
	// the handle is read or the context switched.
	const int inCode = NamaFormat(inputFormat);
	const int outCode = NamaFormat(outputFormat);
	if (!input || !output || width <= 0 || height <= 0 || inCode < 0 || outCode < 0 ||
	    !handle || !context)
		return -1;

	int item = Item(handle);
	int itemMask = 1;
	GlContextSwitch callerState;
	if (!callerState.Enter(*context)) {
		// Read before Restore, whose own EGL calls would replace the error code.
		const EGLint error = eglGetError();
		callerState.Restore();
		blog(LOG_ERROR, "[Glowskin]: eglMakeCurrent error! code:%#x", error);
		return -1;
	}
	const int rendered = fuRenderItemsEx2(outCode, output, inCode, input, width, height, 0,
					      &item, 1, 32, &itemMask);
	// Restored by hand rather than left to the destructor, so that a failure can be reported: the
	// call then returns -1 even if the frame was rendered. The destructor's later Restore does
	// nothing.
	if (!callerState.Restore()) {
		blog(LOG_ERROR, "[Glowskin]: eglMakeCurrent error! code:%#x", eglGetError());
		return -1;
	}
	return rendered != 0 ? 0 : -1;
}

const char *SkinwellGetVersion(void)
{
	const char *version = fuGetVersion();
	blog(LOG_INFO, "[Glowskin]: sdk version:%s", version);
	return version;
}
