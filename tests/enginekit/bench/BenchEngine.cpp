// Measures what the engine adds to libobs, each against libobs alone in the same run:
// (1) the work on libobs's graphics thread per frame with 20 sources in the current scene,
//     both sides at the same frame rate (checked each round), in rounds that alternate
//     which side goes first; each side's figure in a round is the median of its frames,
//     the result the median of the rounds' ratios;
// (2) saving and loading a scene collection of 200 sources, both sides in each round (which
//     goes first alternates), the median of the rounds' ratios; both sides save as a
//     careful program must, to a temporary file that is flushed to the disk and renamed
//     over the old one.
// Run under an X display: bin/bench_engine (prints one ratio line per goal).
#include "enginekit/LiveCoreEngine.h"
#include "EngineTestSupport.h"
#include "ObsTestRuntime.h"
#include "SceneCollection.h"
#include "ScopedXdgRoots.h"

#include <obs.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{

const int frameSamples = 90;
const int rounds = 12;
const int collectionRounds = 31;
const int collectionSources = 200;
const uint32_t framesPerSecond = 30;

EngineInitParams BenchParams()
{
	return TestStartParams("ZovodaRidud.ini", "bench");
}

double Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
}

uint32_t CanvasFps()
{
	obs_video_info ovi = {};
	if (!obs_get_video_info(&ovi) || ovi.fps_den == 0)
		return 0;
	return ovi.fps_num / ovi.fps_den;
}

// CPU time of libobs's graphics thread between consecutive frames, read at each tick.
struct FrameCost {
	int64_t stamps[frameSamples + 1];
	std::atomic<int> count{0};

	static void Tick(void *param, float)
	{
		auto *cost = static_cast<FrameCost *>(param);
		int index = cost->count.load();
		if (index > frameSamples)
			return;
		timespec now;
		clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
		cost->stamps[index] = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
		cost->count.store(index + 1);
	}

	// The median nanoseconds of a frame: a frame that a busy neighbour stretched does not
	// move it.
	static double Measure()
	{
		FrameCost cost;
		// Let a changed scene settle first.
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		obs_add_tick_callback(Tick, &cost);
		while (cost.count.load() <= frameSamples)
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		obs_remove_tick_callback(Tick, &cost);
		std::vector<double> frames;
		for (int i = 0; i < frameSamples; ++i)
			frames.push_back(double(cost.stamps[i + 1] - cost.stamps[i]));
		return Median(frames);
	}
};

obs_data_t *SolidSettings(int i)
{
	obs_data_t *settings = obs_data_create();
	obs_data_set_int(settings, "color", 0x102030 * (i + 1));
	obs_data_set_int(settings, "width", 256);
	obs_data_set_int(settings, "height", 144);
	return settings;
}

void Place(obs_sceneitem_t *item, int i)
{
	vec2 pos;
	vec2_set(&pos, float((i % 5) * 256), float((i / 5) * 144));
	obs_sceneitem_set_pos(item, &pos);
}

double BareFrameCost()
{
	OBSSceneAutoRelease scene = obs_scene_create("Bare");
	for (int i = 0; i < 20; ++i) {
		OBSDataAutoRelease settings = SolidSettings(i);
		std::string name = "Bare " + std::to_string(i);
		OBSSourceAutoRelease solid =
		    obs_source_create("korvo_test_solid", name.c_str(), settings, nullptr);
		Place(obs_scene_add(scene, solid), i);
	}
	obs_set_output_source(0, obs_scene_get_source(scene));
	double cost = FrameCost::Measure();
	obs_set_output_source(0, nullptr);
	return cost;
}

double EngineFrameCost(LiveCoreEngine *engine)
{
	engine->InitEngine(nullptr, BenchParams());
	OBSSourceAutoRelease current = obs_get_output_source(ChannelScene);
	obs_scene_t *scene = obs_scene_from_source(current);
	for (int i = 0; i < 20; ++i) {
		OBSDataAutoRelease settings = SolidSettings(i);
		std::string name = "Engine " + std::to_string(i);
		OBSSourceAutoRelease solid =
		    engine->AddSource(scene, "korvo_test_solid", name.c_str(), settings, true);
		Place(obs_scene_find_source(scene, name.c_str()), i);
	}
	double cost = FrameCost::Measure();
	current = nullptr;
	engine->CloseEngine();
	return cost;
}

// libobs's JSON of the data written the way any program that keeps its file whole on a
// crash or a full disk writes it: a temporary file, flushed to the disk, renamed.
void SaveDurably(obs_data_t *data, const std::string &path)
{
	const char *json = obs_data_get_json(data);
	const std::string temporary = path + ".tmp";
	int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (fd < 0)
		return;
	size_t size = strlen(json);
	bool ok = write(fd, json, size) == ssize_t(size) && fsync(fd) == 0;
	ok = close(fd) == 0 && ok;
	if (ok)
		rename(temporary.c_str(), path.c_str());
}

