// Dragging an item's handles in the preview, as a user's mouse does it: the corner or edge
// opposite the grabbed handle stays where it is, whichever way the handle goes, whether
// the handle resizes the item or (Alt held) crops it.

#include "BasicPreview.h"
#include "PointerDrag.h"
#include "PreviewFixture.h"

#include <graphics/matrix4.h>
#include <graphics/vec3.h>

#include <enginekit/ItemGeometry.h>

#include <algorithm>
#include <string>

namespace
{

// Edges of the picture as the canvas shows it.
struct Edges {
	float left, top, right, bottom;
};

// The item's picture on the canvas: its cropped source through its draw transform, which
// is where the bounds put it (it fills the item's box only when it has the box's aspect).
Edges PictureOf(obs_sceneitem_t *item)
{
	vec2 tl, br;
	GetItemBox(item, tl, br); // brings the item's transforms up to date
	matrix4 draw;
	obs_sceneitem_get_draw_transform(item, &draw);
	obs_sceneitem_crop crop;
	obs_sceneitem_get_crop(item, &crop);
	obs_source_t *source = obs_sceneitem_get_source(item);
	const float w = float(int(obs_source_get_width(source)) - crop.left - crop.right);
	const float h = float(int(obs_source_get_height(source)) - crop.top - crop.bottom);
	Edges edges{1e9f, 1e9f, -1e9f, -1e9f};
	for (const vec2 &corner : {vec2{0, 0}, vec2{w, 0}, vec2{0, h}, vec2{w, h}}) {
		vec3 p;
		vec3_set(&p, corner.x, corner.y, 0.0f);
		vec3_transform(&p, &p, &draw);
		edges.left = std::min(edges.left, p.x);
		edges.top = std::min(edges.top, p.y);
		edges.right = std::max(edges.right, p.x);
		edges.bottom = std::max(edges.bottom, p.y);
	}
	return edges;
}

// The item's box, where its handles are.
Edges BoxOf(obs_sceneitem_t *item)
{
	vec2 tl, br;
	GetItemBox(item, tl, br);
	return {tl.x, tl.y, br.x, br.y};
}

// How an item may stand on the canvas, its 400 x 300 picture in the bottom-left corner.
struct Placement {
	const char *name;
	obs_bounds_type bounds;
	uint32_t alignment;
	vec2 pos;
	vec2 scale;
	vec2 boundsSize;
};

const Placement placements[] = {
    // As added: no bounds, aligned top-left.
    {"plain", OBS_BOUNDS_NONE, OBS_ALIGN_LEFT | OBS_ALIGN_TOP, {0, 780}, {1, 1}, {0, 0}},
    // Aligned at its centre, so an odd size puts its edges on half units.
    {"centred", OBS_BOUNDS_NONE, OBS_ALIGN_CENTER, {200, 930}, {1, 1}, {0, 0}},
    // Fitted in by its aspect, as the window fits cameras, media and large pictures, in
    // bounds that it fills.
    {"fitted", OBS_BOUNDS_SCALE_INNER, OBS_ALIGN_CENTER, {200, 930}, {1, 1}, {400, 300}},
    // Fitted in bounds taller than the picture: the box reaches 13 below the canvas while
    // the picture sits on its edge.
    {"taller bounds", OBS_BOUNDS_SCALE_INNER, OBS_ALIGN_CENTER, {200, 930}, {1, 1}, {400, 326}},
    // Stretched to its bounds.
    {"stretched", OBS_BOUNDS_STRETCH, OBS_ALIGN_CENTER, {200, 930}, {1, 1}, {400, 300}},
};

void Place(obs_sceneitem_t *item, const Placement &placement)
{
	obs_sceneitem_crop none = {};
	obs_sceneitem_set_crop(item, &none);
	obs_transform_info info;
	obs_sceneitem_get_info(item, &info);
	info.bounds_type = placement.bounds;
	info.alignment = placement.alignment;
	info.bounds_alignment = OBS_ALIGN_CENTER;
	info.bounds = placement.boundsSize;
	info.pos = placement.pos;
	info.scale = placement.scale;
	obs_sceneitem_set_info(item, &info);
}

// A handle by its place in the item's unit box.
struct Handle {
	const char *name;
	float x, y;
};

const Handle handles[] = {
    {"top-left", 0.0f, 0.0f}, {"top", 0.5f, 0.0f},          {"top-right", 1.0f, 0.0f},
    {"left", 0.0f, 0.5f},     {"right", 1.0f, 0.5f},        {"bottom-left", 0.0f, 1.0f},
    {"bottom", 0.5f, 1.0f},   {"bottom-right", 1.0f, 1.0f},
};

// Drag offsets in canvas units: into and out of the item along each diagonal, and one
// within the snap distance of where it started.
const vec2 directions[] = {
    {-100.0f, 60.0f}, {100.0f, -60.0f}, {-80.0f, -50.0f}, {90.0f, 70.0f}, {-6.0f, 8.0f},
};

// The edges opposite the handle: for a corner the two that meet at the other corner, for
// an edge's handle the other edge.
void ExpectOppositeEdgesStay(const Handle &handle, const Edges &before, const Edges &after,
			     const std::string &what)
{
	const float near = 0.01f;
	if (handle.x == 0.0f) {
		EXPECT_NEAR(after.right, before.right, near) << what << ": the right edge";
	} else if (handle.x == 1.0f) {
		EXPECT_NEAR(after.left, before.left, near) << what << ": the left edge";
	}
	if (handle.y == 0.0f) {
		EXPECT_NEAR(after.bottom, before.bottom, near) << what << ": the bottom edge";
	} else if (handle.y == 1.0f) {
		EXPECT_NEAR(after.top, before.top, near) << what << ": the top edge";
	}
}

// The mouse on the preview at a canvas position, in the screen's coordinates.
QPoint OnScreen(BasicPreview *preview, float x, float y)
{
	return preview->mapToGlobal(QPoint(int(x * 0.5f), int(y * 0.5f)));
}

} // namespace

