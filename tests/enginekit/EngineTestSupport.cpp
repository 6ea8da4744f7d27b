#include "EngineTestSupport.h"
#include "enginekit/EngineSourceIds.h"
#include "enginekit/LiveCoreEngine.h"
#include "ObsTestRuntime.h"
#include "linux-sources/SceneDrawing.h"

#include <obs-module.h>

#include <cstdio>
#include <cstring>
#include <utility>

// Both the one entry of the device list and the default setting, so a new source starts with a
// device that the list offers.
const char testAudioDevice[] = "test-audio";

namespace
{

// Uses no source data, so the list is the same for both audio types. The caller takes over the
// properties and must destroy them.
obs_properties_t *AudioProperties(void *)
{
	obs_properties_t *properties = obs_properties_create();
	obs_property_t *list =
	    obs_properties_add_list(properties, EngineSourceIds::AudioDeviceProperty, "Device",
				    OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
	obs_property_list_add_string(list, "Test Audio", testAudioDevice);
	return properties;
}

void RegisterAudio(const char *id, const char *name)
{
	obs_source_info info = {};
	info.id = id;
	info.type = OBS_SOURCE_TYPE_INPUT;
	info.output_flags = OBS_SOURCE_AUDIO;
	// The captureless callbacks cannot hold the name, so it travels in type_data. The pointer
	// itself is kept, so it must outlive the registration, as the literals passed here do.
	info.type_data = const_cast<char *>(name);
	info.get_name = [](void *typeData) { return static_cast<const char *>(typeData); };
	// The int has no use beyond being non-null, since libobs reads a null from create as a
	// failure; destroy frees it. No audio is sent, so the source stays silent.
	info.create = [](obs_data_t *, obs_source_t *) -> void * { return new int(0); };
	info.destroy = [](void *data) { delete static_cast<int *>(data); };
	info.get_properties = AudioProperties;
	info.get_defaults = [](obs_data_t *settings) {
		obs_data_set_default_string(settings, EngineSourceIds::AudioDeviceProperty,
					    testAudioDevice);
	};
	obs_register_source(&info);
}

} // namespace

// The display function is just stored here and called in SetUp, right before libobs starts.
EngineTestEnvironment::EngineTestEnvironment(bool withAudio, std::function<Display *()> xDisplay)
    : audio(withAudio), display(std::move(xDisplay))
{
}

// Defined where ObsTestRuntime is a complete type, which unique_ptr needs to delete the runtime.
EngineTestEnvironment::~EngineTestEnvironment() = default;

void EngineTestEnvironment::SetUp()
{
	ObsTestRuntime::Options options;
	// The engine under test resets video and audio and loads the modules itself, so the runtime
	// must not do it first.
	options.resetMedia = false;
	options.loadModules = false;
	if (display)
		options.display = display();
	runtime = std::make_unique<ObsTestRuntime>(options);
	ASSERT_TRUE(runtime->Started()) << runtime->Error();
	// Comes after the runtime check, because sources can be registered just in a running libobs.
	// Without audio the two ids stay unregistered by this environment.
	if (audio) {
		RegisterAudio(EngineSourceIds::Microphone, "Test Microphone");
		RegisterAudio(EngineSourceIds::DesktopAudio, "Test Desktop Audio");
	}
}

void EngineTestEnvironment::TearDown()
{
	// Closed before the runtime goes, so that the engine gives up its libobs objects while libobs
	// still exists.
	LiveCoreEngine::GetEngine()->CloseEngine();
	runtime.reset();
}

OBSDataArrayAutoRelease SceneOrderOf(std::initializer_list<const char *> names)
{
	OBSDataArrayAutoRelease order = obs_data_array_create();
	for (const char *name : names) {
		OBSDataAutoRelease entry = obs_data_create();
		obs_data_set_string(entry, "name", name);
		// The array takes its own reference, so the entry outlives the release at the end of the
		// round.
		obs_data_array_push_back(order, entry);
	}
	return order;
}

void BenchLogHandler(int level, const char *format, va_list args, void *)
{
	// A higher level is less serious: errors (100) and warnings (200) are printed, info (300) and
	// debug (400) are dropped.
	if (level > LOG_WARNING)
		return;
	std::vfprintf(stderr, format, args);
	std::fputc('\n', stderr);
}

EngineInitParams TestStartParams(const std::string &profile, const std::string &room)
{
	// Fields not set below keep the defaults of EngineInitParams. Tests compare channel names, the
	// video path and the orientation with these literals, so a change here must be made there too.
	EngineInitParams params;
	params.profileName = profile;
	params.sceneName = "Scene 1";
	params.microphoneName = "Mic/Aux";
	params.desktopAudioName = "Desktop Audio";
	params.roomName = room;
	params.videoPath = "/tmp/videos";
	params.orientation = "Landscape";
	return params;
}

std::vector<RecordingHandler::Call> RecordingHandler::Calls() const
{
	std::lock_guard<std::mutex> lock(mutex);
	// Returns a copy made under the lock, so the caller can read it while further events come in.
	return calls;
}

size_t RecordingHandler::Count(const std::string &event) const
{
	std::lock_guard<std::mutex> lock(mutex);
	size_t count = 0;
	for (const Call &call : calls)
		count += call.event == event ? 1 : 0;
	return count;
}

size_t RecordingHandler::Total() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return calls.size();
}

