/*
 * Draws borders and handles over the hovered and selected items of a scene, at a fixed thickness
 * in display pixels whatever the zoom. Draw sets up the matrices and the effect pass, then walks
 * the items; DrawItem maps each item's unit box to the display and ItemShapes cuts it into quads.
 * AddQuad collects these in one vertex buffer per colour batch, and Flush draws a batch when it is
 * full or at the end of the walk. Draw enters no graphics context itself, so the caller must hold
 * it, while the destructor enters its own.
 */
#include "PreviewOverlay.h"
#include "SceneItemMath.h"

#include <graphics/vec3.h>
#include <graphics/vec4.h>

#include <cmath>
#include <initializer_list>

namespace
{

const float lineThickness = 2.0f;
const float handleSize = 8.0f;
// Vertices of one batch: 1024 quads before it has to be drawn.
const size_t batchVertices = 6 * 1024;

// The unit square's corners come back through the box and its inverse: a box that is
// flat along an axis fails.
bool BoxIsVisible(const matrix4 &box)
{
	const BoxMap map(box);
	if (!map.Invertible())
		return false;
	// All four corners are tried because a collapsed axis can still return some of them correctly.
	// The tolerance of 0.01 is in units of the box, so it is 1% of a side whatever the item's
	// size.
	const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
	for (const auto &corner : corners) {
		vec2 unit;
		vec2_set(&unit, corner[0], corner[1]);
		const vec2 back = map.ToUnit(map.ToCanvas(unit));
		if (std::fabs(back.x - corner[0]) > 0.01f || std::fabs(back.y - corner[1]) > 0.01f)
			return false;
	}
	return true;
}

vec2 Point(float x, float y)
{
	vec2 p;
	vec2_set(&p, x, y);
	return p;
}

} // namespace

// One item's shapes, in its unit box mapped to display pixels.
struct PreviewOverlay::ItemShapes {
	PreviewOverlay &overlay;
	matrix4 toDisplay;
	// How much of the unit box one display pixel spans along x and y, from the lengths of
	// the box's axes (so rotated and flipped items get lines as thick as others).
	float spanX = 0.0f;
	float spanY = 0.0f;

	bool Measure()
	{
		// The matrix's x and y rows are the images of the unit axes, so their lengths are the
		// box's sides in display pixels. A side of 400 gives a span of 0.0025, and a line of 2
		// pixels then covers 0.005 of the box.
		const float sx = std::hypot(toDisplay.x.x, toDisplay.x.y);
		const float sy = std::hypot(toDisplay.y.x, toDisplay.y.y);
		// Written as a negated comparison so that NaN is refused along with zero, before the
		// divisions.
		if (!(sx > 0.0f) || !(sy > 0.0f))
			return false;
		spanX = 1.0f / sx;
		spanY = 1.0f / sy;
		return true;
	}

	vec2 At(float x, float y) const { return TransformPoint(x, y, toDisplay); }

	void Rect(Batch batch, float x, float y, float cx, float cy)
	{
		overlay.AddQuad(batch, At(x, y), At(x + cx, y), At(x + cx, y + cy), At(x, y + cy));
	}

	// One edge of the unit box (vertical or horizontal), thickened toward the inside.
	void EdgeLine(Batch batch, float x1, float y1, float x2, float y2)
	{
		// Exact comparison is enough, as the callers pass literal 0 and 1 coordinates. For the
		// edge at 1 the side is -1, which gives Rect a negative width reaching back into the box.
		if (x1 == x2) {
			const float side = x1 < 0.5f ? 1.0f : -1.0f;
			Rect(batch, x1, y1, side * lineThickness * spanX, y2 - y1);
		} else {
			const float side = y1 < 0.5f ? 1.0f : -1.0f;
			Rect(batch, x1, y1, x2 - x1, side * lineThickness * spanY);
		}
	}

