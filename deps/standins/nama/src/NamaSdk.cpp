// The exported calls of the beauty engine stand-in.
#include "CNamaSDK.h"
#include "NamaState.h"

#include <EGL/egl.h>

#include <string_view>

namespace
{

using Lock = std::lock_guard<std::mutex>;
constexpr int logInfo = 2;
constexpr int logError = 4;

NamaState &State()
{
	return NamaState::Instance();
}

std::string Text(int value)
{
	return NamaCallLog::Text(value);
}

std::string Text(double value)
{
	return NamaCallLog::Text(value);
}

std::string Text(const char *value)
{
	return NamaCallLog::Text(value);
}

std::string Text(const void *value)
{
	return NamaCallLog::Text(value);
}

// Asked for input and output separately, so any pairing passes, such as I420 in and BGRA out.
bool IsBufferFormat(int format)
{
	return format == FU_FORMAT_I420_BUFFER || format == FU_FORMAT_RGBA_BUFFER ||
	       format == FU_FORMAT_BGRA_BUFFER;
}

// The renderer of the context current on this thread, made on first use; null without
// a context or when its programs do not build (logged once).
BeautyRenderer *CurrentRenderer(NamaState &state)
{
	EGLContext context = eglGetCurrentContext();
	if (context == EGL_NO_CONTEXT)
		return nullptr;
	auto found = state.renderers.find(context);
	if (found == state.renderers.end()) {
		auto renderer = std::make_unique<BeautyRenderer>();
		if (!renderer->Create())
			state.Log(logError, "render set-up failed: " + renderer->Error());
		// The entry is stored even when Create fails, so later calls on the same context find it
		// and neither compile nor log again until it is removed.
		found = state.renderers.emplace(context, std::move(renderer)).first;
	}
	return found->second.get();
}

// Leaves locking to its callers: they already hold the mutex, and a std::mutex must not be locked
// twice by one thread.
void DestroyItems(NamaState &state)
{
	state.items.clear();
}

} // namespace

int fuSetup(float *data, int dataSize, float *reserved, void *auth, int authSize)
{
	NamaState &state = State();
	Lock lock(state.mutex);
	// Recorded before any check, so the probe also sees calls that are then refused. Pointers are
	// kept only as set or null, which keeps addresses out of the record.
	state.calls.Record("fuSetup",
			   {Text(static_cast<const void *>(data)), Text(dataSize),
			    Text(static_cast<const void *>(reserved)), Text(auth), Text(authSize)});
	if (state.calls.ShouldFail("fuSetup"))
		return 0;
	// A repeated set-up succeeds without a second line; after fuDestroyLibData the next one logs
	// again.
	if (!state.setUp)
		state.Log(logInfo, "engine set up");
	state.setUp = true;
	return 1;
}

int fuOpenFileLog(const char *path, int maxFileSize, int maxFiles)
{
	NamaState &state = State();
	Lock lock(state.mutex);
	state.calls.Record("fuOpenFileLog", {Text(path), Text(maxFileSize), Text(maxFiles)});
	if (!path || state.calls.ShouldFail("fuOpenFileLog"))
		return 0;
	if (!state.logFile.Open(path, maxFileSize, maxFiles))
		return 0;
	// fuGetVersion can be called here because it takes no lock; the other exported calls would
	// lock the held mutex again.
	state.Log(logInfo, std::string("log opened, engine ") + fuGetVersion());
	return 1;
}

int fuSetLogLevel(int level)
{
	NamaState &state = State();
	Lock lock(state.mutex);
	state.calls.Record("fuSetLogLevel", {Text(level)});
	if (level < 0 || level > 6)
		return 0;
	state.logLevel = level;
	return 1;
}

int fuCreateItemFromPackage(void *data, int size)
{
	NamaState &state = State();
	Lock lock(state.mutex);
	state.calls.Record("fuCreateItemFromPackage",
			   {Text(static_cast<const void *>(data)), Text(size)});
	// The size is checked before the cast to size_t, where -1 would become a huge length.
	if (!state.setUp || !data || size <= 0 || state.calls.ShouldFail("fuCreateItemFromPackage"))
		return 0;
	BeautyBundle bundle;
	std::string error;
	if (!bundle.Parse(static_cast<const char *>(data), size_t(size), error)) {
		state.Log(logError, "bundle not loaded: " + error);
		return 0;
	}
	// Ids start at 1, leaving 0 free to mean failure. Destroying items does not reset the counter,
	// so an old id does not come to name a newer item.
	const int item = state.nextItem++;
	// Logged before the bundle is moved into the item, as its name may be gone afterwards.
	state.Log(logInfo, "item " + Text(item) + " created: " + bundle.ItemName());
	state.items.emplace(item, std::make_unique<BeautyItem>(std::move(bundle)));
	return item;
}

