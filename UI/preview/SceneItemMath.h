#pragma once

#include <graphics/matrix4.h>
#include <graphics/vec2.h>
#include <obs.h>

#include <cstdint>

// Geometry of scene items as the preview handles them: canvas units, libobs's row-vector
// matrices (a point is transformed as p * M).

// Handle bits: the same values as libobs's item alignment flags.
enum HandleBits : uint32_t {
	HandleLeft = OBS_ALIGN_LEFT,
	HandleRight = OBS_ALIGN_RIGHT,
	HandleTop = OBS_ALIGN_TOP,
	HandleBottom = OBS_ALIGN_BOTTOM,
};

struct HandlePoint {
	float x, y; // in the item's unit box: 0,0 top-left, 1,1 bottom-right
	uint32_t bits;
};

// The eight handles in the order they are searched.
extern const HandlePoint handlePoints[8];

bool ItemHasVideo(obs_sceneitem_t *item);
bool IsCornerHandle(uint32_t handle);

vec2 TransformPoint(float x, float y, const matrix4 &m);
// The box transform of an item, and that of a group's child put on the group's canvas.
matrix4 BoxTransform(obs_sceneitem_t *item);
matrix4 DrawTransform(obs_sceneitem_t *item);
matrix4 ChildBoxOnCanvas(obs_sceneitem_t *child, const matrix4 &groupDraw);
// The inverse of m; false (and dst untouched) when m cannot be inverted.
bool InvertMatrix(matrix4 &dst, const matrix4 &m);

// An item's box transform as the plane map it is (its x, y and translation rows), with
// its inverse: the hit tests run on every mouse move over every item, so they skip the
// general 4 x 4 inverse.
class BoxMap
{
public:
	explicit BoxMap(const matrix4 &box);

	// False when the box is flat (a zero or non-finite determinant).
	bool Invertible() const { return invertible; }
	vec2 ToCanvas(const vec2 &unit) const;
	vec2 ToUnit(const vec2 &canvas) const;
	// The unit-box position of a canvas point that comes back through the box within 0.01;
	// false for a point that does not (a box that cannot be inverted).
	bool UnitOf(const vec2 &canvas, vec2 &unit) const;

private:
	float xx, xy, yx, yy, tx, ty;
	float ixx = 0, ixy = 0, iyx = 0, iyy = 0;
	bool invertible = false;
};

// An axis-aligned box being grown point by point; empty at first.
struct AxisBox {
	vec2 tl;
	vec2 br;

	AxisBox();

	bool Empty() const { return tl.x > br.x; }
	void Add(const vec2 &p);
	// The four corners of the unit square mapped through m.
	void AddUnitSquare(const matrix4 &m);
};

// Rounds halves away from zero.
float RoundAway(float value);