// Every handle of the item dragged each way in twelve steps, as the pointer brings them,
// from its placement each time.
class PreviewHandleDragTest : public PreviewFixture
{
protected:
	static void DragEveryHandle(obs_sceneitem_t *item, const Placement &placement,
				    Qt::KeyboardModifiers modifiers);
};

void PreviewHandleDragTest::DragEveryHandle(obs_sceneitem_t *item, const Placement &placement,
					    Qt::KeyboardModifiers modifiers)
{
	for (const Handle &handle : handles) {
		for (const vec2 &by : directions) {
			Place(item, placement);
			const Edges box = BoxOf(item);
			const Edges before = PictureOf(item);
			const float fromX = box.left + handle.x * (box.right - box.left);
			const float fromY = box.top + handle.y * (box.bottom - box.top);
			Press(fromX, fromY, Qt::LeftButton, modifiers);
			const int steps = 12;
			for (int i = 1; i <= steps; ++i)
				Move(fromX + by.x * i / steps, fromY + by.y * i / steps,
				     Qt::LeftButton, modifiers);
			Release(fromX + by.x, fromY + by.y, Qt::LeftButton, modifiers);
			ExpectOppositeEdgesStay(handle, before, PictureOf(item),
						std::string(placement.name) + ", " + handle.name +
						    " handle by " + std::to_string(int(by.x)) +
						    "," + std::to_string(int(by.y)));
		}
	}
}

TEST_F(PreviewHandleDragTest, AResizeKeepsTheOppositeCornerOrEdgeOfThePicture)
{
	obs_sceneitem_t *item = AddSolid("Picture", 0, 780, 400, 300);
	ASSERT_TRUE(item);
	SelectOnly(item);
	for (const Placement &placement : placements)
		DragEveryHandle(item, placement, Qt::NoModifier);
}

TEST_F(PreviewHandleDragTest, ACropKeepsTheOppositeCornerOrEdgeOfThePicture)
{
	obs_sceneitem_t *item = AddSolid("Picture", 0, 480, 200, 150);
	ASSERT_TRUE(item);
	SelectOnly(item);
	// At scale 2, so a step of the pointer is half a source pixel.
	const Placement plain = {"plain",  OBS_BOUNDS_NONE, OBS_ALIGN_LEFT | OBS_ALIGN_TOP,
				 {0, 480}, {2, 2},          {0, 0}};
	const Placement centred = {"centred",  OBS_BOUNDS_NONE, OBS_ALIGN_CENTER,
				   {200, 930}, {2, 2},          {0, 0}};
	for (const Placement &placement : {plain, centred})
		DragEveryHandle(item, placement, Qt::AltModifier);
}

// The user's case through the X pointer: a picture fitted in bounds taller than itself, in
// the canvas's bottom-left corner; its top-right handle dragged down and left leaves the
// picture's bottom on the canvas's edge, its left on the other edge.
TEST_F(PreviewHandleDragTest, ThePointersCornerDragKeepsThePictureOnTheCanvas)
{
	obs_sceneitem_t *item = AddSolid("Picture", 0, 780, 400, 300);
	ASSERT_TRUE(item);
	SelectOnly(item);
	const Placement &taller = placements[3];
	// Mostly down (the picture went 13 below the canvas: the bounds came wider than it and it
	// grew to their bottom), and as far left as down.
	for (const vec2 &by : {vec2{-20.0f, 60.0f}, vec2{-100.0f, 60.0f}}) {
		Place(item, taller);
		const Edges box = BoxOf(item);
		const Edges before = PictureOf(item);
		ASSERT_EQ(before.bottom, 1080.0f);
		ASSERT_EQ(before.left, 0.0f);
		ASSERT_GT(box.bottom, 1080.0f);
		BasicPreview *preview = Preview();
		ASSERT_TRUE(
		    PressDragOnTheDisplay(preview, OnScreen(preview, box.right, box.top),
					  OnScreen(preview, box.right + by.x, box.top + by.y)));
		const Edges after = PictureOf(item);
		EXPECT_NEAR(after.bottom, 1080.0f, 0.01f);
		EXPECT_NEAR(after.left, 0.0f, 0.01f);
		EXPECT_LT(after.right, before.right);
		EXPECT_GT(after.top, before.top);
	}
}
