// Measures what the engine adds to libobs, each against libobs alone in the same run:
// (1) the drawing work per frame with 20 sources in the current scene: the CPU of libobs's
//     graphics thread and of software GL's (llvmpipe's) threads, which do most of the
//     drawing without a GPU, over 90 frames; both sides at the same frame rate (checked
//     each round), in rounds that alternate which side goes first; the result is the
//     median of the rounds' ratios;
// (2) saving and loading a scene collection of 200 sources, both sides in each of 61 rounds
//     (which goes first alternates); the saves and the loads run in rounds of their own, so
//     each gets the median of its rounds' ratios, and the two are weighed by the bare
//     side's median times for them (a ratio per round once joined a save and a load of
//     different moments). Both sides save as a careful program must, to a temporary file
//     that is flushed to the disk and renamed over the old one.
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
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{

const int frameSamples = 90;
const int rounds = 12;
const int collectionRounds = 61;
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

// Nanoseconds a thread of this process has run so far (the first field of its schedstat).
long long ThreadRunNs(const std::string &task)
{
	std::FILE *file = std::fopen(("/proc/self/task/" + task + "/schedstat").c_str(), "r");
	long long ns = 0;
	if (file) {
		if (std::fscanf(file, "%lld", &ns) != 1)
			ns = 0;
		std::fclose(file);
	}
	return ns;
}

std::string ThreadName(const std::string &task)
{
	std::FILE *file = std::fopen(("/proc/self/task/" + task + "/comm").c_str(), "r");
	char name[64] = {};
	if (file) {
		if (!std::fgets(name, sizeof(name), file))
			name[0] = 0;
		std::fclose(file);
	}
	return name;
}

// The drawing work per frame: the CPU of libobs's graphics thread (found as the thread its
// tick callback runs on) and of software GL's rasteriser threads between two ticks 90
// frames apart.
struct FrameCost {
	std::atomic<pid_t> graphicsThread{0};
	std::atomic<int> ticks{0};

	static void Tick(void *param, float)
	{
		auto *cost = static_cast<FrameCost *>(param);
		cost->graphicsThread.store(pid_t(syscall(SYS_gettid)));
		cost->ticks.fetch_add(1);
	}

	long long DrawingRunNs() const
	{
		const std::string graphics = std::to_string(graphicsThread.load());
		long long total = 0;
		DIR *tasks = opendir("/proc/self/task");
		if (!tasks)
			return 0;
		while (dirent *entry = readdir(tasks)) {
			const std::string task = entry->d_name;
			if (task[0] == '.')
				continue;
			if (task == graphics || ThreadName(task).compare(0, 8, "llvmpipe") == 0)
				total += ThreadRunNs(task);
		}
		closedir(tasks);
		return total;
	}

	// False when libobs has not ticked that often within a minute.
	bool WaitForTicks(int count) const
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
		while (ticks.load() < count) {
			if (std::chrono::steady_clock::now() > deadline)
				return false;
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return true;
	}

	static double Measure()
	{
		FrameCost cost;
		obs_add_tick_callback(Tick, &cost);
		// Let a changed scene settle first: ten frames.
		bool ticked = cost.WaitForTicks(10);
		const int first = cost.ticks.load();
		const long long before = cost.DrawingRunNs();
		ticked = ticked && cost.WaitForTicks(first + frameSamples);
		const long long after = cost.DrawingRunNs();
		const int frames = cost.ticks.load() - first;
		obs_remove_tick_callback(Tick, &cost);
		return ticked ? double(after - before) / frames : -1;
	}
};

size_t LiveSources()
{
	size_t count = 0;
	obs_enum_all_sources(
	    [](void *param, obs_source_t *) {
		    ++*static_cast<size_t *>(param);
		    return true;
	    },
	    &count);
	return count;
}

// Waits until libobs has destroyed what a round released, so no more sources are alive than
// before it. libobs destroys a released scene's items on a thread of its own, and each
// item's destruction (and each new item) goes through libobs's hotkey lists, which hold
// every live item: rounds that run ahead of that thread leave it a backlog of thousands of
// items that takes minutes to go (this program once ran 19 minutes instead of 2, or spent
// its end in libobs's shutdown waiting for that thread).
void WaitForReleased(size_t before, int seconds = 60)
{
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	while (LiveSources() > before && std::chrono::steady_clock::now() < deadline) {
		obs_wait_for_destroy_queue();
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
}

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
	std::vector<double> engineSave;
	std::vector<double> bareSave;
	std::vector<double> engineLoad;
	std::vector<double> bareLoad;

	// Engine / bare of the saves and of the loads, each the median of its rounds' ratios
	// (the two sides of a round run one after the other, on the same machine).
	static double MedianRatio(const std::vector<double> &engine, const std::vector<double> &bare)
	{
		std::vector<double> ratios;
		for (size_t i = 0; i < engine.size() && i < bare.size(); ++i)
			ratios.push_back(engine[i] / bare[i]);
		return Median(ratios);
	}
	double SaveRatio() const { return MedianRatio(engineSave, bareSave); }
	double LoadRatio() const { return MedianRatio(engineLoad, bareLoad); }
	// Save and load together: each ratio weighed by the bare side's time for it.
	double Ratio() const
	{
		const double save = Median(bareSave), load = Median(bareLoad);
		return (SaveRatio() * save + LoadRatio() * load) / (save + load);
	}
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
	CollectionTimes times;
	for (int round = 0; round < collectionRounds; ++round) {
		for (int side = 0; side < 2; ++side) {
			if ((side == 0) == (round % 2 == 0)) {
				times.engineSave.push_back(
				    Seconds([&] { engine->SaveAllSources(scene, order, {}); }));
				continue;
			}
			times.bareSave.push_back(Seconds([&] {
				OBSDataArrayAutoRelease sources = obs_save_sources();
				OBSDataAutoRelease root = obs_data_create();
				obs_data_set_array(root, "sources", sources);
				SaveDurably(root, bareFile);
			}));
		}
	}
	current = nullptr;
	engine->CloseEngine();

	// What the engine let go when it closed; nothing of it is held.
	WaitForReleased(0, 5);
	const size_t alive = LiveSources();
	for (int round = 0; round < collectionRounds; ++round) {
		double engineLoad = 0, bareLoad = 0;
		for (int side = 0; side < 2; ++side) {
			// Each side starts once what the other loaded is gone: libobs destroys it
			// on a thread of its own, which would slow the side after it.
			if (side == 1)
				WaitForReleased(alive);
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
		WaitForReleased(alive);
		times.engineLoad.push_back(engineLoad);
		times.bareLoad.push_back(bareLoad);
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
			const size_t alive = LiveSources();
			const double cost = engineSide ? EngineFrameCost(engine) : BareFrameCost();
			WaitForReleased(alive);
			if (cost <= 0) {
				std::fprintf(stderr, "bench_engine: libobs stopped ticking on the %s side\n",
					     engineSide ? "engine" : "bare");
				return 1;
			}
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
	std::printf("drawing CPU per frame (graphics and llvmpipe threads), 20 sources, %u fps, "
		    "median of %d rounds: engine %.0f ns, libobs alone %.0f ns\n",
		    framesPerSecond, rounds, Median(withEngine), Median(bare));
	std::printf("ratio drawing CPU per frame with 20 sources (engine / libobs alone, "
		    "median of the rounds' ratios): %.3f (goal <= 1.05)\n",
		    Median(ratios));

	CollectionTimes times = CollectionSaveAndLoad(engine, roots.configRoot().toStdString());
	std::printf("collection of %d sources, medians of %d rounds: saves %.2f ms and %.2f ms, "
		    "loads %.2f ms and %.2f ms (engine and bare)\n",
		    collectionSources, collectionRounds, Median(times.engineSave) * 1000,
		    Median(times.bareSave) * 1000, Median(times.engineLoad) * 1000,
		    Median(times.bareLoad) * 1000);
	std::printf("saves %.3f, loads %.3f (engine / bare, medians of the rounds' ratios)\n",
		    times.SaveRatio(), times.LoadRatio());
	std::printf("ratio collection save and load of %d sources (engine / bare obs_data saved "
		    "durably, the saves' and the loads' ratios over %d rounds weighed by the bare "
		    "times): %.3f (goal <= 1.2)\n",
		    collectionSources, collectionRounds, times.Ratio());
	return 0;
}