std::vector<std::string> RecordingHandler::Args(const std::string &event) const
{
	std::lock_guard<std::mutex> lock(mutex);
	std::vector<std::string> args;
	for (const Call &call : calls) {
		if (call.event == event)
			args.push_back(call.args);
	}
	return args;
}

std::vector<std::string> RecordingHandler::Events() const
{
	std::lock_guard<std::mutex> lock(mutex);
	std::vector<std::string> events;
	for (const Call &call : calls)
		events.push_back(call.event);
	return events;
}

bool RecordingHandler::WaitFor(const std::string &event, const std::string &args,
			       std::chrono::milliseconds timeout)
{
	std::unique_lock<std::mutex> lock(mutex);
	// The condition is tested before the first wait, so an event already recorded counts at once;
	// call Clear first to wait for a new one. The arguments must match as whole text, and a
	// timeout returns false.
	return changed.wait_for(lock, timeout, [&] {
		for (const Call &call : calls) {
			if (call.event == event && call.args == args)
				return true;
		}
		return false;
	});
}

std::thread::id RecordingHandler::ThreadOf(const std::string &event) const
{
	std::lock_guard<std::mutex> lock(mutex);
	// The first call of that name decides. With none recorded, the default id returned stands for
	// no thread.
	for (const Call &call : calls) {
		if (call.event == event)
			return call.thread;
	}
	return {};
}

bool RecordingHandler::WaitFor(const std::string &event, std::chrono::milliseconds timeout)
{
	std::unique_lock<std::mutex> lock(mutex);
	return changed.wait_for(lock, timeout, [&] {
		for (const Call &call : calls) {
			if (call.event == event)
				return true;
		}
		return false;
	});
}

void RecordingHandler::Clear()
{
	std::lock_guard<std::mutex> lock(mutex);
	calls.clear();
}

void RecordingHandler::Note(const char *event, const std::string &args)
{
	std::lock_guard<std::mutex> lock(mutex);
	calls.push_back({event, std::this_thread::get_id(), args});
	// Wakes all waiters, since they may be waiting for different events and each must test its own
	// condition.
	changed.notify_all();
}

void RecordingHandler::OnJoinRTC()
{
	// Note gives the lock back before the next handler runs, so that handler can query this
	// recorder without a deadlock. The other events follow the same order.
	Note("OnJoinRTC");
	if (next)
		next->OnJoinRTC();
}

void RecordingHandler::OnLeaveRTC()
{
	Note("OnLeaveRTC");
	if (next)
		next->OnLeaveRTC();
}

