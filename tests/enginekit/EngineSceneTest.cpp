#include "enginekit/EngineSourceIds.h"
#include "enginekit/LiveCoreEngine.h"
#include "enginekit/testing/EngineProbe.h"
#include "EngineTestSupport.h"
#include "LogCapture.h"
#include "ScopedXdgRoots.h"

#include <gtest/gtest.h>

#include <obs-module.h>

#include <map>
#include <string>

namespace
{

// Filters of the engine's own ids, registered by this program: they pass the sound (or
// for face beauty the picture) through unchanged.
class FilterEnvironment : public EngineTestEnvironment
{
public:
	FilterEnvironment() : EngineTestEnvironment(true) {}
	void SetUp() override
	{
		// Source types can only be registered once libobs is running, so the base environment goes
		// first.
		EngineTestEnvironment::SetUp();
		const struct {
			const char *id;
			const char *name;
			uint32_t flags;
		} filters[] = {
		    {EngineSourceIds::NoiseSuppressFilter, "Noise Suppression", OBS_SOURCE_AUDIO},
		    {EngineSourceIds::GainFilter, "Gain", OBS_SOURCE_AUDIO},
		    {EngineSourceIds::FaceBeautyFilter, "Face Beauty", OBS_SOURCE_VIDEO}};
		for (const auto &filter : filters) {
			obs_source_info info = {};
			info.id = filter.id;
			info.type = OBS_SOURCE_TYPE_FILTER;
			info.output_flags = filter.flags;
			// The display name travels in type_data because get_name is a plain C callback and its
			// lambda cannot capture. The names are string literals, so the pointer outlives the
			// local table.
			info.type_data = const_cast<char *>(filter.name);
			info.get_name = [](void *name) { return static_cast<const char *>(name); };
			// The instance data is the filter source itself. Nothing is allocated, which is why
			// destroy has nothing to free, and video_render gets the source it must skip straight
			// from its data pointer.
			info.create = [](obs_data_t *, obs_source_t *source) -> void * {
				return source;
			};
			info.destroy = [](void *) {};
			info.video_render = [](void *data, gs_effect_t *) {
				obs_source_skip_video_filter(static_cast<obs_source_t *>(data));
			};
			// libobs copies the struct, so the local info can be reused in the next round.
			obs_register_source(&info);
		}
	}
};

// This runs during static initialisation, ahead of main. GoogleTest takes ownership of the
// environment and deletes it.
const auto *const environment = ::testing::AddGlobalTestEnvironment(new FilterEnvironment);

// Every test starts with an initialised engine whose first scene is on the scene channel. The
// strong reference in scene keeps that scene usable after a test makes another one current or
// clears the channel.
class EngineSceneTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(engine->InitEngine(&handler, TestStartParams("RudorEruza.ini", "")));
		OBSSourceAutoRelease current = obs_get_output_source(ChannelScene);
		scene = obs_scene_from_source(current);
	}
	void TearDown() override
	{
		// The reference is dropped before the engine closes, so the fixture does not hold the
		// scene beyond the shutdown.
		scene = nullptr;
		engine->CloseEngine();
		// The mode is put back because the engine outlives the test; the RTC test, for one, ends
		// in Record mode.
		engine->ResetOutputMode(OutputModeCDN);
	}

	// Adds to the fixture's scene, whichever scene is current, and hands the caller a reference of
	// its own.
	OBSSourceAutoRelease AddSolid(const char *name)
	{
		return engine->AddSource(scene, "korvo_test_solid", name, nullptr, true);
	}

	// Declared first, the roots are in place before the engine is used and are destroyed after the
	// handler.
	ScopedXdgRoots roots;
	RecordingHandler handler;
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	OBSScene scene;
};

std::string CurrentSceneName()
{
	OBSSourceAutoRelease source = obs_get_output_source(ChannelScene);
	// An empty channel gives an empty string, so tests can compare without a null check.
	return source ? obs_source_get_name(source) : "";
}

std::vector<std::string> FilterNames(obs_source_t *source)
{
	std::vector<std::string> names;
	// The lambda captures nothing so that it can serve as a C callback; the list reaches it
	// through param. Names come out in the order in which the filters were added.
	auto visit = [](obs_source_t *, obs_source_t *filter, void *param) {
		static_cast<std::vector<std::string> *>(param)->push_back(
		    obs_source_get_name(filter));
	};
	obs_source_enum_filters(source, visit, &names);
	return names;
}