double Seconds(const std::function<void()> &work)
{
	auto start = std::chrono::steady_clock::now();
	work();
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct CollectionTimes {
	std::vector<double> engine;
	std::vector<double> bare;
	std::vector<double> engineLoad;
	std::vector<double> bareLoad;
	// Engine / bare of each round: a neighbour's burst moves one round, not the figure.
	std::vector<double> ratios;
};

CollectionTimes CollectionSaveAndLoad(LiveCoreEngine *engine, const std::string &folder)
{
	engine->InitEngine(nullptr, BenchParams());
	OBSSourceAutoRelease current = obs_get_output_source(ChannelScene);
	obs_scene_t *scene = obs_scene_from_source(current);
	for (int i = 0; i < collectionSources; ++i) {
		OBSDataAutoRelease settings = SolidSettings(i);
		std::string name = "Solid " + std::to_string(i);
		OBSSourceAutoRelease solid =
		    engine->AddSource(scene, "korvo_test_solid", name.c_str(), settings, true);
	}
	OBSDataArrayAutoRelease order = obs_data_array_create();
	const std::string engineFile = SceneCollection::PathFor(BenchParams());
	const std::string bareFile = folder + "/bare.json";

	// Each round runs both sides, the engine first in even rounds and last in odd ones.
	CollectionTimes saves;
	for (int round = 0; round < collectionRounds; ++round) {
		for (int side = 0; side < 2; ++side) {
			if ((side == 0) == (round % 2 == 0)) {
				saves.engine.push_back(
				    Seconds([&] { engine->SaveAllSources(scene, order, {}); }));
				continue;
			}
			saves.bare.push_back(Seconds([&] {
				OBSDataArrayAutoRelease sources = obs_save_sources();
				OBSDataAutoRelease root = obs_data_create();
				obs_data_set_array(root, "sources", sources);
				SaveDurably(root, bareFile);
			}));
		}
	}
	current = nullptr;
	engine->CloseEngine();

	CollectionTimes times;
	for (int round = 0; round < collectionRounds; ++round) {
		double engineLoad = 0, bareLoad = 0;
		for (int side = 0; side < 2; ++side) {
			if ((side == 0) == (round % 2 == 0)) {
				SceneCollection::Content content;
				engineLoad =
				    Seconds([&] { content = SceneCollection(engineFile).Load(); });
				continue;
			}
			std::vector<OBSScene> scenes;
			bareLoad = Seconds([&] {
				OBSDataAutoRelease root =
				    obs_data_create_from_json_file(bareFile.c_str());
				OBSDataArrayAutoRelease sources = obs_data_get_array(root, "sources");
				obs_load_sources(
				    sources,
				    [](void *param, obs_source_t *source) {
					    if (obs_scene_t *s = obs_scene_from_source(source))
						    static_cast<std::vector<OBSScene> *>(param)
							->emplace_back(s);
				    },
				    &scenes);
			});
		}
		times.engine.push_back(saves.engine[round] + engineLoad);
		times.bare.push_back(saves.bare[round] + bareLoad);
		times.engineLoad.push_back(engineLoad);
		times.bareLoad.push_back(bareLoad);
		times.ratios.push_back(times.engine.back() / times.bare.back());
	}
	return times;
}

} // namespace

int main()
{
	base_set_log_handler(BenchLogHandler, nullptr);
	ScopedXdgRoots roots;
	ObsTestRuntime::Options options;
	options.resetMedia = false;
	options.loadModules = false;
	ObsTestRuntime runtime(options);
	if (!runtime.Started()) {
		std::fprintf(stderr, "bench_engine: %s\n", runtime.Error().c_str());
		return 1;
	}
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	// The first start writes the profile; its frame rate becomes the bare side's, and the
	// second start resets the video at that rate, which stays after the engine closes.
	if (!engine->InitEngine(nullptr, BenchParams())) {
		std::fprintf(stderr, "bench_engine: the engine did not start\n");
		return 1;
	}
	config_set_uint(engine->Config(), "SimpleOutput", "FPSInt", framesPerSecond);
	engine->SaveProfile();
	engine->CloseEngine();
	engine->InitEngine(nullptr, BenchParams());
	engine->CloseEngine();

	std::vector<double> bare, withEngine, ratios;
	for (int round = 0; round < rounds; ++round) {
		// Odd rounds start with the engine, so neither side always runs first.
		for (int side = 0; side < 2; ++side) {
			const bool engineSide = (side == 0) == (round % 2 == 1);
			const double cost = engineSide ? EngineFrameCost(engine) : BareFrameCost();
			if (CanvasFps() != framesPerSecond) {
				std::fprintf(stderr,
					     "bench_engine: the %s side ran at %u fps, not %u\n",
					     engineSide ? "engine" : "bare", CanvasFps(),
					     framesPerSecond);
				return 1;
			}
			(engineSide ? withEngine : bare).push_back(cost);
		}
		ratios.push_back(withEngine.back() / bare.back());
	}
	std::printf("graphics thread per frame, 20 sources, %u fps, median of %d rounds: "
		    "engine %.0f ns, libobs alone %.0f ns\n",
		    framesPerSecond, rounds, Median(withEngine), Median(bare));
	std::printf("ratio graphics thread work per frame with 20 sources (engine / libobs alone, "
		    "median of the rounds' ratios): %.3f (goal <= 1.05)\n",
		    Median(ratios));

	CollectionTimes times = CollectionSaveAndLoad(engine, roots.configRoot().toStdString());
	std::printf("collection of %d sources, save and load: engine %.2f ms, bare %.2f ms "
		    "(loads %.2f ms and %.2f ms)\n",
		    collectionSources, Median(times.engine) * 1000, Median(times.bare) * 1000,
		    Median(times.engineLoad) * 1000, Median(times.bareLoad) * 1000);
	std::printf("ratio collection save and load of %d sources (engine / bare obs_data saved "
		    "durably, median of %d rounds): %.3f (goal <= 1.2)\n",
		    collectionSources, collectionRounds, Median(times.ratios));
	return 0;
}