int fuItemSetParamd(int item, const char *name, double value)
{
	NamaState &state = State();
	Lock lock(state.mutex);
	state.calls.Record("fuItemSetParamd", {Text(item), Text(name), Text(value)});
	auto found = state.items.find(item);
	if (found == state.items.end() || !name || state.calls.ShouldFail("fuItemSetParamd"))
		return 0;
	found->second->SetNumber(name, value);
	return 1;
}

int fuItemSetParams(int item, const char *name, const char *value)
{
	NamaState &state = State();
	Lock lock(state.mutex);
	state.calls.Record("fuItemSetParams", {Text(item), Text(name), Text(value)});
	auto found = state.items.find(item);
	if (found == state.items.end() || !name || !value ||
	    state.calls.ShouldFail("fuItemSetParams"))
		return 0;
	// A false from SetText reaches the caller as 0 and is logged, while fuItemSetParamd looks at
	// no result from SetNumber.
	if (!found->second->SetText(name, value)) {
		state.Log(logError, std::string("item has no ") + name + " " + value);
		return 0;
	}
	return 1;
}

int fuRenderItemsEx2(int outFormat, void *out, int inFormat, void *in, int width, int height,
		     int frameId, int *items, int itemCount, int flags, void *itemMasks)
{
	NamaState &state = State();
	Lock lock(state.mutex);
	NamaRender render;
	render.outFormat = outFormat;
	render.out = out;
	render.inFormat = inFormat;
	render.in = in;
	render.width = width;
	render.height = height;
	render.frameId = frameId;
	// The list is read only when it can hold an entry: a null list with itemCount 1 is recorded as
	// item 0, and missing masks as -1.
	render.item = items && itemCount > 0 ? items[0] : 0;
	render.itemCount = itemCount;
	render.flags = flags;
	render.mask = itemMasks && itemCount > 0 ? static_cast<const int *>(itemMasks)[0] : -1;
	// Counts refused renders too, since the checks come after it.
	state.calls.RecordRender(render);

	// The stand-in renders one item per call.
	if (!out || !in || width <= 0 || height <= 0 || !IsBufferFormat(inFormat) ||
	    !IsBufferFormat(outFormat) || !items || itemCount != 1 ||
	    state.calls.ShouldFail(std::string_view("fuRenderItemsEx2")))
		return 0;
	// Looked up before the renderer, so an unknown item does not cause programs to be compiled.
	auto found = state.items.find(items[0]);
	if (found == state.items.end())
		return 0;
	BeautyRenderer *renderer = CurrentRenderer(state);
	if (!renderer)
		return 0;
	// Runs with the mutex held, so renders on different contexts take turns and the item cannot be
	// destroyed in mid-frame.
	return renderer->Render(found->second->Levels(), inFormat, in, outFormat, out, width,
				height)
		   ? 1
		   : 0;
}

void fuOnCameraChange(void)
{
	NamaState &state = State();
	Lock lock(state.mutex);
	state.calls.Record("fuOnCameraChange", {});
	++state.cameraChanges;
}

int fuOnDeviceLost(void)
{
	NamaState &state = State();
	Lock lock(state.mutex);
	state.calls.Record("fuOnDeviceLost", {});
	// Without a current context this finds nothing and still succeeds, as CurrentRenderer stores
	// no entry for EGL_NO_CONTEXT.
	auto found = state.renderers.find(eglGetCurrentContext());
	if (found == state.renderers.end())
		return 1;
	// Release needs the object and its current context, so it comes before the erase. The next
	// render on this context then builds a new renderer.
	found->second->Release();
	state.renderers.erase(found);
	return 1;
}

// Makes no GL call and so needs no current context: clearing the map frees only the renderer
// objects.
int fuOnDeviceLostSafe(void)
{
	NamaState &state = State();
	Lock lock(state.mutex);
	state.calls.Record("fuOnDeviceLostSafe", {});
	// The GL objects go with their contexts.
	state.renderers.clear();
	return 1;
}

int fuDestroyItem(int item)
{
	NamaState &state = State();
	Lock lock(state.mutex);
	state.calls.Record("fuDestroyItem", {Text(item)});
	// erase gives the number removed, so destroying the same id twice returns 1, then 0.
	return state.items.erase(item) ? 1 : 0;
}

void fuDestroyAllItems(void)
{
	NamaState &state = State();
	Lock lock(state.mutex);
	state.calls.Record("fuDestroyAllItems", {});
	DestroyItems(state);
}

void fuDestroyLibData(void)
{
	NamaState &state = State();
	Lock lock(state.mutex);
	state.calls.Record("fuDestroyLibData", {});
	// Items, renderers and the set-up flag go, while the log file, log level and id counter stay.
	// Until fuSetup succeeds again, fuCreateItemFromPackage returns 0.
	DestroyItems(state);
	state.renderers.clear();
	if (state.setUp)
		state.Log(logInfo, "engine data released");
	state.setUp = false;
}

const char *fuGetVersion(void)
{
	return "8.3.0-gl (glowskin stand-in)";
}