void RecordingHandler::OnAddSource(OBSSource source)
{
	Note("OnAddSource");
	if (next)
		next->OnAddSource(source);
}

void RecordingHandler::OnRemoveSource(OBSSource source)
{
	Note("OnRemoveSource");
	if (next)
		next->OnRemoveSource(source);
}

void RecordingHandler::OnActivateAudioSource(OBSSource source)
{
	Note("OnActivateAudioSource");
	if (next)
		next->OnActivateAudioSource(source);
}

void RecordingHandler::OnDeactivateAudioSource(OBSSource source)
{
	Note("OnDeactivateAudioSource");
	if (next)
		next->OnDeactivateAudioSource(source);
}

void RecordingHandler::OnAddSceneItem(OBSSceneItem item)
{
	Note("OnAddSceneItem");
	if (next)
		next->OnAddSceneItem(item);
	// The hook runs last, when the event is already recorded and passed on.
	if (onAddSceneItem)
		onAddSceneItem(item);
}

void RecordingHandler::OnRemoveSceneItem(OBSSceneItem item)
{
	Note("OnRemoveSceneItem");
	if (next)
		next->OnRemoveSceneItem(item);
}

void RecordingHandler::OnSelectSceneItem(OBSScene scene, OBSSceneItem item, bool select)
{
	Note("OnSelectSceneItem");
	if (next)
		next->OnSelectSceneItem(scene, item, select);
}

void RecordingHandler::OnReorderSceneItem(obs_scene_item *item, uint64_t order)
{
	Note("OnReorderSceneItem");
	if (next)
		next->OnReorderSceneItem(item, order);
}

void RecordingHandler::OnLockSceneItem(OBSScene scene, OBSSceneItem item, bool locked)
{
	Note("OnLockSceneItem");
	if (next)
		next->OnLockSceneItem(scene, item, locked);
}

void RecordingHandler::OnSetCurrentScene(OBSSource scene)
{
	Note("OnSetCurrentScene");
	if (next)
		next->OnSetCurrentScene(scene);
	if (onSetCurrentScene)
		onSetCurrentScene();
}

void RecordingHandler::OnStreamingStart()
{
	Note("OnStreamingStart");
	if (next)
		next->OnStreamingStart();
}

void RecordingHandler::OnStreamingStop(int code)
{
	Note("OnStreamingStop", std::to_string(code));
	if (next)
		next->OnStreamingStop(code);
}

void RecordingHandler::OnStreamStoping()
{
	Note("OnStreamStoping");
	if (next)
		next->OnStreamStoping();
}

void RecordingHandler::OnCDNStreamStats(double bandWidth, double dropedFrames, bool IsHighResouce,
					int Congestion)
{
	char args[96];
	// Tests must match this form: 2500.04, 0.5, true and 3 become "2500.0,0.5,1,3". Longer text is
	// cut to fit the buffer.
	snprintf(args, sizeof(args), "%.1f,%.1f,%d,%d", bandWidth, dropedFrames,
		 IsHighResouce ? 1 : 0, Congestion);
	Note("OnCDNStreamStats", args);
	if (next)
		next->OnCDNStreamStats(bandWidth, dropedFrames, IsHighResouce, Congestion);
}

void RecordingHandler::OnRtmpConnectStatus(int status)
{
	Note("OnRtmpConnectStatus", std::to_string(status));
	if (next)
		next->OnRtmpConnectStatus(status);
}

int SceneDrawFilterCount(obs_scene_t *scene)
{
	int count = 0;
	// The lambda captures nothing, so that it converts to the plain callback libobs takes; the
	// count goes through param, and the comparison adds 1 for a match and 0 otherwise.
	auto visit = [](obs_source_t *, obs_source_t *filter, void *param) {
		*static_cast<int *>(param) += strcmp(obs_source_get_id(filter), kSceneDrawFilterId) == 0;
	};
	// obs_scene_get_source adds no reference, so there is nothing to release.
	obs_source_enum_filters(obs_scene_get_source(scene), visit, &count);
	return count;
}
