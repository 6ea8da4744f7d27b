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

#include "enginekit/LiveCoreEngine.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{

const uint32_t displayWidth = 298;
const uint32_t displayHeight = 168;
const int drawsPerBatch = 150;
const int rounds = 21;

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
		DrawBatches batches(displayWidth, displayHeight, drawsPerBatch, true);
		const AlternatedRounds measured =
		    MeasureAlternated([&] { return batches.Run(drawPage); },
				      [&] { return batches.Run(drawBare); }, rounds);

		std::printf(
		    "%d draws of the Test Camera at %ux%u: camera page %.2f ms, bare render "
		    "%.2f ms\n",
		    drawsPerBatch, displayWidth, displayHeight, measured.subject * 1000,
		    measured.baseline * 1000);
		std::printf(
		    "ratio camera page draw callback (page / bare render): %.3f (goal <= 1.1)\n",
		    measured.ratio);
	}
	engine->CloseEngine();
	runtime.reset();
	return 0;
}