TEST_F(EngineSceneTest, ANewSceneIsReportedAndBecomesCurrent)
{
	// Drops the events of InitEngine, so the counts below belong to this test alone.
	handler.Clear();
	OBSScene added = engine->AddScene("Share");
	ASSERT_NE(added.Get(), nullptr);
	EXPECT_EQ(CurrentSceneName(), "Share");
	EXPECT_EQ(handler.Count("OnAddSource"), 1u);
	EXPECT_EQ(handler.Count("OnSetCurrentScene"), 1u);

	engine->SetCurrentScene(obs_scene_get_source(scene), false);
	EXPECT_EQ(CurrentSceneName(), "Scene 1");
	// Null is a valid request: it empties the channel and is reported like a change of scene. With
	// the new scene and the switch back, that makes three events.
	engine->SetCurrentScene(nullptr, false);
	EXPECT_EQ(CurrentSceneName(), "");
	EXPECT_EQ(handler.Count("OnSetCurrentScene"), 3u);

	OBSSourceAutoRelease solid = AddSolid("Solid");
	LogCapture log;
	// A source that is not a scene is refused with a log line. The channel stays empty and the
	// event count stays at 3.
	engine->SetCurrentScene(solid, false);
	EXPECT_TRUE(log.Contains("[engine]: 'Solid' is not a scene"));
	EXPECT_EQ(CurrentSceneName(), "");
	EXPECT_EQ(handler.Count("OnSetCurrentScene"), 3u);
}

// The program's scene drawing commands need the drawing filter of our source module on
// every scene.
TEST_F(EngineSceneTest, EverySceneCarriesOneSceneDrawingFilter)
{
	// Checks both ways a scene comes about: the one the engine makes on start and one added later.
	// The count must be exactly 1, so a second filter on the same scene fails as well.
	EXPECT_EQ(SceneDrawFilterCount(scene), 1);
	OBSScene added = engine->AddScene("Share");
	EXPECT_EQ(SceneDrawFilterCount(added), 1);
}

TEST_F(EngineSceneTest, SourcesNoModuleProvidesAndMissingArgumentsAreRefused)
{
	LogCapture log;
	// Three refusals follow, each for a different reason: an unknown source type, a null name and
	// a null scene.
	OBSSourceAutoRelease unknown =
	    engine->AddSource(scene, "no_such_source", "Nothing", nullptr, true);
	EXPECT_EQ(unknown.Get(), nullptr);
	EXPECT_TRUE(log.Contains("[engine]: no module provides the source 'no_such_source'"));
	OBSSourceAutoRelease nameless =
	    engine->AddSource(scene, "korvo_test_solid", nullptr, nullptr, true);
	EXPECT_EQ(nameless.Get(), nullptr);
	EXPECT_TRUE(log.Contains("AddSource: Null 'name' parameter"));
	OBSSourceAutoRelease sceneless =
	    engine->AddSource(nullptr, "korvo_test_solid", "X", nullptr, true);
	EXPECT_EQ(sceneless.Get(), nullptr);
	EXPECT_EQ(handler.Count("OnAddSceneItem"), 0u);
	// Looking the name up globally shows that the refused source was not created and left without
	// a scene.
	OBSSourceAutoRelease orphan = obs_get_source_by_name("Nothing");
	EXPECT_EQ(orphan.Get(), nullptr);
}

TEST_F(EngineSceneTest, ANameTheSceneHoldsGivesItsSourceWithoutASecondItem)
{
	OBSSourceAutoRelease first = AddSolid("Banner");
	ASSERT_NE(first.Get(), nullptr);
	// Added again, as a window that adds its source on every start would.
	OBSSourceAutoRelease again = AddSolid("Banner");
	// The second call returns the very source that the first one made, not an equal copy.
	EXPECT_EQ(again.Get(), first.Get());
	int items = 0;
	obs_scene_enum_items(
	    scene,
	    [](obs_scene_t *, obs_sceneitem_t *item, void *count) {
		    const char *name = obs_source_get_name(obs_sceneitem_get_source(item));
		    *static_cast<int *>(count) += std::string(name) == "Banner" ? 1 : 0;
		    // Returning true continues the enumeration; false would end it at the first item and
		    // miss a duplicate.
		    return true;
	    },
	    &items);
	EXPECT_EQ(items, 1);
	EXPECT_EQ(handler.Count("OnAddSceneItem"), 1u);
}

