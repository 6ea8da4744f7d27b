/*
 * Takes the engine through its life on libobs: start, video resets and shutdown. InitEngine opens
 * and mends the profile, sets up video and audio, then opens the way to the handler and loads the
 * scenes; if the setup fails, it undoes it through the same Shutdown that CloseEngine uses. The
 * profile pointer belongs to profileFile and is set only while that file is open. The started flag
 * refuses a second start and holds off ResetVideo until the scenes are loaded. Whenever the canvas
 * size differs from the one the items were placed on, FollowCanvasSize moves them along.
 */
#include "enginekit/LiveCoreEngine.h"
#include "enginekit/EnginePaths.h"
#include "CollectionWriter.h"
#include "enginekit/ItemGeometry.h"
#include "EngineCallLog.h"
#include "EngineEventRelay.h"
#include "EngineHandlerGate.h"
#include "EngineMediaCore.h"
#include "EngineProfile.h"
#include "EngineStreamOutput.h"
#include "SceneCollection.h"
#include "SceneDrawLayer.h"

#include <safefile/SafeConfig.h>

#include <obs.h>
#include <obs-nix-platform.h>
#include <util/platform.h>

LiveCoreEngine *LiveCoreEngine::GetEngine()
{
	// The engine outlives every caller: it is never destroyed, only closed.
	static LiveCoreEngine *engine = new LiveCoreEngine();
	return engine;
}

// Members are initialised in the order the class declares them, not the order written here, so
// gate has to stay declared before relay and streams, which are built from it.
LiveCoreEngine::LiveCoreEngine()
    : profileFile(std::make_unique<SafeConfig>()), gate(std::make_unique<EngineHandlerGate>()), relay(std::make_unique<EngineEventRelay>(*gate)),
      streams(std::make_unique<EngineStreamOutput>(*gate))
{
}

// Defaulted here because unique_ptr needs the complete types to delete what it holds, and the
// includes above supply them.
LiveCoreEngine::~LiveCoreEngine() = default;

void LiveCoreEngine::Record(const std::string &call)
{
	RecordEngineCall(call);
}

bool LiveCoreEngine::OpenProfile(const std::string &fileName)
{
	Record("OpenProfile(" + fileName + ")");
	profileFile->Close();
	// Cleared along with the old file, so a failure further down leaves no pointer into a closed
	// profile.
	profile = nullptr;
	char folder[512];
	if (GetConfigPath(folder, sizeof(folder), "korvolive-studio/profiles") <= 0 ||
	    os_mkdirs(folder) == MKDIR_ERROR) {
		blog(LOG_ERROR, "[engine]: no folder for the profile '%s'", fileName.c_str());
		return false;
	}
	// What cannot be read of it is kept aside, and the profile starts from its defaults.
	if (!profileFile->Open(std::string(folder) + "/" + fileName)) {
		blog(LOG_ERROR, "[engine]: failed to open the profile '%s'", fileName.c_str());
		return false;
	}
	profile = profileFile->Get();
	return true;
}

bool LiveCoreEngine::SaveProfile()
{
	return profileFile->Save();
}

void LiveCoreEngine::ResetOutputMode(int mode)
{
	Record("ResetOutputMode(" + std::to_string(mode) + ")");
	// Relies on the modes being numbered in one run from OutputModeCDN to OutputModeRecord; a mode
	// added outside that range would be refused.
	if (mode < OutputModeCDN || mode > OutputModeRecord) {
		blog(LOG_WARNING, "[engine]: output mode %d refused", mode);
		return;
	}
	// Only stored: the canvas takes the size of the new mode at the next start or ResetVideo.
	outputMode.store(mode);
}

bool LiveCoreEngine::InitEngine(IEngineEventHandler *handler, const EngineInitParams &params)
{
	Record("InitEngine(" + params.profileName + "," + params.sceneName + "," +
	       params.microphoneName + "," + params.desktopAudioName + "," + params.roomName + "," +
	       params.videoPath + "," + params.orientation + ")");
	if (started) {
		blog(LOG_WARNING, "[engine]: already started with the profile '%s'",
		     startParams.profileName.c_str());
		return false;
	}
	// Kept before anything can fail, since LoadCollection takes the collection's path and the
	// first scene's name from here.
	startParams = params;
	if (!StartOnLibobs(params)) {
		Shutdown();
		return false;
	}
	// Opened before the collection loads, so that events raised during loading can reach the
	// handler.
	gate->Open(handler);
	relay->ConnectGlobal();
	LoadCollection();
	started = true;
	// Writes the mended values and the canvas size to the file. A failed save does not undo the
	// start.
	SaveProfile();

	obs_video_info ovi = {};
	obs_get_video_info(&ovi);
	blog(LOG_INFO, "[engine]: started with the profile '%s': canvas %ux%u at %u fps",
	     params.profileName.c_str(), ovi.base_width, ovi.base_height, ovi.fps_num);
	return true;
}

