/*
 * Holds the geometry shared by the preview: item matrices, points mapped through them, and boxes
 * that grow round points. An item's box transform takes the unit square, (0, 0) to (1, 1), to the
 * item's place in its parent. BoxMap keeps the flat part of such a matrix with its inverse, so a
 * canvas point can be turned into a position within the box and tested against 0 to 1.
 */
#include "SceneItemMath.h"

#include <graphics/vec3.h>

#include <cmath>

// Places are in the unit square with y downwards, so {1, 0.5} is the middle of the right edge. The
// bits name the edges that a handle drags.
const HandlePoint handlePoints[8] = {
    {0.0f, 0.0f, HandleLeft | HandleTop},
    {0.5f, 0.0f, HandleTop},
    {1.0f, 0.0f, HandleRight | HandleTop},
    {0.0f, 0.5f, HandleLeft},
    {1.0f, 0.5f, HandleRight},
    {0.0f, 1.0f, HandleLeft | HandleBottom},
    {0.5f, 1.0f, HandleBottom},
    {1.0f, 1.0f, HandleRight | HandleBottom},
};

bool ItemHasVideo(obs_sceneitem_t *item)
{
	obs_source_t *source = obs_sceneitem_get_source(item);
	return source && (obs_source_get_output_flags(source) & OBS_SOURCE_VIDEO) != 0;
}

bool IsCornerHandle(uint32_t handle)
{
	const bool horizontal = (handle & (HandleLeft | HandleRight)) != 0;
	const bool vertical = (handle & (HandleTop | HandleBottom)) != 0;
	return horizontal && vertical;
}

vec2 TransformPoint(float x, float y, const matrix4 &m)
{
	vec3 p;
	vec3_set(&p, x, y, 0.0f);
	vec3_transform(&p, &p, &m);
	vec2 out;
	vec2_set(&out, p.x, p.y);
	return out;
}

matrix4 BoxTransform(obs_sceneitem_t *item)
{
	matrix4 m;
	obs_sceneitem_get_box_transform(item, &m);
	return m;
}

matrix4 DrawTransform(obs_sceneitem_t *item)
{
	matrix4 m;
	obs_sceneitem_get_draw_transform(item, &m);
	return m;
}

matrix4 ChildBoxOnCanvas(obs_sceneitem_t *child, const matrix4 &groupDraw)
{
	const matrix4 box = BoxTransform(child);
	matrix4 out;
	// The child's box comes first, then the group's transform; swapped, the group's scale and
	// rotation would be applied before the child's own.
	matrix4_mul(&out, &box, &groupDraw);
	return out;
}

bool InvertMatrix(matrix4 &dst, const matrix4 &m)
{
	// Inverted into a local, so dst keeps its value on failure and may be the same matrix as m.
	matrix4 inverse;
	if (!matrix4_inv(&inverse, &m))
		return false;
	dst = inverse;
	return true;
}

AxisBox::AxisBox()
{
	// Starts inside out, so the first point added becomes both corners.
	vec2_set(&tl, 1e30f, 1e30f);
	vec2_set(&br, -1e30f, -1e30f);
}

BoxMap::BoxMap(const matrix4 &box)
    : xx(box.x.x), xy(box.x.y), yx(box.y.x), yy(box.y.y), tx(box.t.x), ty(box.t.y)
{
	// A box of 200 by 100 at (50, 20) has det = 20000, ixx = 0.005 and iyy = 0.01, so canvas (150,
	// 70) maps to (0.5, 0.5). A box with no width or height has det 0 and gets no inverse.
	const float det = xx * yy - xy * yx;
	if (det == 0.0f || !std::isfinite(det))
		return;
	ixx = yy / det;
	ixy = -xy / det;
	iyx = -yx / det;
	iyy = xx / det;
	invertible =
	    std::isfinite(ixx) && std::isfinite(ixy) && std::isfinite(iyx) && std::isfinite(iyy);
}

vec2 BoxMap::ToCanvas(const vec2 &unit) const
{
	vec2 out;
	vec2_set(&out, unit.x * xx + unit.y * yx + tx, unit.x * xy + unit.y * yy + ty);
	return out;
}

vec2 BoxMap::ToUnit(const vec2 &canvas) const
{
	// Valid only for an invertible box, which the caller checks first.
	const float x = canvas.x - tx, y = canvas.y - ty;
	vec2 out;
	vec2_set(&out, x * ixx + y * iyx, x * ixy + y * iyy);
	return out;
}

bool BoxMap::UnitOf(const vec2 &canvas, vec2 &unit) const
{
	if (!invertible)
		return false;
	unit = ToUnit(canvas);
	// Mapping back must land within 0.01 canvas units of the start, which rejects boxes so flat
	// that rounding spoils the inverse.
	const vec2 back = ToCanvas(unit);
	return std::fabs(canvas.x - back.x) <= 0.01f && std::fabs(canvas.y - back.y) <= 0.01f;
}

void AxisBox::Add(const vec2 &p)
{
	vec2_min(&tl, &tl, &p);
	vec2_max(&br, &br, &p);
}

void AxisBox::AddUnitSquare(const matrix4 &m)
{
	Add(TransformPoint(0.0f, 0.0f, m));
	Add(TransformPoint(1.0f, 0.0f, m));
	Add(TransformPoint(0.0f, 1.0f, m));
	Add(TransformPoint(1.0f, 1.0f, m));
}

float RoundAway(float value)
{
	// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
	return std::round(value);
}
