/*
 * Draws a source in its own width x height coordinates while the viewport scales and places it;
 * the pushes and pops keep the caller's viewport and projection.
 */
#include "SourceDrawing.h"

#include "PreviewGeometry.h"

#include <obs.h>

void DrawSourceFitted(obs_source_t *source, int32_t width, int32_t height, uint32_t cx, uint32_t cy)
{
	int32_t x, y;
	float scale;
	FitScaleAndCenter(width, height, int32_t(cx), int32_t(cy), x, y, scale);
	gs_viewport_push();
	gs_projection_push();
	gs_ortho(0.0f, float(width), 0.0f, float(height), -100.0f, 100.0f);
	gs_set_viewport(x, y, int(float(width) * scale), int(float(height) * scale));
	obs_source_video_render(source);
	gs_projection_pop();
	gs_viewport_pop();
}
