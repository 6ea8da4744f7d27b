// Run: bin/bench_preview from the build folder under xvfb-run (libobs needs the X display;
// the scene is made of our test module's solid colour sources). Prints one ratio line
// per goal:
// - the main window's preview draw (backdrop, canvas and editing overlay of a scene of 20
//   items, 5 of them selected) against a bare obs_render_main_texture, each into a target
//   of the preview's size, 600 frames each, alternating in one run; each frame is read back
//   so the GPU's work counts too;
// - the renderer's own frame without the editing overlay (placement, the camera's mute
//   flag, the canvas) against the same drawing with no mute check at all, 1200 frames each,
//   taking turns which goes first;
// - the longest stall of the GUI thread while the preview's window is resized for 5 s,
//   against one frame of the canvas at the highest frame rate the engine allows (30 fps).
#include "MainWindowMetaTypes.h"
#include "ObsTestRuntime.h"
#include "PreviewRenderer.h"
#include "BasicPreview.h"
#include "BenchApplication.h"
#include "EventLoopWait.h"
#include "WidgetHelpers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QX11Info>

#include <obs.hpp>
#include <graphics/vec4.h>
#include <util/platform.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace
{

const int frames = 600;
const int items = 20;
const int selected = 5;
const int resizeSeconds = 5;

OBSSceneAutoRelease BuildScene()
{
	OBSSceneAutoRelease scene = obs_scene_create("Bench");
	for (int i = 0; i < items; ++i) {
		OBSDataAutoRelease settings = obs_data_create();
		obs_data_set_int(settings, "color", 0x102030 * (i + 1));
		obs_data_set_int(settings, "width", 256);
		obs_data_set_int(settings, "height", 144);
		const std::string name = "Solid " + std::to_string(i);
		// The solid colour source of our test module.
		OBSSourceAutoRelease source =
		    obs_source_create("korvo_test_solid", name.c_str(), settings, nullptr);
		obs_sceneitem_t *item = obs_scene_add(scene, source);
		vec2 position;
		vec2_set(&position, float((i % 5) * 250), float((i / 5) * 170));
		obs_sceneitem_set_pos(item, &position);
		obs_sceneitem_select(item, i < selected);
	}
	obs_set_output_source(0, obs_scene_get_source(scene));
	return scene;
}

// Inside the graphics context: one frame into the target, read back to the CPU.
uint64_t TimeFrame(gs_texrender_t *target, gs_stagesurf_t *stage, uint32_t cx, uint32_t cy,
		   const std::function<void()> &draw)
{
	const uint64_t start = os_gettime_ns();
	gs_texrender_reset(target);
	if (gs_texrender_begin(target, cx, cy)) {
		vec4 clear;
		vec4_zero(&clear);
		gs_clear(GS_CLEAR_COLOR, &clear, 0.0f, 0);
		draw();
		gs_texrender_end(target);
	}
	ReadBackFrame(stage, target);
	return os_gettime_ns() - start;
}

double DrawRatio(PreviewRenderer &renderer, BasicPreview *preview, const QSize &pixels)
{
	obs_video_info ovi = {};
	obs_get_video_info(&ovi);
	const CanvasPlacement placement = renderer.Placement();
	const int drawnCX = int(float(ovi.base_width) * placement.scale);
	const int drawnCY = int(float(ovi.base_height) * placement.scale);
	const uint32_t cx = uint32_t(pixels.width());
	const uint32_t cy = uint32_t(pixels.height());

	obs_enter_graphics();
	gs_texrender_t *target = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
	gs_stagesurf_t *stage = gs_stagesurface_create(cx, cy, GS_RGBA);
	obs_leave_graphics();

	uint64_t window = 0;
	uint64_t bare = 0;
	for (int i = 0; i < frames; ++i) {
		obs_enter_graphics();
		window += TimeFrame(target, stage, cx, cy, [&] { renderer.Draw(preview, cx, cy); });
		bare += TimeFrame(target, stage, cx, cy, [&] {
			gs_ortho(0.0f, float(ovi.base_width), 0.0f, float(ovi.base_height), -100.0f,
				 100.0f);
			gs_set_viewport(placement.offsetX, placement.offsetY, drawnCX, drawnCY);
			obs_render_main_texture();
			gs_reset_viewport();
		});
		obs_leave_graphics();
		// Lets the graphics thread render the canvas in between.
		os_sleep_ms(2);
	}

	obs_enter_graphics();
	gs_stagesurface_destroy(stage);
	gs_texrender_destroy(target);
	obs_leave_graphics();
	return double(window) / double(bare);
}

// The renderer's frame without a preview (no editing overlay), with its mute flag, against
// the same calls without the flag: what reading the mute costs the render thread.
double MuteFlagRatio(PreviewRenderer &renderer, const QSize &pixels)
{
	obs_video_info ovi = {};
	obs_get_video_info(&ovi);
	const CanvasPlacement placement = renderer.Placement();
	const int drawnCX = int(float(ovi.base_width) * placement.scale);
	const int drawnCY = int(float(ovi.base_height) * placement.scale);
	const uint32_t cx = uint32_t(pixels.width());
	const uint32_t cy = uint32_t(pixels.height());
	const float left = -float(placement.offsetX);
	const float top = -float(placement.offsetY);
	const float right = float(cx) + left;
	const float bottom = float(cy) + top;
	auto withoutFlag = [&] {
		gs_viewport_push();
		gs_projection_push();
		gs_ortho(left, right, top, bottom, -100.0f, 100.0f);
		gs_ortho(0.0f, float(ovi.base_width), 0.0f, float(ovi.base_height), -100.0f, 100.0f);
		gs_set_viewport(placement.offsetX, placement.offsetY, drawnCX, drawnCY);
		obs_render_main_texture();
		gs_load_vertexbuffer(nullptr);
		gs_ortho(left, right, top, bottom, -100.0f, 100.0f);
		gs_reset_viewport();
		gs_projection_pop();
		gs_viewport_pop();
	};
	auto withFlag = [&] { renderer.Draw(nullptr, cx, cy); };

	obs_enter_graphics();
	gs_texrender_t *target = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
	gs_stagesurf_t *stage = gs_stagesurface_create(cx, cy, GS_RGBA);
	obs_leave_graphics();

	uint64_t flagged = 0;
	uint64_t bare = 0;
	for (int i = 0; i < 2 * frames; ++i) {
		obs_enter_graphics();
		if (i % 2 == 0) {
			flagged += TimeFrame(target, stage, cx, cy, withFlag);
			bare += TimeFrame(target, stage, cx, cy, withoutFlag);
		} else {
			bare += TimeFrame(target, stage, cx, cy, withoutFlag);
			flagged += TimeFrame(target, stage, cx, cy, withFlag);
		}
		obs_leave_graphics();
		os_sleep_ms(2);
	}

	obs_enter_graphics();
	gs_stagesurface_destroy(stage);
	gs_texrender_destroy(target);
	obs_leave_graphics();
	return double(flagged) / double(bare);
}

// The longest gap between two turns of the GUI thread's event loop while the window
// changes size every 16 ms, in milliseconds.
double LongestStallWhileResizing(QWidget &window)
{
	QElapsedTimer clock;
	clock.start();
	int step = 0;
	return LongestStallWhile(
	    [&] {
		    ++step;
		    window.resize(960 + (step % 40) * 8, 600 + (step % 25) * 8);
		    return clock.elapsed() <= resizeSeconds * 1000;
	    },
	    16);
}

} // namespace