TEST_F(EngineSceneTest, FiltersAreNamedAfterTheirTypeAndAnnouncedByTheirSource)
{
	OBSSourceAutoRelease microphone = obs_get_output_source(ChannelMicrophone);
	std::vector<std::string> signalled;
	// One callback serves both signals and notes only the name, so a removal shows up as a
	// repeated name in the list.
	auto onSignal = [](void *param, calldata_t *data) {
		auto *filter = static_cast<obs_source_t *>(calldata_ptr(data, "filter"));
		static_cast<std::vector<std::string> *>(param)->push_back(
		    obs_source_get_name(filter));
	};
	// Disconnects in its destructor, so an ASSERT that leaves the test early cannot leave a
	// callback writing to the dead list. It is declared after microphone and signalled and is
	// therefore destroyed before them.
	struct Connection {
		signal_handler_t *handler;
		signal_callback_t callback;
		void *param;
		~Connection()
		{
			signal_handler_disconnect(handler, "filter_add", callback, param);
			signal_handler_disconnect(handler, "filter_remove", callback, param);
		}
	} connection{obs_source_get_signal_handler(microphone), onSignal, &signalled};
	signal_handler_connect(connection.handler, "filter_add", onSignal, &signalled);
	signal_handler_connect(connection.handler, "filter_remove", onSignal, &signalled);

	// A null name makes the filter take its type's display name, here "Gain". The last argument
	// adds the filter switched off when true, as for the noise suppression next.
	OBSSourceAutoRelease gain =
	    engine->AddSourceFilter(microphone, EngineSourceIds::GainFilter, nullptr, false);
	OBSSourceAutoRelease idle = engine->AddSourceFilter(
	    microphone, EngineSourceIds::NoiseSuppressFilter, nullptr, true);
	ASSERT_NE(gain.Get(), nullptr);
	EXPECT_STREQ(obs_source_get_name(gain), "Gain");
	EXPECT_TRUE(obs_source_enabled(gain));
	EXPECT_FALSE(obs_source_enabled(idle));
	EXPECT_EQ(FilterNames(microphone), (std::vector<std::string>{"Gain", "Noise Suppression"}));
	OBSSourceAutoRelease unknown =
	    engine->AddSourceFilter(microphone, "no_such_filter", nullptr, false);
	EXPECT_EQ(unknown.Get(), nullptr);
	LogCapture log;
	// Face beauty is registered as a video filter and the microphone has only sound, so it must be
	// refused.
	OBSSourceAutoRelease misfit =
	    engine->AddSourceFilter(microphone, EngineSourceIds::FaceBeautyFilter, nullptr, false);
	EXPECT_EQ(misfit.Get(), nullptr);
	EXPECT_TRUE(log.Contains("does not fit the source 'Mic/Aux'"));

	engine->RemoveSourceFilter(microphone, gain);
	EXPECT_EQ(FilterNames(microphone), (std::vector<std::string>{"Noise Suppression"}));
	// Two additions and one removal give three entries; the two refused filters must not signal at
	// all.
	EXPECT_EQ(signalled, (std::vector<std::string>{"Gain", "Noise Suppression", "Gain"}));
}

TEST_F(EngineSceneTest, FaceBeautyGoesFromEverySourceAndOtherFiltersStay)
{
	OBSSourceAutoRelease first = AddSolid("First");
	OBSSourceAutoRelease second = AddSolid("Second");
	// The returned reference is released at the end of each round; the filter lives on because its
	// source holds it.
	for (obs_source_t *source : {first.Get(), second.Get()})
		OBSSourceAutoRelease beauty = engine->AddSourceFilter(
		    source, EngineSourceIds::FaceBeautyFilter, nullptr, false);
	OBSSourceAutoRelease microphone = obs_get_output_source(ChannelMicrophone);
	// A filter of another type on another source is the control: removing face beauty must leave
	// it alone.
	OBSSourceAutoRelease gain =
	    engine->AddSourceFilter(microphone, EngineSourceIds::GainFilter, nullptr, false);
	EXPECT_EQ(FilterNames(second), (std::vector<std::string>{"Face Beauty"}));
	engine->RemoveFacebeautyFilter();
	EXPECT_TRUE(FilterNames(first).empty());
	EXPECT_TRUE(FilterNames(second).empty());
	EXPECT_EQ(FilterNames(microphone), (std::vector<std::string>{"Gain"}));
}

