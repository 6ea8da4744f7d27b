// Measures what the scene and source panel adds to loading a scene collection: 10 scenes
// of 30 items announced by the engine into the panel (scene rows, the current scene's item
// rows with their widgets, the selection, and the painting of the shown window) against
// the same load with no panel listening, in the same run. Both count the GUI thread's CPU
// time from the engine's start to the end of the event-loop turns the load causes, so
// other work on the machine does not blur them. The panel's side includes any save of the
// collection that it asks the main window for, made as the program's windows make it (a
// collection loaded as its file holds it asks for none; a save alone is timed for the record).
// Rounds of bare, panel, panel, bare; the median of the rounds' ratios.
// Run under an X display: bin/bench_scene_panel (prints one ratio line).
#include "BenchApplication.h"
#include "EngineEventObserve.h"
#include "EngineTestSupport.h"
#include "OBSApp.h"
#include "ObsTestRuntime.h"
#include "PanelWindowStandIn.h"
#include "SourceControlWidget.h"

#include <QTest>

#include "enginekit/LiveCoreEngine.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>

namespace
{

const int sceneCount = 10;
const int itemsPerScene = 30;
const int rounds = 15;
// The file is read whole, so the load changes nothing that would need saving.
const int expectedSaves = 0;

EngineInitParams BenchParams()
{
	return TestStartParams("RevaVeruvoviz.ini", "bench-panel");
}

// The collection every round loads: the default scene and 9 more, 30 solids each.
bool WriteCollection(LiveCoreEngine *engine)
{
	if (!engine->InitEngine(EngineEventObserve::Instance(), BenchParams()))
		return false;
	OBSDataArrayAutoRelease order = obs_data_array_create();
	OBSSourceAutoRelease first = obs_get_output_source(ChannelScene);
	for (int s = 0; s < sceneCount; ++s) {
		const std::string sceneName = "Scene " + std::to_string(s + 1);
		OBSScene scene = s == 0 ? OBSScene(obs_scene_from_source(first))
					: engine->AddScene(sceneName.c_str());
		for (int i = 0; i < itemsPerScene; ++i) {
			OBSDataAutoRelease settings = obs_data_create();
			obs_data_set_int(settings, "color", 0x203040 + i * 0x010203);
			const std::string name = sceneName + " item " + std::to_string(i);
			OBSSourceAutoRelease source = engine->AddSource(
			    scene, "korvo_test_solid", name.c_str(), settings, true);
		}
		OBSDataAutoRelease entry = obs_data_create();
		obs_data_set_string(entry, "name", sceneName.c_str());
		obs_data_array_push_back(order, entry);
	}
	first = nullptr;
	bool saved = engine->SaveAllSources(nullptr, order, {});
	engine->CloseEngine();
	DrainEvents();
	return saved;
}

void SortOrder(obs_data_array_t *order, void *panel)
{
	if (panel)
		static_cast<SourceControlWidget *>(panel)->SortScenesByNames(order);
}

struct LoadTimes {
	double load = 0;
	// One save of the loaded collection, timed alone for the record.
	double save = 0;
};

// GUI-thread seconds from the engine's start to the end of the event-loop turns the load
// causes, with the panel any save it asks the window for included.
LoadTimes Load(LiveCoreEngine *engine, bool withPanel)
{
	std::unique_ptr<PanelWindowStandIn> window;
	if (withPanel) {
		window = std::make_unique<PanelWindowStandIn>();
		window->resize(320, 600);
		App()->SetMainWindow(window.get());
		window->show();
		if (!QTest::qWaitForWindowExposed(window.get()))
			std::fprintf(stderr, "bench_scene_panel: the window was not shown\n");
		DrainEvents();
	}
	LoadTimes times;
	const double start = ThreadSeconds();
	engine->InitEngine(EngineEventObserve::Instance(), BenchParams());
	engine->LoadSceneSources(SortOrder, window ? window->Panel() : nullptr);
	DrainEvents();
	times.load = ThreadSeconds() - start;
	if (window) {
		SourceControlWidget *panel = window->Panel();
		if (panel->SceneCount() != sceneCount || panel->SourceCount() != itemsPerScene ||
		    window->saves != expectedSaves)
			std::fprintf(stderr,
				     "bench_scene_panel: the panel did not load as expected "
				     "(%d scenes, %d rows, %d saves)\n",
				     panel->SceneCount(), panel->SourceCount(), window->saves);
		const double saveStart = ThreadSeconds();
		panel->SaveProject();
		times.save = ThreadSeconds() - saveStart;
		panel->ClearLists();
		App()->SetMainWindow(nullptr);
		window.reset();
	}
	engine->CloseEngine();
	DrainEvents();
	// The next round starts once libobs has destroyed this one's sources on its own
	// thread: freeing them beside the next load would slow it by chance.
	obs_wait_for_destroy_queue();
	return times;
}

} // namespace

int main(int argc, char **argv)
{
	// Memory a round frees stays with the program for the next one. Otherwise each round
	// takes fresh pages from the system for the canvas and the sources, and the cost of
	// that sways from round to round on a busy machine by more than the panel costs; the
	// panel's side would also gain from the pages its window took before its timing starts.
	mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
	mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
	// The program's application object: its texts and the Dark theme style the rows.
	BenchApplication app(argc, argv, "bench_scene_panel");
	if (!app.Started())
		return 1;

	auto runtime = StartBenchRuntime("bench_scene_panel");
	if (!runtime)
		return 1;
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	if (!WriteCollection(engine)) {
		std::fprintf(stderr, "bench_scene_panel: the collection was not written\n");
		return 1;
	}
	// One of each first, so both start warm.
	Load(engine, false);
	Load(engine, true);
	// Rounds of bare, panel, panel, bare, so a change of the machine's load weighs on both
	// alike; the figure is the median of the rounds' ratios.
	std::vector<double> bare, panel, save, ratios;
	for (int round = 0; round < rounds; ++round) {
		const double bare1 = Load(engine, false).load;
		const LoadTimes panel1 = Load(engine, true);
		const LoadTimes panel2 = Load(engine, true);
		const double bare2 = Load(engine, false).load;
		bare.push_back((bare1 + bare2) / 2);
		panel.push_back((panel1.load + panel2.load) / 2);
		save.push_back((panel1.save + panel2.save) / 2);
		ratios.push_back((panel1.load + panel2.load) / (bare1 + bare2));
	}
	std::printf("loading %d scenes of %d items (GUI thread): with the panel and the saves "
		    "it asks for %.1f ms, without %.1f ms; a save alone %.1f ms\n",
		    sceneCount, itemsPerScene, Median(panel) * 1000, Median(bare) * 1000,
		    Median(save) * 1000);
	std::printf("ratio scene panel load of %d scenes with %d items (with panel and its "
		    "saves / without): %.3f (goal <= 1.2)\n",
		    sceneCount, itemsPerScene, Median(ratios));
	runtime.reset();
	return 0;
}