bool LiveCoreEngine::StartOnLibobs(const EngineInitParams &params)
{
	if (!obs_initialized()) {
		blog(LOG_ERROR,
		     "[engine]: cannot start: libobs is not running (it needs an X display)");
		return false;
	}
	if (!obs_get_nix_platform_display()) {
		blog(LOG_ERROR, "[engine]: cannot start: no X display for OpenGL");
		return false;
	}
	if (!OpenProfile(params.profileName))
		return false;
	// The defaults go in before the mending, which removes bad stored values and counts on a
	// default to stand in; the canvas is read after both.
	SetEngineProfileDefaults(profile, params);
	// Saved once the engine has started.
	MendEngineProfile(profile);
	CanvasSettings canvas = CanvasFromProfile(profile, GetOutputMode());
	int code = ResetEngineVideo(canvas);
	if (code == OBS_VIDEO_CURRENTLY_ACTIVE) {
		blog(LOG_ERROR, "[engine]: cannot start: the video is in use by a running output");
		return false;
	}
	if (code != OBS_VIDEO_SUCCESS) {
		blog(LOG_ERROR,
		     "[engine]: cannot start: no usable OpenGL (video reset failed with %d)", code);
		return false;
	}
	if (!ResetEngineAudio(profile)) {
		blog(LOG_ERROR, "[engine]: cannot start: audio reset failed");
		return false;
	}
	// Set only after the resets succeeded, so the profile names the canvas that is really in use.
	config_set_uint(profile, "Video", "OutputCX", canvas.width);
	config_set_uint(profile, "Video", "OutputCY", canvas.height);
	if (loadModules)
		LoadEngineModules();
	return true;
}

void LiveCoreEngine::LoadCollection()
{
	collectionPath = SceneCollection::PathFor(startParams);
	SceneCollection::Content content = SceneCollection(collectionPath).Load();
	CreateAudioChannels(content.desktopAudio, content.microphone);

	obs_scene_t *current = nullptr;
	for (const OBSScene &scene : content.scenes) {
		relay->TrackScene(scene);
		AddSceneDrawFilter(scene);
		const char *name = obs_source_get_name(obs_scene_get_source(scene));
		// The first scene is the fallback and a name match replaces it: with scenes A, B, C and
		// "B" stored, current goes from A to B and stays there. An unknown name leaves A.
		if (!current || content.currentScene == name)
			current = scene;
	}
	loadedOrder = content.order;
	storedScenesWhole = content.whole;
	// Placed on another canvas (the profile's size or the output mode changed meanwhile):
	// the items keep their places relative to the canvas.
	obs_video_info video = {};
	// A stored width of 0 means there is no old canvas to scale from, so the items stay as loaded.
	if (content.canvasWidth > 0 && obs_get_video_info(&video) &&
	    (content.canvasWidth != video.base_width ||
	     content.canvasHeight != video.base_height)) {
		FollowCanvasSize(content.canvasWidth, content.canvasHeight);
		storedScenesWhole = false; // the file holds the old places
	}
	if (!current) {
		OBSSceneAutoRelease scene = obs_scene_create(startParams.sceneName.c_str());
		relay->TrackScene(scene);
		AddSceneDrawFilter(scene);
		current = scene;
		OBSDataArrayAutoRelease order = obs_data_array_create();
		// The new scene is entered in the order list too, so loadedOrder names it just as it would
		// a loaded scene.
		OBSDataAutoRelease entry = obs_data_create();
		obs_data_set_string(entry, "name", startParams.sceneName.c_str());
		obs_data_array_push_back(order, entry);
		loadedOrder = order.Get();
	}
	// The relay holds the scene, so it outlives the local handles.
	obs_set_output_source(ChannelScene, obs_scene_get_source(current));
}