TEST_F(EngineSceneTest, MicrophoneFiltersAreAddedOnceAndRemovedAgain)
{
	OBSSourceAutoRelease microphone = obs_get_output_source(ChannelMicrophone);
	ASSERT_NE(microphone.Get(), nullptr);
	engine->LoadAudioFilter();
	// Loading twice must still give two filters, not four, because the second call finds them
	// already there.
	engine->LoadAudioFilter();
	EXPECT_EQ(FilterNames(microphone), (std::vector<std::string>{"Noise Suppression", "Gain"}));
	engine->RemoveAudioFilter();
	EXPECT_TRUE(FilterNames(microphone).empty());
}

TEST_F(EngineSceneTest, SourcesAndDevicesAreFoundAndACameraGetsTheFirstDevice)
{
	OBSSourceAutoRelease solid = AddSolid("Solid");
	// The search goes by source type, not by name, and only within the given scene. Without a
	// scene the answer is false.
	EXPECT_TRUE(engine->IsExistSources(scene, "korvo_test_solid"));
	EXPECT_FALSE(engine->IsExistSources(scene, "korvo_test_camera"));
	EXPECT_FALSE(engine->IsExistSources(nullptr, "korvo_test_solid"));

	// A type counts as having devices through the named property. The solid source has no such
	// property and the unknown type does not exist, so both give false.
	EXPECT_TRUE(engine->IsExistDevices("korvo_test_camera", "video_device_id"));
	EXPECT_FALSE(engine->IsExistDevices("korvo_test_solid", "video_device_id"));
	EXPECT_FALSE(engine->IsExistDevices("no_such_source", "video_device_id"));

	OBSSourceAutoRelease camera =
	    engine->AddSource(scene, "korvo_test_camera", "camera_device", nullptr, true);
	// With no device chosen yet, the first in the list is stored in the source's settings.
	EXPECT_TRUE(engine->InitCameraDevices(camera));
	OBSDataAutoRelease settings = obs_source_get_settings(camera);
	EXPECT_STREQ(obs_data_get_string(settings, "video_device_id"), "test-camera-0");

	obs_data_set_string(settings, "video_device_id", "test-camera-1");
	obs_source_update(camera, settings);
	// A device that was already chosen is kept: the call succeeds but leaves test-camera-1 in
	// place and does not fall back to the first.
	EXPECT_TRUE(engine->InitCameraDevices(camera));
	OBSDataAutoRelease kept = obs_source_get_settings(camera);
	EXPECT_STREQ(obs_data_get_string(kept, "video_device_id"), "test-camera-1");
	EXPECT_FALSE(engine->InitCameraDevices(solid));
}

TEST_F(EngineSceneTest, AudioMutesAndTheDesktopAudioInTheMix)
{
	OBSSourceAutoRelease microphone = obs_get_output_source(ChannelMicrophone);
	OBSSourceAutoRelease desktop = obs_get_output_source(ChannelDesktopAudio);
	// Input means the microphone and output the desktop sound; muting one must not touch the
	// other.
	engine->MuteInputAudioSource(true);
	EXPECT_TRUE(obs_source_muted(microphone));
	EXPECT_FALSE(obs_source_muted(desktop));
	engine->MuteOutputAudioSource(true);
	EXPECT_TRUE(obs_source_muted(desktop));

	// The desktop sound starts out in the mix, and switching it off must be reversible.
	EXPECT_TRUE(engine->IsDesktopRecord());
	engine->EnableDesktopRecord(false);
	EXPECT_FALSE(engine->IsDesktopRecord());
	engine->EnableDesktopRecord(true);
	EXPECT_TRUE(engine->IsDesktopRecord());
}

// Records the RTC procedures the engine calls on the test output.
struct ProcedureLog {
	// Keyed by procedure name, so a repeated call replaces the text of the one before.
	std::map<std::string, std::string> calls;

