/*
 * Draws the canvas into the preview display: a black backdrop where needed, the main texture, then
 * the editing marks on top. Resize stores where the canvas lies and Draw reads it; the mutex
 * guards this placement and the drawn size, so they can be used from different threads. The
 * backdrop needs CreateBackdrop first, and without its buffer Draw leaves it out.
 */
#include "PreviewRenderer.h"
#include "BasicPreview.h"

#include <obs.h>

#include <graphics/vec4.h>

PreviewRenderer::~PreviewRenderer()
{
	DestroyBackdrop();
}

void PreviewRenderer::CreateBackdrop()
{
	if (backdropBuffer)
		return;
	// Creating and destroying graphics objects needs the graphics context, so both are done
	// between enter and leave.
	obs_enter_graphics();
	gs_render_start(true);
	// Five corners of a unit square. Drawn as a strip, the first three points fill one half and
	// the last three the other.
	gs_vertex2f(0.0f, 0.0f);
	gs_vertex2f(0.0f, 1.0f);
	gs_vertex2f(1.0f, 1.0f);
	gs_vertex2f(1.0f, 0.0f);
	gs_vertex2f(0.0f, 0.0f);
	backdropBuffer = gs_render_save();
	obs_leave_graphics();
}

void PreviewRenderer::DestroyBackdrop()
{
	if (!backdropBuffer)
		return;
	obs_enter_graphics();
	gs_vertexbuffer_destroy(backdropBuffer);
	obs_leave_graphics();
	backdropBuffer = nullptr;
}

void PreviewRenderer::Resize(const QSize &previewPixels, uint32_t cx, uint32_t cy,
			     const PreviewZoom &zoom)
{
	// Computed before the lock is taken; the three values are then stored together, so a reader
	// never gets the offset of one size with the scale of another.
	const CanvasPlacement placement = PlaceCanvas(previewPixels, int(cx), int(cy), zoom);
	std::lock_guard<std::mutex> lock(mutex);
	previewOffsetX = placement.offsetX;
	previewOffsetY = placement.offsetY;
	previewScale = placement.scale;
}

PreviewZoom PreviewRenderer::ZoomOf(const BasicPreview &preview)
{
	PreviewZoom zoom;
	zoom.active = preview.IsZoomActive();
	zoom.amount = preview.GetZoomAmount();
	zoom.panX = preview.GetPanOffsetX();
	zoom.panY = preview.GetPanOffsetY();
	return zoom;
}

CanvasPlacement PreviewRenderer::Placement() const
{
	std::lock_guard<std::mutex> lock(mutex);
	CanvasPlacement placement;
	placement.offsetX = previewOffsetX;
	placement.offsetY = previewOffsetY;
	placement.scale = previewScale;
	return placement;
}

QSize PreviewRenderer::DrawnSize() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return QSize(previewPixelWidth, previewPixelHeight);
}

void PreviewRenderer::SetDisplayBackground(obs_display_t *display, uint32_t rgb)
{
	obs_display_set_background_color(display, rgb);
	// Over a black display the black square under the canvas would change no pixel.
	backdropNeeded = (rgb & 0xffffff) != 0;
}

void PreviewRenderer::DrawBackdrop(uint32_t baseCX, uint32_t baseCY)
{
	gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
	gs_eparam_t *color = gs_effect_get_param_by_name(solid, "color");
	gs_technique_t *technique = gs_effect_get_technique(solid, "Solid");
	vec4 black;
	vec4_set(&black, 0.0f, 0.0f, 0.0f, 1.0f);
	gs_effect_set_vec4(color, &black);

	gs_technique_begin(technique);
	gs_technique_begin_pass(technique, 0);
	gs_matrix_push();
	gs_matrix_identity();
	// Stretches the unit square to the canvas size, so one buffer serves every resolution.
	gs_matrix_scale3f(float(baseCX), float(baseCY), 1.0f);
	gs_load_vertexbuffer(backdropBuffer);
	// A count of 0 draws the whole loaded buffer.
	gs_draw(GS_TRISTRIP, 0, 0);
	gs_matrix_pop();
	gs_technique_end_pass(technique);
	gs_technique_end(technique);
	gs_load_vertexbuffer(nullptr);
}

void PreviewRenderer::Draw(BasicPreview *preview, uint32_t cx, uint32_t cy)
{
	obs_video_info ovi;
	// Without video settings nothing is drawn, and DrawnSize keeps the last values.
	if (!obs_get_video_info(&ovi))
		return;

	int offsetX;
	int offsetY;
	int pixelWidth;
	int pixelHeight;
	{
		std::lock_guard<std::mutex> lock(mutex);
		// A canvas of 1920 by 1080 at scale 0.5 gives 960 by 540; fractions are cut off. The local
		// copies let the drawing below run without the lock.
		previewPixelWidth = int(float(ovi.base_width) * previewScale);
		previewPixelHeight = int(float(ovi.base_height) * previewScale);
		offsetX = previewOffsetX;
		offsetY = previewOffsetY;
		pixelWidth = previewPixelWidth;
		pixelHeight = previewPixelHeight;
	}

	gs_viewport_push();
	gs_projection_push();
	// The whole display in device pixels, with the canvas's top-left corner as origin.
	const float right = float(cx) - float(offsetX);
	const float bottom = float(cy) - float(offsetY);
	gs_ortho(-float(offsetX), right, -float(offsetY), bottom, -100.0f, 100.0f);

	// The canvas in its own units, drawn into its place.
	gs_ortho(0.0f, float(ovi.base_width), 0.0f, float(ovi.base_height), -100.0f, 100.0f);
	gs_set_viewport(offsetX, offsetY, pixelWidth, pixelHeight);
	if (backdropBuffer && backdropNeeded)
		DrawBackdrop(ovi.base_width, ovi.base_height);
	// Muting leaves out only the picture; the backdrop and the editing marks are still drawn.
	if (!localVideoMuted.load(std::memory_order_relaxed))
		obs_render_main_texture();
	gs_load_vertexbuffer(nullptr);

	// Back to device pixels for the editing marks, with the canvas corner as origin: at an offset
	// of 100 in a display 800 wide, x runs from -100 to 700. The marks can thus reach beyond the
	// canvas.
	gs_ortho(-float(offsetX), right, -float(offsetY), bottom, -100.0f, 100.0f);
	gs_reset_viewport();
	if (preview)
		preview->DrawSceneEditing();

	// Each push above needs its pop, or the caller's projection and viewport would stay changed.
	gs_projection_pop();
	gs_viewport_pop();
}
