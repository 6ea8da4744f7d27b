// Run: bin/bench_preview_edit under an X display (xvfb-run). Prints one ratio line per goal:
// the graphics thread's frame of the preview with the editing overlay of 50 selected items
// against the same frame without it, and the preview's hit test on a mouse move over 200
// items against a bare walk of the scene's items.
#include "BasicPreview.h"
#include "OBSApp.h"
#include "BenchApplication.h"
#include "BenchRatio.h"
#include "ObsTestRuntime.h"
#include "PreviewWindowStandIn.h"
#include "PreviewSelection.h"

#include <QApplication>
#include <QMouseEvent>
#include <QX11Info>

#include <graphics/vec4.h>
#include <obs.hpp>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace
{

// count solids of 160 x 90 spread over the 1920 x 1080 canvas, each selected or not.
void FillScene(obs_scene_t *scene, int count, bool selected)
{
	for (int i = 0; i < count; ++i) {
		OBSDataAutoRelease settings = obs_data_create();
		obs_data_set_int(settings, "color", 0x204080 + i * 0x010203);
		obs_data_set_int(settings, "width", 160);
		obs_data_set_int(settings, "height", 90);
		const std::string name = "Solid " + std::to_string(count) + "-" + std::to_string(i);
		OBSSourceAutoRelease source =
		    obs_source_create("korvo_test_solid", name.c_str(), settings, nullptr);
		obs_sceneitem_t *item = obs_scene_add(scene, source);
		vec2 pos;
		vec2_set(&pos, float((i * 173) % 1760), float((i * 97) % 990));
		obs_sceneitem_set_pos(item, &pos);
		obs_sceneitem_select(item, selected);
	}
}

// The graphics thread's work for one frame of the preview: the scene composed into the
// canvas, the canvas drawn into a 960 x 540 display at half its size, then (or not) the
// overlay; read back so the GPU's work is counted.
class PreviewFrame
{
public:
	PreviewFrame(obs_source_t *scene, BasicPreview *preview) : scene(scene), preview(preview)
	{
		obs_enter_graphics();
		canvas = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
		display = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
		stage = gs_stagesurface_create(960, 540, GS_RGBA);
		obs_leave_graphics();
	}
	~PreviewFrame()
	{
		obs_enter_graphics();
		gs_stagesurface_destroy(stage);
		gs_texrender_destroy(display);
		gs_texrender_destroy(canvas);
		obs_leave_graphics();
	}

	void Render(bool overlay)
	{
		obs_enter_graphics();
		vec4 black;
		vec4_zero(&black);
		gs_texrender_reset(canvas);
		if (gs_texrender_begin(canvas, 1920, 1080)) {
			gs_clear(GS_CLEAR_COLOR, &black, 0.0f, 0);
			gs_ortho(0.0f, 1920.0f, 0.0f, 1080.0f, -100.0f, 100.0f);
			obs_source_video_render(scene);
			gs_texrender_end(canvas);
		}
		gs_texrender_reset(display);
		if (gs_texrender_begin(display, 960, 540)) {
			gs_clear(GS_CLEAR_COLOR, &black, 0.0f, 0);
			gs_ortho(0.0f, 960.0f, 0.0f, 540.0f, -100.0f, 100.0f);
			gs_effect_t *effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
			gs_effect_set_texture(gs_effect_get_param_by_name(effect, "image"),
					      gs_texrender_get_texture(canvas));
			while (gs_effect_loop(effect, "Draw"))
				gs_draw_sprite(gs_texrender_get_texture(canvas), 0, 960, 540);
			if (overlay)
				preview->DrawEditOverlay();
			gs_texrender_end(display);
		}
		ReadBackFrame(stage, display);
		obs_leave_graphics();
	}

private:
	obs_source_t *scene;
	BasicPreview *preview;
	gs_texrender_t *canvas = nullptr;
	gs_texrender_t *display = nullptr;
	gs_stagesurf_t *stage = nullptr;
};

void OverlayGoal(PreviewWindowStandIn &window)
{
	OBSSceneAutoRelease scene = obs_scene_create("Overlay bench");
	FillScene(scene, 50, true);
	obs_set_output_source(0, obs_scene_get_source(scene));
	// The preview learns the current scene as the pointer moves over it.
	QMouseEvent move(QEvent::MouseMove, QPointF(959, 539), Qt::NoButton, Qt::NoButton,
			 Qt::NoModifier);
	QApplication::sendEvent(window.Preview(), &move);

	PreviewFrame frame(obs_scene_get_source(scene), window.Preview());
	const double ratio = Ratio(
	    "preview frame", [&] { frame.Render(true); }, [&] { frame.Render(false); }, 20);
	std::printf("ratio preview frame with the overlay of 50 selected items against the "
		    "same frame without it: %.2f (goal <= 1.3)\n",
		    ratio);
	obs_set_output_source(0, nullptr);
}

bool CountItem(obs_scene_t *, obs_sceneitem_t *, void *param)
{
	++*static_cast<int *>(param);
	return true;
}

void HitTestGoal(PreviewWindowStandIn &window)
{
	OBSSceneAutoRelease scene = obs_scene_create("Hit test bench");
	FillScene(scene, 200, false);
	obs_set_output_source(0, obs_scene_get_source(scene));

	// Points over the canvas, on items and between them, as the pointer passes.
	int step = 0;
	auto nextPoint = [&] {
		++step;
		return QPointF((step * 37) % 960 + 0.5, (step * 23) % 540 + 0.5);
	};
	int visited = 0;
	auto walk = [&] { obs_scene_enum_items(scene, CountItem, &visited); };
	auto hitTest = [&] {
		const QPointF at = nextPoint();
		vec2 pos;
		vec2_set(&pos, float(at.x()) * 2.0f, float(at.y()) * 2.0f);
		ItemUnderPoint(scene, pos, true, 0);
	};
	// For the record: the whole move, with Qt's delivery of the event to the preview.
	auto move = [&] {
		QMouseEvent event(QEvent::MouseMove, nextPoint(), Qt::NoButton, Qt::NoButton,
				  Qt::NoModifier);
		QApplication::sendEvent(window.Preview(), &event);
	};
	Ratio("mouse move with its delivery", move, walk, 2000);
	const double ratio = Ratio("hit test", hitTest, walk, 2000);
	std::printf("ratio hit test of a mouse move over 200 items against a bare walk of the "
		    "scene's items: %.2f (goal <= 3)\n",
		    ratio);
	obs_set_output_source(0, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
	// Our libobs modules from this build tree, wherever the bench is started.
	setenv("KORVO_BINARY_DIR", KORVO_BINARY_DIR, 0);
	setenv("KORVO_SOURCE_DIR", KORVO_SOURCE_DIR, 0);
	BenchApplication bench(argc, argv, "bench_preview_edit");
	if (!bench.Started())
		return 1;
	OBSApp &app = bench.App();
	if (!QX11Info::isPlatformX11()) {
		std::fprintf(stderr, "bench_preview_edit needs an X display\n");
		return 1;
	}
	ObsTestRuntime::Options options;
	options.width = 1920;
	options.height = 1080;
	options.display = QX11Info::display();
	ObsTestRuntime runtime(options);
	if (!runtime.Started()) {
		std::fprintf(stderr, "libobs: %s\n", runtime.Error().c_str());
		return 1;
	}
	{
		PreviewWindowStandIn window;
		app.SetMainWindow(&window);
		OverlayGoal(window);
		HitTestGoal(window);
		app.SetMainWindow(nullptr);
	}
	return 0;
}