// Every item of every scene keeps its place and size relative to the canvas.
void LiveCoreEngine::FollowCanvasSize(uint32_t oldWidth, uint32_t oldHeight)
{
	// The new size is read from libobs, so the video must already have been reset when this is
	// called.
	obs_video_info ovi = {};
	if (!obs_get_video_info(&ovi))
		return;
	vec2 from, to;
	vec2_set(&from, float(oldWidth), float(oldHeight));
	vec2_set(&to, float(ovi.base_width), float(ovi.base_height));
	blog(LOG_INFO, "[engine]: the scenes follow the canvas from %ux%u to %ux%u", oldWidth,
	     oldHeight, ovi.base_width, ovi.base_height);
	// The items are changed outside the scenes' enumeration, which holds their locks.
	std::vector<OBSSceneItem> items;
	auto collect = [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
		// OBSSceneItem holds a reference, so the items stay valid after the enumeration has let go
		// of its locks.
		static_cast<std::vector<OBSSceneItem> *>(param)->emplace_back(item);
		return true;
	};
	for (const OBSScene &scene : relay->Scenes())
		obs_scene_enum_items(scene, collect, &items);
	for (const OBSSceneItem &item : items)
		FollowCanvasResize(item, from, to);
}

void LiveCoreEngine::ReleaseChannels()
{
	for (uint32_t channel :
	     {ChannelScene, ChannelDesktopAudio, ChannelMicrophone, ChannelSpeechText})
		obs_set_output_source(channel, nullptr);
}

void LiveCoreEngine::CloseEngine()
{
	Record("CloseEngine");
	Shutdown();
}

void LiveCoreEngine::Shutdown()
{
	// First the handler: from here on nothing reaches it.
	gate->Close();
	// Disconnected before the teardown below, so that clearing the channels is not relayed as
	// scene changes.
	relay->DisconnectAll();
	{
		// Waits for a callback that is running on an output or filter thread.
		std::lock_guard<std::mutex> lock(callbackMutex);
		outputCallback = nullptr;
		outputContext = nullptr;
		speechCallback = nullptr;
		speechParam = nullptr;
		speechActive = false;
	}
	ReleaseSpeech();
	// Stops the output (its stop reaches nobody now) and joins the statistics thread.
	streams->Release();
	// After a failed start this is still false: LoadCollection has not run, so there are no
	// channels of this start to clear.
	if (started) {
		ReleaseChannels();
		started = false;
	}
	loadedOrder = nullptr;
	storedScenesWhole = false;
	// A collection still being written lands before the engine is gone.
	if (collectionWriter)
		collectionWriter->Wait();
	// Closed after the streams are released and the collection is written; the pointer goes with
	// it, and ResetVideo checks for null.
	profileFile->Close();
	profile = nullptr;
}

int LiveCoreEngine::ResetVideo()
{
	Record("ResetVideo");
	if (!started || !profile) {
		blog(LOG_WARNING, "[engine]: no video reset before the engine starts");
		return OBS_VIDEO_FAIL;
	}
	// Resetting would tear the canvas out from under the running encoder.
	if (IsActive() || obs_video_active()) {
		blog(LOG_WARNING, "[engine]: no video reset while an output runs");
		return OBS_VIDEO_CURRENTLY_ACTIVE;
	}
	CanvasSettings canvas = CanvasFromProfile(profile, GetOutputMode());
	obs_video_info before = {};
	// Read before the reset, since afterwards libobs knows only the new size and the items could
	// not be scaled from the old one.
	const bool hadVideo = obs_get_video_info(&before);
	int code = ResetEngineVideo(canvas);
	if (code != OBS_VIDEO_SUCCESS) {
		blog(LOG_ERROR, "[engine]: video reset to %ux%u at %u fps failed with %d",
		     canvas.width, canvas.height, canvas.fps, code);
		// Leaves before the items or the stored size are touched, so both still describe the old
		// canvas.
		return code;
	}
	// Only a change of size moves the items; a new frame rate alone leaves them as they are.
	if (hadVideo && (before.base_width != canvas.width || before.base_height != canvas.height))
		FollowCanvasSize(before.base_width, before.base_height);
	config_set_uint(profile, "Video", "OutputCX", canvas.width);
	config_set_uint(profile, "Video", "OutputCY", canvas.height);
	return code;
}