	static void Record(void *param, calldata_t *data, const char *name, const char *text)
	{
		// The text is copied into the map, so the callbacks may pass a pointer into a temporary
		// string.
		static_cast<ProcedureLog *>(param)->calls[name] = text;
	}
};

TEST_F(EngineSceneTest, RtcProceduresPassThroughToAnRtcOutputOnly)
{
	// No RTC output is set up yet, so queries answer with neutral values, 0, false and an empty
	// list, and commands are dropped without harm.
	EXPECT_EQ(engine->PlaybackVolume(), 0);
	EXPECT_FALSE(engine->PlaybackDeviceMute());
	engine->SetRemoteUserView(42, "u1");
	std::vector<AudioDevsInfo> devices;
	engine->EnumPlaybackDevices(&devices);
	EXPECT_TRUE(devices.empty());

	engine->ResetOutputMode(OutputModeRTC);
	// RTCSupply names the output type that ResetOutput makes in RTC mode. Mode and name must both
	// be set before the call.
	config_set_string(engine->Config(), "RtcOutput", "RTCSupply", "korvo_test_output");
	ASSERT_TRUE(engine->ResetOutput(nullptr, nullptr));
	proc_handler_t *procs = obs_output_get_proc_handler(EngineProbe::Output());
	// Static because the output keeps the pointer handed to proc_handler_add and may outlive this
	// function. Being static, it is emptied at the start in case the test is repeated.
	static ProcedureLog log;
	log.calls.clear();
	proc_handler_add(
	    procs, "void SetUserView(in int window_id, in string userId)",
	    [](void *p, calldata_t *d) {
		    ProcedureLog::Record(p, d, "SetUserView",
					 (std::to_string(calldata_int(d, "window_id")) + "," +
					  calldata_string(d, "userId"))
					     .c_str());
	    },
	    &log);
	// Call data is looked up by name, so the callback can also read fps and bitrate, which the
	// declaration does not list.
	proc_handler_add(
	    procs, "void ResetVideoEncoder(in int width, in int height)",
	    [](void *p, calldata_t *d) {
		    ProcedureLog::Record(p, d, "ResetVideoEncoder",
					 (std::to_string(calldata_int(d, "width")) + "x" +
					  std::to_string(calldata_int(d, "height")) + "@" +
					  std::to_string(calldata_int(d, "fps")) + "," +
					  std::to_string(calldata_int(d, "bitrate")))
					     .c_str());
	    },
	    &log);
	proc_handler_add(
	    procs, "void PlaybackVolume(out int volume)",
	    [](void *, calldata_t *d) { calldata_set_int(d, "volume", 73); }, nullptr);
	// The list is passed as a bare pointer within the process; the procedure appends to the
	// caller's own vector.
	proc_handler_add(
	    procs, "void EnumPlaybackDevices(in ptr devices)",
	    [](void *, calldata_t *d) {
		    auto *list =
			static_cast<std::vector<AudioDevsInfo> *>(calldata_ptr(d, "devices"));
		    AudioDevsInfo device = {};
		    snprintf(device.name, sizeof(device.name), "Speakers");
		    snprintf(device.id, sizeof(device.id), "spk-1");
		    list->push_back(device);
	    },
	    nullptr);

	engine->SetRemoteUserView(42, "u1");
	// The four numbers must arrive in the right fields: 640, 360, 15 and 600 give
	// "640x360@15,600".
	engine->ResetVideoEncoder(640, 360, 15, 600);
	EXPECT_EQ(log.calls["SetUserView"], "42,u1");
	EXPECT_EQ(log.calls["ResetVideoEncoder"], "640x360@15,600");
	EXPECT_EQ(engine->PlaybackVolume(), 73);
	engine->EnumPlaybackDevices(&devices);
	ASSERT_EQ(devices.size(), 1u);
	EXPECT_STREQ(devices[0].id, "spk-1");
	// Procedures the output lacks answer as without one.
	EXPECT_FALSE(engine->PlaybackDeviceMute());

	// The Record output (our media output module) takes no RTC procedure.
	engine->ResetOutputMode(OutputModeRecord);
	// Once the output is replaced, the 73 from the test procedure is gone and the volume is back
	// to its neutral 0.
	engine->ResetOutput(nullptr, nullptr);
	EXPECT_EQ(engine->PlaybackVolume(), 0);
}

} // namespace
