// Run: bin/bench_preview_edit under an X display (xvfb-run). Prints one ratio line per goal:
// the editing overlay of 50 selected items drawn by the preview against a bare draw of the
// same outlines and handles, worked out beforehand, with the same libobs calls; and the
// preview's hit test on a mouse move over 200 items against a bare walk of the scene's items.
//
// The overlay is timed alone: batches of draws into an off-screen target of the preview's
// display size, read back at the end so the renderer has finished them. The software
// renderer rasterises on the calling thread (LP_NUM_THREADS=0) and a batch counts that
// thread's CPU time, so other work on the machine does not blur it. Each round runs bare,
// overlay, overlay, bare; the ratio is the median of the rounds' ratios.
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

#include <graphics/matrix4.h>
#include <graphics/vec3.h>
#include <graphics/vec4.h>
#include <obs.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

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

const uint32_t displayWidth = 960;
const uint32_t displayHeight = 540;
const int drawsPerBatch = 100;
const int overlayRounds = 21;

// The overlay's outlines and handles of the scene's selected items as a developer would draw
// them at the least: their triangles in display pixels, worked out once, copied into a
// vertex buffer per colour and drawn with the solid effect each frame.
class BareOverlay
{
public:
	BareOverlay(obs_scene_t *scene, float canvasScale)
	{
		obs_scene_enum_items(scene, AddItem, this);
		for (std::vector<vec3> *shapes : {&lines, &handles})
			for (vec3 &point : *shapes)
				vec3_mulf(&point, &point, canvasScale);
		obs_enter_graphics();
		for (gs_vertbuffer_t *&buffer : buffers) {
			gs_vb_data *data = gs_vbdata_create();
			data->num = 6 * 1024;
			data->points = static_cast<vec3 *>(bzalloc(sizeof(vec3) * data->num));
			buffer = gs_vertexbuffer_create(data, GS_DYNAMIC);
		}
		obs_leave_graphics();
	}
	~BareOverlay()
	{
		obs_enter_graphics();
		for (gs_vertbuffer_t *buffer : buffers)
			gs_vertexbuffer_destroy(buffer);
		obs_leave_graphics();
	}
	size_t Quads() const { return (lines.size() + handles.size()) / 6; }

	// Inside the display's projection, as the preview's overlay is drawn.
	void Draw()
	{
		gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
		gs_technique_t *technique = gs_effect_get_technique(solid, "Solid");
		gs_eparam_t *colour = gs_effect_get_param_by_name(solid, "color");
		const gs_cull_mode cull = gs_get_cull_mode();
		gs_set_cull_mode(GS_NEITHER);
		gs_matrix_push();
		gs_matrix_identity();
		gs_technique_begin(technique);
		gs_technique_begin_pass(technique, 0);
		vec4 red;
		vec4_set(&red, 1.0f, 0.0f, 0.0f, 1.0f);
		const std::vector<vec3> *batches[2] = {&lines, &handles};
		for (int batch = 0; batch < 2; ++batch) {
			gs_effect_set_vec4(colour, &red);
			gs_vertbuffer_t *buffer = buffers[batch];
			std::memcpy(gs_vertexbuffer_get_data(buffer)->points, batches[batch]->data(),
				    batches[batch]->size() * sizeof(vec3));
			gs_vertexbuffer_flush(buffer);
			gs_load_vertexbuffer(buffer);
			gs_draw(GS_TRIS, 0, uint32_t(batches[batch]->size()));
		}
		gs_technique_end_pass(technique);
		gs_technique_end(technique);
		gs_load_vertexbuffer(nullptr);
		gs_matrix_pop();
		gs_set_cull_mode(cull);
	}

private:
	static void Quad(std::vector<vec3> &out, const matrix4 &box, float x, float y, float cx,
			 float cy)
	{
		const float corners[6][2] = {{x, y},	       {x + cx, y}, {x + cx, y + cy},
					     {x, y},	       {x + cx, y + cy}, {x, y + cy}};
		for (const auto &corner : corners) {
			vec3 point;
			vec3_set(&point, corner[0], corner[1], 0.0f);
			vec3_transform(&point, &point, &box);
			out.push_back(point);
		}
	}