	// Four bands of the line's thickness laid inside the unit box.
	void BoxBorder(Batch batch)
	{
		const float tx = lineThickness * spanX;
		const float ty = lineThickness * spanY;
		// The bands overlap at the corners, which leaves no notch there; they share one batch and
		// so one colour.
		Rect(batch, 0.0f, 0.0f, tx, 1.0f);
		Rect(batch, 0.0f, 1.0f - ty, 1.0f, ty);
		Rect(batch, 1.0f - tx, 0.0f, tx, 1.0f);
		Rect(batch, 0.0f, 0.0f, 1.0f, ty);
	}

	// A square of fixed display size centred on a point of the unit box.
	void Handle(float x, float y)
	{
		// Only the centre goes through the item's transform. The corners are offset in display
		// pixels, so the square stays upright and 8 pixels wide on a rotated or scaled item.
		const vec2 p = At(x, y);
		const float h = handleSize * 0.5f;
		overlay.AddQuad(Handles, Point(p.x - h, p.y - h), Point(p.x + h, p.y - h),
				Point(p.x + h, p.y + h), Point(p.x - h, p.y + h));
	}
};

PreviewOverlay::~PreviewOverlay()
{
	// Ready fills the buffers in order, so an empty first one means none was made and the graphics
	// context need not be entered.
	if (!buffers[0].vertices)
		return;
	obs_enter_graphics();
	for (Buffer &buffer : buffers)
		gs_vertexbuffer_destroy(buffer.vertices);
	obs_leave_graphics();
}

bool PreviewOverlay::Ready()
{
	// The last buffer exists only once all the others do. After a failure part of the way, the
	// next call keeps the buffers already made and goes on from the missing one.
	if (buffers[BatchCount - 1].vertices)
		return true;
	for (Buffer &buffer : buffers) {
		if (buffer.vertices)
			continue;
		gs_vb_data *data = gs_vbdata_create();
		data->num = batchVertices;
		// The vertex buffer takes over data and this array, so neither is freed here.
		data->points = static_cast<vec3 *>(bzalloc(sizeof(vec3) * batchVertices));
		buffer.vertices = gs_vertexbuffer_create(data, GS_DYNAMIC);
		if (!buffer.vertices)
			return false;
		// A dynamic buffer keeps its array in memory, so AddQuad can write through this pointer
		// and Flush upload it again each time.
		buffer.points = gs_vertexbuffer_get_data(buffer.vertices)->points;
	}
	return true;
}

void PreviewOverlay::AddQuad(Batch batch, const vec2 &a, const vec2 &b, const vec2 &c,
			     const vec2 &d)
{
	Buffer &buffer = buffers[batch];
	// The capacity is a multiple of 6, so 1024 quads fit exactly and the next one draws the batch
	// first. That can happen in the middle of the item walk, so the effect pass must already be
	// open and colour set when quads are added.
	if (buffer.count + 6 > batchVertices)
		Flush(batch);
	vec3 *out = buffer.points + buffer.count;
	// Two triangles, a-b-c and a-c-d, share the diagonal from a to c, so the corners must be given
	// in order round the quad.
	for (const vec2 *p : {&a, &b, &c, &a, &c, &d})
		vec3_set(out++, p->x, p->y, 0.0f);
	buffer.count += 6;
}

void PreviewOverlay::Flush(Batch batch)
{
	Buffer &buffer = buffers[batch];
	if (!buffer.count)
		return;
	static const float colours[BatchCount][4] = {
	    {1.0f, 0.0f, 0.0f, 1.0f}, // selected
	    {0.0f, 1.0f, 0.0f, 1.0f}, // cropped edge
	    {0.0f, 0.5f, 1.0f, 1.0f}, // hovered, not selected
	    {1.0f, 0.0f, 0.0f, 1.0f}, // handles
	};
	vec4 value;
	vec4_set(&value, colours[batch][0], colours[batch][1], colours[batch][2],
		 colours[batch][3]);
	// libobs uploads changed parameters at each draw, so one open pass serves all the batch
	// colours.
	gs_effect_set_vec4(colour, &value);
	gs_vertexbuffer_flush(buffer.vertices);
	gs_load_vertexbuffer(buffer.vertices);
	// Only the first count vertices are drawn; what earlier batches left beyond them is ignored.
	gs_draw(GS_TRIS, 0, uint32_t(buffer.count));
	buffer.count = 0;
}

