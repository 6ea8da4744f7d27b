// Measures the camera page's draw callback against a bare obs_source_video_render of the
// same camera, in the same run: both draw the Test Camera's latest frame into an off-screen
// target of the page's display size (298 x 168), in batches that end with a read-back so
// the renderer has finished each batch. The software renderer rasterises on the calling
// thread (LP_NUM_THREADS=0) and the batches count that thread's CPU time, so other work on
// the machine does not blur them. Each round runs bare, page, page, bare, so a
// change of load on the machine weighs on both alike; the ratio is the median of the
// rounds' ratios.
// Run under an X display: bin/bench_camera_page (prints one ratio line).
#include "CameraDevicesWidget.h"
#include "EngineTestSupport.h"
#include "BenchApplication.h"
#include "ObsTestRuntime.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <graphics/graphics.h>
#include <graphics/vec4.h>

#include "enginekit/LiveCoreEngine.h"

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace
{

const uint32_t displayWidth = 298;
const uint32_t displayHeight = 168;
const int drawsPerBatch = 150;
const int rounds = 21;

// CPU seconds of this thread for one batch of draws into the target, read back at the end.
double Batch(gs_texrender_t *target, gs_stagesurf_t *stage,
	     const std::function<void(uint32_t, uint32_t)> &draw)
{
	obs_enter_graphics();
	const double start = ThreadSeconds();
	for (int i = 0; i < drawsPerBatch; ++i) {
		gs_texrender_reset(target);
		if (!gs_texrender_begin(target, displayWidth, displayHeight))
			break;
		vec4 black;
		vec4_zero(&black);
		gs_clear(GS_CLEAR_COLOR, &black, 0.0f, 0);
		gs_ortho(0.0f, float(displayWidth), 0.0f, float(displayHeight), -100.0f, 100.0f);
		gs_set_viewport(0, 0, int(displayWidth), int(displayHeight));
		draw(displayWidth, displayHeight);
		gs_texrender_end(target);
	}
	ReadBackFrame(stage, target);
	const double seconds = ThreadSeconds() - start;
	obs_leave_graphics();
	return seconds;
}

} // namespace

int main(int argc, char **argv)
{
	// Before the renderer loads.
	setenv("LP_NUM_THREADS", "0", 1);
	BenchApplication app(argc, argv, "bench_camera_page");
	if (!app.Started())
		return 1;
	auto runtime = StartBenchRuntime("bench_camera_page");
	if (!runtime || !StartBenchEngine("bench_camera_page", "RevaVeruvoviz.ini", "bench-camera"))
		return 1;
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	{
		OBSSourceAutoRelease current = obs_get_output_source(ChannelScene);
		OBSDataAutoRelease settings = obs_data_create();
		obs_data_set_string(settings, "video_device_id", "test_camera");
		OBSSourceAutoRelease camera = engine->AddSource(
		    obs_scene_from_source(current), "dshow_input", "Test Camera", settings, true);
		OBSSceneItemAutoRelease item =
		    obs_scene_sceneitem_from_source(obs_scene_from_source(current), camera);
		auto page = std::make_unique<CameraDevicesWidget>(nullptr, item.Get());
		QElapsedTimer clock;
		clock.start();
		while (obs_source_get_width(camera) == 0 && clock.elapsed() < 10000)
			QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
		if (obs_source_get_width(camera) == 0) {
			std::fprintf(stderr, "bench_camera_page: the Test Camera sent no frame\n");
			return 1;
		}

		auto drawPage = [&](uint32_t cx, uint32_t cy) {
			CameraDevicesWidget::DrawCallback(page.get(), cx, cy);
		};
		obs_source_t *source = camera;
		auto drawBare = [source](uint32_t, uint32_t) {
			gs_ortho(0.0f, float(obs_source_get_width(source)), 0.0f,
				 float(obs_source_get_height(source)), -100.0f, 100.0f);
			obs_source_video_render(source);
		};
		obs_enter_graphics();
		gs_texrender_t *target = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
		gs_stagesurf_t *stage =
		    gs_stagesurface_create(displayWidth, displayHeight, GS_RGBA);
		obs_leave_graphics();

		// One of each first, so both start warm.
		Batch(target, stage, drawBare);
		Batch(target, stage, drawPage);
		std::vector<double> bare, paged, ratios;
		for (int round = 0; round < rounds; ++round) {
			const double bare1 = Batch(target, stage, drawBare);
			const double page1 = Batch(target, stage, drawPage);
			const double page2 = Batch(target, stage, drawPage);
			const double bare2 = Batch(target, stage, drawBare);
			bare.push_back((bare1 + bare2) / 2);
			paged.push_back((page1 + page2) / 2);
			ratios.push_back((page1 + page2) / (bare1 + bare2));
		}
		obs_enter_graphics();
		gs_stagesurface_destroy(stage);
		gs_texrender_destroy(target);
		obs_leave_graphics();

		std::printf(
		    "%d draws of the Test Camera at %ux%u: camera page %.2f ms, bare render "
		    "%.2f ms\n",
		    drawsPerBatch, displayWidth, displayHeight, Median(paged) * 1000,
		    Median(bare) * 1000);
		std::printf(
		    "ratio camera page draw callback (page / bare render): %.3f (goal <= 1.1)\n",
		    Median(ratios));
	}
	engine->CloseEngine();
	runtime.reset();
	return 0;
}