	// Canvas units here; scaled to display pixels once all are in.
	static bool AddItem(obs_scene_t *, obs_sceneitem_t *item, void *param)
	{
		auto *self = static_cast<BareOverlay *>(param);
		if (!obs_sceneitem_selected(item))
			return true;
		matrix4 box;
		obs_sceneitem_get_box_transform(item, &box);
		const float width = std::hypot(box.x.x, box.x.y);
		const float height = std::hypot(box.y.x, box.y.y);
		// 2 display pixels of line and 8 of handle at the canvas's scale of one half.
		const float tx = 4.0f / width, ty = 4.0f / height;
		Quad(self->lines, box, 0.0f, 0.0f, tx, 1.0f);
		Quad(self->lines, box, 0.0f, 1.0f - ty, 1.0f, ty);
		Quad(self->lines, box, 1.0f - tx, 0.0f, tx, 1.0f);
		Quad(self->lines, box, 0.0f, 0.0f, 1.0f, ty);
		const float hx = 8.0f / width, hy = 8.0f / height;
		const float points[8][2] = {{0, 0},   {0, 1},   {1, 0},   {1, 1},
					    {0.5, 0}, {0, 0.5}, {0.5, 1}, {1, 0.5}};
		for (const auto &point : points)
			Quad(self->handles, box, point[0] - hx, point[1] - hy, 2 * hx, 2 * hy);
		return true;
	}

	std::vector<vec3> lines;
	std::vector<vec3> handles;
	gs_vertbuffer_t *buffers[2] = {nullptr, nullptr};
};

void OverlayGoal(PreviewWindowStandIn &window)
{
	OBSSceneAutoRelease scene = obs_scene_create("Overlay bench");
	FillScene(scene, 50, true);
	obs_set_output_source(0, obs_scene_get_source(scene));
	// The preview learns the current scene as the pointer moves over it; it draws the canvas
	// at half its size, as the display below.
	QMouseEvent move(QEvent::MouseMove, QPointF(959, 539), Qt::NoButton, Qt::NoButton,
			 Qt::NoModifier);
	QApplication::sendEvent(window.Preview(), &move);
	window.Preview()->SetCanvasGeometry(0, 0, 0.5f);

	BareOverlay bare(scene, 0.5f);
	BasicPreview *preview = window.Preview();
	auto drawOverlay = [preview](uint32_t, uint32_t) { preview->DrawEditOverlay(); };
	auto drawBare = [&bare](uint32_t, uint32_t) { bare.Draw(); };
	// Not cleared: only what is drawn is rasterised.
	DrawBatches batches(displayWidth, displayHeight, drawsPerBatch, false);
	const AlternatedRounds measured =
	    MeasureAlternated([&] { return batches.Run(drawOverlay); },
			      [&] { return batches.Run(drawBare); }, overlayRounds);

	// For the record: what the overlay adds to the whole frame of the preview.
	PreviewFrame frame(obs_scene_get_source(scene), preview);
	std::vector<double> withOverlay, without;
	frame.Render(true);
	frame.Render(false);
	for (int round = 0; round < 5; ++round) {
		auto frames = [&](bool overlay) {
			const double start = ThreadSeconds();
			for (int i = 0; i < 10; ++i)
				frame.Render(overlay);
			return (ThreadSeconds() - start) / 10;
		};
		without.push_back(frames(false));
		withOverlay.push_back(frames(true));
	}

	std::printf("%d draws of the overlay of 50 selected items (%zu quads) at %ux%u: the "
		    "preview's %.2f ms, bare %.2f ms; for the record, one whole preview frame %.2f "
		    "ms without the overlay, %.2f ms with it\n",
		    drawsPerBatch, bare.Quads(), displayWidth, displayHeight,
		    measured.subject * 1000, measured.baseline * 1000,
		    Median(without) * 1000, Median(withOverlay) * 1000);
	std::printf("ratio editing overlay of 50 selected items against a bare draw of the same "
		    "outlines and handles: %.2f (goal <= 1.3)\n",
		    measured.ratio);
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
	// Before the renderer loads: it rasterises on the thread that draws.
	setenv("LP_NUM_THREADS", "0", 1);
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