void PreviewOverlay::Draw(obs_scene_t *scene, float canvasScale, const obs_sceneitem_t *hoverItem)
{
	if (!scene || !(canvasScale > 0.0f) || !Ready())
		return;
	gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
	gs_technique_t *technique = gs_effect_get_technique(solid, "Solid");
	colour = gs_effect_get_param_by_name(solid, "color");

	matrix4 current, scale;
	gs_matrix_get(&current);
	matrix4_identity(&scale);
	matrix4_scale3f(&scale, &scale, canvasScale, canvasScale, 1.0f);
	// The canvas scale applies first, then the matrix in force. With a scale of 0.5 and a current
	// offset of (100, 50), canvas point (200, 100) lands on (200, 100).
	matrix4_mul(&canvasToDisplay, &scale, &current);
	hover = hoverItem;
	group = nullptr;

	// Flipped items turn the quads' winding round.
	const gs_cull_mode cull = gs_get_cull_mode();
	gs_set_cull_mode(GS_NEITHER);
	gs_matrix_push();
	// The vertices are already in display pixels; leaving the caller's matrix in place would apply
	// it twice.
	gs_matrix_identity();
	gs_technique_begin(technique);
	gs_technique_begin_pass(technique, 0);

	obs_scene_enum_items(scene, DrawItem, this);
	// What is left is drawn in batch order, not item order, so handles come after these remaining
	// lines.
	for (int batch = 0; batch < BatchCount; ++batch)
		Flush(Batch(batch));

	gs_technique_end_pass(technique);
	gs_technique_end(technique);
	gs_load_vertexbuffer(nullptr);
	gs_matrix_pop();
	gs_set_cull_mode(cull);
}

bool PreviewOverlay::DrawItem(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
	auto *self = static_cast<PreviewOverlay *>(param);
	// Returning true carries on to the next item. A locked group is left here before its children
	// are visited, so nothing inside it is outlined either.
	if (obs_sceneitem_locked(item) || !ItemHasVideo(item))
		return true;
	if (obs_sceneitem_is_group(item)) {
		const matrix4 draw = DrawTransform(item);
		const matrix4 *outer = self->group;
		// This points at a local matrix, so it is valid only during the enumeration. It is put
		// back before the group's own box is drawn, since that box is not in the children's frame.
		self->group = &draw;
		obs_sceneitem_group_enum_items(item, DrawItem, param);
		self->group = outer;
	}
	// The hovered item is only compared by address; with a null hover no item matches.
	const bool hovered = item == self->hover;
	const bool selected = obs_sceneitem_selected(item);
	if (!hovered && !selected)
		return true;
	const matrix4 box = BoxTransform(item);
	if (!BoxIsVisible(box))
		return true;

	ItemShapes shapes{*self};
	matrix4 onCanvas = box;
	if (self->group)
		matrix4_mul(&onCanvas, &box, self->group);
	// The order is unit box, parent frame, canvas, display, with the group's step only for its
	// children.
	matrix4_mul(&shapes.toDisplay, &onCanvas, &self->canvasToDisplay);
	if (!shapes.Measure())
		return true;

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
			// A selected item cropped by 10 on the left only gets a green left edge and three red
			// ones. If it is merely hovered, all four are blue; an item both hovered and selected
			// counts as selected.
			const Batch batch = hovered && !selected ? BlueLines
					    : edge.crop > 0      ? GreenLines
								 : RedLines;
			shapes.EdgeLine(batch, edge.x1, edge.y1, edge.x2, edge.y2);
		}
	} else {
		shapes.BoxBorder(selected ? RedLines : BlueLines);
	}

	if (selected) {
		// Corners first, then edge middles, in unit box coordinates, so they follow the item's
		// rotation and flips.
		const float points[8][2] = {{0, 0},   {0, 1},   {1, 0},   {1, 1},
					    {0.5, 0}, {0, 0.5}, {0.5, 1}, {1, 0.5}};
		for (const auto &point : points)
			shapes.Handle(point[0], point[1]);
	}
	return true;
}
