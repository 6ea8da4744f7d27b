#include "PreviewOverlay.h"
#include "SceneItemMath.h"

#include <graphics/vec3.h>
#include <graphics/vec4.h>

#include <cmath>

namespace
{

const float lineThickness = 2.0f;
const float handleSize = 8.0f;

struct OverlayPass {
	const obs_sceneitem_t *hoverItem;
	gs_eparam_t *colour;
	vec4 red, green, blue;

	void SetColour(const vec4 &value) const { gs_effect_set_vec4(colour, &value); }

	static bool DrawItem(obs_scene_t *, obs_sceneitem_t *item, void *param);
	void DrawItemBody(obs_sceneitem_t *item, bool hovered, bool selected) const;
};

// The unit square (bound) stretched over a rectangle of the current frame.
void FillRect(float x, float y, float cx, float cy)
{
	gs_matrix_push();
	gs_matrix_translate3f(x, y, 0.0f);
	gs_matrix_scale3f(cx, cy, 1.0f);
	gs_draw(GS_TRISTRIP, 0, 0);
	gs_matrix_pop();
}

// How many frame units one display pixel spans along x and y of the current frame, from
// the lengths of the frame's axes (so rotated and flipped items get lines as thick as
// others); false for a frame that is flat along an axis.
bool PixelSpan(float &spanX, float &spanY)
{
	matrix4 m;
	gs_matrix_get(&m);
	const float sx = std::hypot(m.x.x, m.x.y);
	const float sy = std::hypot(m.y.x, m.y.y);
	if (!(sx > 0.0f) || !(sy > 0.0f))
		return false;
	spanX = 1.0f / sx;
	spanY = 1.0f / sy;
	return true;
}

// One edge of the unit box (vertical or horizontal), thickened toward the inside.
void DrawEdgeLine(float x1, float y1, float x2, float y2, float thickness)
{
	float spanX, spanY;
	if (!PixelSpan(spanX, spanY))
		return;
	if (x1 == x2) {
		const float side = x1 < 0.5f ? 1.0f : -1.0f;
		FillRect(x1, y1, side * thickness * spanX, y2 - y1);
	} else {
		const float side = y1 < 0.5f ? 1.0f : -1.0f;
		FillRect(x1, y1, x2 - x1, side * thickness * spanY);
	}
}

// Four bands of the thickness laid inside the unit box.
void DrawBoxBorder(float thickness)
{
	float spanX, spanY;
	if (!PixelSpan(spanX, spanY))
		return;
	const float tx = thickness * spanX;
	const float ty = thickness * spanY;
	FillRect(0.0f, 0.0f, tx, 1.0f);
	FillRect(0.0f, 1.0f - ty, 1.0f, ty);
	FillRect(1.0f - tx, 0.0f, tx, 1.0f);
	FillRect(0.0f, 0.0f, 1.0f, ty);
}

void DrawHandleSquare(float x, float y)
{
	matrix4 m;
	gs_matrix_get(&m);
	vec3 p;
	vec3_set(&p, x, y, 0.0f);
	vec3_transform(&p, &p, &m);
	gs_matrix_push();
	gs_matrix_identity();
	gs_matrix_translate3f(p.x - handleSize * 0.5f, p.y - handleSize * 0.5f, 0.0f);
	gs_matrix_scale3f(handleSize, handleSize, 1.0f);
	gs_draw(GS_TRISTRIP, 0, 0);
	gs_matrix_pop();
}

// The unit square's corners come back through the box and its inverse: a box that is
// flat along an axis fails.
bool BoxIsVisible(const matrix4 &box)
{
	matrix4 inverse;
	if (!InvertMatrix(inverse, box))
		return false;
	const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
	for (const auto &corner : corners) {
		const vec2 onCanvas = TransformPoint(corner[0], corner[1], box);
		const vec2 back = TransformPoint(onCanvas.x, onCanvas.y, inverse);
		if (std::fabs(back.x - corner[0]) > 0.01f || std::fabs(back.y - corner[1]) > 0.01f)
			return false;
	}
	return true;
}

bool OverlayPass::DrawItem(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
	const auto *self = static_cast<const OverlayPass *>(param);
	if (obs_sceneitem_locked(item) || !ItemHasVideo(item))
		return true;
	if (obs_sceneitem_is_group(item)) {
		const matrix4 draw = DrawTransform(item);
		gs_matrix_push();
		gs_matrix_mul(&draw);
		obs_sceneitem_group_enum_items(item, DrawItem, param);
		gs_matrix_pop();
	}
	const bool hovered = item == self->hoverItem;
	const bool selected = obs_sceneitem_selected(item);
	if (hovered || selected)
		self->DrawItemBody(item, hovered, selected);
	return true;
}

void OverlayPass::DrawItemBody(obs_sceneitem_t *item, bool hovered, bool selected) const
{
	const matrix4 box = BoxTransform(item);
	if (!BoxIsVisible(box))
		return;
	gs_matrix_push();
	gs_matrix_mul(&box);

	obs_sceneitem_crop crop;
	obs_sceneitem_get_crop(item, &crop);
	const bool cropped = crop.left > 0 || crop.top > 0 || crop.right > 0 || crop.bottom > 0;
	if (obs_sceneitem_get_bounds_type(item) == OBS_BOUNDS_NONE && cropped) {
		struct Edge {
			float x1, y1, x2, y2;
			int crop;
		};
		const Edge edges[4] = {{0, 0, 0, 1, crop.left},
				       {0, 0, 1, 0, crop.top},
				       {1, 0, 1, 1, crop.right},
				       {0, 1, 1, 1, crop.bottom}};
		for (const Edge &edge : edges) {
			if (hovered && !selected)
				SetColour(blue);
			else if (edge.crop > 0)
				SetColour(green);
			DrawEdgeLine(edge.x1, edge.y1, edge.x2, edge.y2, lineThickness);
			SetColour(red);
		}
	} else {
		if (!selected)
			SetColour(blue);
		DrawBoxBorder(lineThickness);
	}

	SetColour(red);
	if (selected) {
		const float points[8][2] = {{0, 0},   {0, 1},   {1, 0},   {1, 1},
					    {0.5, 0}, {0, 0.5}, {0.5, 1}, {1, 0.5}};
		for (const auto &point : points)
			DrawHandleSquare(point[0], point[1]);
	}
	gs_matrix_pop();
}

} // namespace