int main(int argc, char **argv)
{
	QApplication app(argc, argv);
	if (!QX11Info::isPlatformX11()) {
		std::fprintf(stderr, "bench_preview needs an X display (run it under xvfb-run)\n");
		return 1;
	}
	ObsTestRuntime::Options options;
	// As the program starts libobs: on Qt's X display, over a connection of its own.
	Display *libobsDisplay = XOpenDisplay(DisplayString(QX11Info::display()));
	options.display = libobsDisplay;
	options.width = 1280;
	options.height = 720;
	// The highest frame rate the engine profile allows.
	options.fps = 30;
	RegisterMainWindowMetaTypes();
	auto runtime = std::make_unique<ObsTestRuntime>(options);
	if (!runtime->Started()) {
		std::fprintf(stderr, "libobs: %s\n", runtime->Error().c_str());
		return 1;
	}
	{
		OBSSceneAutoRelease scene = BuildScene();
		PreviewRenderer renderer;
		QWidget window;
		auto *layout = new QVBoxLayout(&window);
		layout->setContentsMargins(0, 0, 0, 0);
		auto *preview = new BasicPreview(SharedUserPtr(), &window);
		layout->addWidget(preview);
		window.resize(960, 600);

		// Hooked up as the main window hooks up its preview.
		renderer.CreateBackdrop();
		auto place = [&] {
			renderer.Resize(GetWidgetPixelSize(preview), 1280, 720,
					PreviewRenderer::ZoomOf(*preview));
			const CanvasPlacement placement = renderer.Placement();
			preview->SetCanvasGeometry(placement.offsetX, placement.offsetY,
						   placement.scale);
		};
		auto draw = [](void *data, uint32_t cx, uint32_t cy) {
			auto *pair =
			    static_cast<std::pair<PreviewRenderer *, BasicPreview *> *>(data);
			pair->first->Draw(pair->second, cx, cy);
		};
		std::pair<PreviewRenderer *, BasicPreview *> hook(&renderer, preview);
		QObject::connect(preview, &BasicPreview::DisplayResized, place);
		QObject::connect(preview, &BasicPreview::DisplayCreated, [&](LocalVideoView *view) {
			if (view->GetDisplay()) {
				renderer.SetDisplayBackground(view->GetDisplay(), 0x000000);
				obs_display_add_draw_callback(view->GetDisplay(), draw, &hook);
			}
			place();
		});
		// The scene the overlay draws, as the engine's current scene reaches the preview.
		QMetaObject::invokeMethod(preview, "OnSetCurrentScene",
					  Q_ARG(OBSSource, OBSSource(obs_scene_get_source(scene))));
		window.show();
		QElapsedTimer settle;
		settle.start();
		while (settle.elapsed() < 500)
			QCoreApplication::processEvents();
		place();

		const double ratio = DrawRatio(renderer, preview, GetWidgetPixelSize(preview));
		std::printf("ratio preview draw with 20 items (5 selected) to bare canvas draw: "
			    "%.3f (goal <= 1.10)\n",
			    ratio);

		const double muteFlag = MuteFlagRatio(renderer, GetWidgetPixelSize(preview));
		std::printf("ratio render thread's per-frame work with the mute flag to the same "
			    "frame without it (no overlay): %.3f (goal <= 1.02)\n",
			    muteFlag);

		const double stall = LongestStallWhileResizing(window);
		const double frameMs = 1000.0 / options.fps;
		std::printf("longest GUI-thread stall while resizing for %d s: %.1f ms\n",
			    resizeSeconds, stall);
		std::printf("ratio longest GUI-thread stall while resizing to one frame: %.2f "
			    "(goal <= 1)\n",
			    stall / frameMs);

		if (preview->GetDisplay())
			obs_display_remove_draw_callback(preview->GetDisplay(), draw, &hook);
		renderer.DestroyBackdrop();
		obs_set_output_source(0, nullptr);
	}
	runtime.reset();
	XCloseDisplay(libobsDisplay);
	return 0;
}
