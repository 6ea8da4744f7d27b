/*
 * Measures what the filter adds to a hidden camera by reading the process's CPU clock around
 * sleeps while libobs works on its own threads. The camera must first report its full width while
 * visible; only then is it hidden and the turns begin. One filter object serves every turn, so its
 * creation is not measured.
 */
#include "HiddenBeautyCost.h"

#include "ChildTiming.h"
#include "ObsTestRuntime.h"

#include <obs.hpp>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

namespace
{

// Turns of 4 s; rounds of the camera alone, with the filter, with the filter, alone.
constexpr int kSeconds = 4;
// A turn lasts its settling second plus kSeconds, so the rounds take about 7 * 4 * 5 = 140 s.
constexpr int kRounds = 7;

double ProcessCpuSeconds()
{
	timespec now = {};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Seconds of CPU the whole process (libobs's threads, the camera's, GL's) used while this
// thread slept for `seconds`, after a second for a change to settle.
double CpuOver(int seconds)
{
	std::this_thread::sleep_for(std::chrono::seconds(1));
	const double start = ProcessCpuSeconds();
	std::this_thread::sleep_for(std::chrono::seconds(seconds));
	return ProcessCpuSeconds() - start;
}

bool WaitForWidth(obs_source_t *source, uint32_t width)
{
	// Gives up after about 500 * 10 ms = 5 s; the read after the loop decides the result.
	for (int i = 0; i < 500 && obs_source_get_width(source) != width; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	return obs_source_get_width(source) == width;
}

} // namespace

int BenchHiddenBeauty()
{
	ObsTestRuntime::Options options;
	options.width = 1280;
	options.height = 720;
	options.fps = 30;
	ObsTestRuntime runtime(options);
	if (!runtime.Started()) {
		std::fprintf(stderr, "libobs did not start: %s\n", runtime.Error().c_str());
		return 1;
	}
	int result = 0;
	{
		OBSSceneAutoRelease scene = obs_scene_create("Hidden beauty");
		OBSDataAutoRelease settings = obs_data_create();
		obs_data_set_string(settings, "video_device_id", "test_camera");
		OBSSourceAutoRelease camera =
		    obs_source_create("dshow_input", "Camera", settings, nullptr);
		obs_sceneitem_t *item = obs_scene_add(scene, camera);
		obs_set_output_source(0, obs_scene_get_source(scene));
		if (!WaitForWidth(camera, 1280)) {
			std::fprintf(stderr, "the Test Camera did not start\n");
			result = 1;
		} else {
			obs_sceneitem_set_visible(item, false);
			OBSDataAutoRelease defaults = obs_get_source_defaults("glowskin_filter");
			OBSSourceAutoRelease filter =
			    obs_source_create("glowskin_filter", "Face Beauty", defaults, nullptr);
			// A turn of the hidden camera with the filter on it or without.
			auto turn = [&](bool beauty) {
				// Added before CpuOver, so the work of attaching falls into its settling second,
				// outside the reading.
				if (beauty)
					obs_source_filter_add(camera, filter);
				const double seconds = CpuOver(kSeconds);
				if (beauty)
					obs_source_filter_remove(camera, filter);
				return seconds;
			};
			std::vector<double> alone, hidden, ratios;
			for (int round = 0; round < kRounds; ++round) {
				// This order cancels a steady drift: if turns cost 0, 1, 2 and 3 extra, both sides
				// gain 3.
				const double alone1 = turn(false);
				const double hidden1 = turn(true);
				const double hidden2 = turn(true);
				const double alone2 = turn(false);
				alone.push_back(alone1 + alone2);
				hidden.push_back(hidden1 + hidden2);
				ratios.push_back((hidden1 + hidden2) / (alone1 + alone2));
			}

			obs_sceneitem_set_visible(item, true);
			obs_source_filter_add(camera, filter);
			const double shown = CpuOver(kSeconds);
			obs_source_filter_remove(camera, filter);

			// Each entry of alone and hidden sums two turns, hence the halving; shown is a single
			// turn.
			std::printf("CPU over %d s of a hidden 1280x720 Test Camera, median of %d "
				    "rounds: %.2f s alone, %.2f s with face beauty; %.2f s with beauty "
				    "while shown\n",
				    kSeconds, kRounds, Median(alone) / 2, Median(hidden) / 2, shown);
			std::printf("ratio CPU of a hidden camera with face beauty against the "
				    "hidden camera alone: %.3f (goal <= 1.1)\n",
				    Median(ratios));
		}
		// The output channel holds its own reference to the scene, so it is cleared on both paths
		// before the runtime ends.
		obs_set_output_source(0, nullptr);
	}
	return result;
}