gs_vertbuffer_t *CreateUnitSquare()
{
	gs_render_start(true);
	gs_vertex2f(0.0f, 0.0f);
	gs_vertex2f(0.0f, 1.0f);
	gs_vertex2f(1.0f, 1.0f);
	gs_vertex2f(1.0f, 0.0f);
	gs_vertex2f(0.0f, 0.0f);
	return gs_render_save();
}

void DrawSceneOverlay(obs_scene_t *scene, float canvasScale, const obs_sceneitem_t *hoverItem,
		      gs_vertbuffer_t *unitSquare)
{
	if (!scene || !unitSquare || !(canvasScale > 0.0f))
		return;
	gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
	gs_technique_t *technique = gs_effect_get_technique(solid, "Solid");
	OverlayPass pass{hoverItem, gs_effect_get_param_by_name(solid, "color")};
	vec4_set(&pass.red, 1.0f, 0.0f, 0.0f, 1.0f);
	vec4_set(&pass.green, 0.0f, 1.0f, 0.0f, 1.0f);
	vec4_set(&pass.blue, 0.0f, 0.5f, 1.0f, 1.0f);

	// Flipped items turn the squares' winding round.
	const gs_cull_mode cull = gs_get_cull_mode();
	gs_set_cull_mode(GS_NEITHER);
	pass.SetColour(pass.red);
	gs_load_vertexbuffer(unitSquare);
	gs_technique_begin(technique);
	gs_technique_begin_pass(technique, 0);

	gs_matrix_push();
	gs_matrix_scale3f(canvasScale, canvasScale, 1.0f);
	obs_scene_enum_items(scene, OverlayPass::DrawItem, &pass);
	gs_matrix_pop();

	gs_technique_end_pass(technique);
	gs_technique_end(technique);
	gs_load_vertexbuffer(nullptr);
	gs_set_cull_mode(cull);
}
