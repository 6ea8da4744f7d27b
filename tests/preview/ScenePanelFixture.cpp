/*
 * Starts and stops the real engine round a window that holds the scene and source panel, and reads
 * the panel's rows back as names for comparison. SetUp only makes the folders, fetches the engine
 * and resets the live-scene kind; a test calls StartEngine itself, may stop and start again on the
 * same folders, and TearDown stops whatever is left. Some changes reach the window only through
 * queued calls, which Drain delivers.
 */
#include "ScenePanelFixture.h"
#include "EngineEventObserve.h"
#include "EngineTestSupport.h"
#include "PreviewTestSupport.h"
#include "OBSApp.h"
#include "RoomHelpers.h"
#include "RoomManager.h"
#include "SourceControlWidget.h"
#include "SourceItemWidget.h"
#include "SourceListWidget.h"
#include "SourceRows.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QTest>

#include "enginekit/LiveCoreEngine.h"

namespace
{

// Runs before main as a static initializer, which is in time for RUN_ALL_TESTS; googletest owns
// and deletes the environment.
const auto *const environment =
    ::testing::AddGlobalTestEnvironment(new EngineTestEnvironment(true));

// The media and document ids the panel treats apart, registered by the test program when
// no module of the build provides them: a picture of 320 x 180 that shows nothing.
void RegisterMissingSourceKinds()
{
	for (const char *id : {"ffmpeg_source", "document_source"}) {
		// A kind that a loaded module provides keeps its real implementation.
		if (obs_source_get_display_name(id))
			continue;
		obs_source_info info = {};
		info.id = id;
		info.type = OBS_SOURCE_TYPE_INPUT;
		info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW;
		info.type_data = const_cast<char *>(id);
		info.get_name = [](void *typeData) { return static_cast<const char *>(typeData); };
		// libobs takes a null result for a failed create, so the source itself serves as the data;
		// the callbacks ignore it and destroy has nothing to free.
		info.create = [](obs_data_t *, obs_source_t *source) -> void * { return source; };
		info.destroy = [](void *) {};
		info.get_width = [](void *) { return 320u; };
		info.get_height = [](void *) { return 180u; };
		info.video_render = [](void *, gs_effect_t *) {};
		obs_register_source(&info);
	}
}

struct SortOrder {
	static void Callback(obs_data_array_t *order, void *panel)
	{
		static_cast<SourceControlWidget *>(panel)->SortScenesByNames(order);
	}
};

} // namespace

void ScenePanelFixture::SetUp()
{
	roots = std::make_unique<ScopedXdgRoots>();
	engine = LiveCoreEngine::GetEngine();
	SetLiveScene(0);
}

void ScenePanelFixture::TearDown()
{
	// The engine closes while its folders still exist.
	StopEngine();
	roots.reset();
}

void ScenePanelFixture::StartEngine(const std::string &room)
{
	ASSERT_TRUE(engine->InitEngine(EngineEventObserve::Instance(),
				       TestStartParams("RevaVeruvoviz.ini", room)));
	// Must come before LoadSceneSources, which drops stored sources whose kind is not registered.
	RegisterMissingSourceKinds();
	window = std::make_unique<PanelWindowStandIn>();
	window->resize(320, 560);
	App()->SetMainWindow(window.get());
	panel = window->Panel();
	window->show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
	engine->LoadSceneSources(SortOrder::Callback, panel);
	Drain();
}

void ScenePanelFixture::StopEngine()
{
	// Null when a test has already stopped the engine, so TearDown can call this a second time.
	if (window) {
		// The rows go while the engine is still open and the application object still names the
		// window.
		panel->ClearLists();
		App()->SetMainWindow(nullptr);
		window.reset();
		panel = nullptr;
	}
	engine->CloseEngine();
	Drain();
}

void ScenePanelFixture::SetLiveScene(int kind)
{
	PreviewTestSupport::SetLiveScene(kind);
}

void ScenePanelFixture::Drain()
{
	PreviewTestSupport::Drain();
}

OBSScene ScenePanelFixture::CurrentScene() const
{
	OBSSourceAutoRelease source = obs_get_output_source(ChannelScene);
	// The returned OBSScene takes its own reference before the source's is released; with no scene
	// on the channel it is empty.
	return obs_scene_from_source(source);
}

obs_sceneitem_t *ScenePanelFixture::AddSource(obs_scene_t *scene, const char *id, const char *name,
					      obs_data_t *settings)
{
	return PreviewTestSupport::AddSource(engine, scene, id, name, settings);
}

obs_sceneitem_t *ScenePanelFixture::AddSolid(obs_scene_t *scene, const char *name, uint32_t rgb,
					     int size)
{
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_int(settings, "color", rgb);
	obs_data_set_int(settings, "width", size);
	obs_data_set_int(settings, "height", size);
	return AddSource(scene, "korvo_test_solid", name, settings);
}

void ScenePanelFixture::AddLowerAndUpper(obs_sceneitem_t *&lower, obs_sceneitem_t *&upper)
{
	OBSScene scene = CurrentScene();
	lower = AddSolid(scene, "Lower");
	upper = AddSolid(scene, "Upper");
	Drain();
}

SourceListWidget *ScenePanelFixture::SourceList() const
{
	return panel->findChild<SourceListWidget *>("sourceList");
}

SourceListWidget *ScenePanelFixture::SceneList() const
{
	return panel->findChild<SourceListWidget *>("sceneList");
}

SourceItemWidget *ScenePanelFixture::RowWidget(QListWidget *list, int row) const
{
	return qobject_cast<SourceItemWidget *>(list->itemWidget(list->item(row)));
}

std::vector<std::string> ScenePanelFixture::RowNames() const
{
	std::vector<std::string> names;
	QListWidget *list = SourceList();
	for (int i = 0; i < list->count(); ++i) {
		OBSSceneItem item = ItemOfRow(list->item(i));
		// An empty name holds the place of a row without an item, so indexes still match the rows.
		names.push_back(item ? obs_source_get_name(obs_sceneitem_get_source(item)) : "");
	}
	return names;
}

std::vector<std::string> ScenePanelFixture::TopFirstNames(obs_scene_t *scene)
{
	std::vector<std::string> names;
	// Items come bottom first, so each goes in at the front: Lower, Upper gives Upper, Lower.
	for (const OBSSceneItem &item : SceneItemsFromBottom(scene))
		names.insert(names.begin(), obs_source_get_name(obs_sceneitem_get_source(item)));
	return names;
}

std::vector<std::string> ScenePanelFixture::SceneRowNames() const
{
	std::vector<std::string> names;
	QListWidget *list = SceneList();
	for (int i = 0; i < list->count(); ++i) {
		obs_source_t *source = SourceOfRow(list->item(i));
		names.push_back(source ? obs_source_get_name(source) : "");
	}
	return names;
}
