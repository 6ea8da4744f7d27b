/*
 * Records mouse strokes per page and draws those of the shown page as solid quads. Press appends a
 * stroke, Move extends or adjusts the last one, and Release closes it; Draw scales the stored
 * relative points to the current size and turns each segment into two triangles. Input and drawing
 * share the page map under one mutex, which Draw holds for its whole run. While a stroke is in
 * progress the shown page has at least one stroke, and ShowPage and ClearPage keep that true by
 * ending it.
 */
#include "StrokeLayer.h"

#include <graphics/graphics.h>
#include <graphics/vec3.h>
#include <graphics/vec4.h>
#include <obs.h>
#include <util/bmem.h>

#include <algorithm>
#include <cmath>

namespace
{

// A drawing of a million points is far beyond a lesson's; input past it is dropped.
const size_t kMaxPoints = 1000000;

// Quads go to the GPU in batches of this many triangle vertices.
const uint32_t kBatchVertices = 6 * 1024;

// Triangles in the layer's own dynamic vertex buffer, drawn a batch at a time.
class TriangleBatch
{
public:
	explicit TriangleBatch(gs_vertbuffer_t *buffer)
	    : buffer(buffer), data(gs_vertexbuffer_get_data(buffer))
	{
	}
	~TriangleBatch() { Flush(); }
	void Quad(const vec2 corners[4])
	{
		// A batch holds 6144 vertices, that is 1024 quads, and fills in sixes, so a quad is never
		// split between two draws.
		if (count + 6 > kBatchVertices)
			Flush();
		// Corners 0 and 1 lie at one end and 2 and 3 at the other; the two triangles share the
		// diagonal from 1 to 2.
		for (int index : {0, 1, 2, 2, 1, 3})
			vec3_set(&data->points[count++], corners[index].x, corners[index].y, 0.0f);
	}

private:
	void Flush()
	{
		if (count == 0)
			return;
		gs_vertexbuffer_flush(buffer);
		gs_load_vertexbuffer(buffer);
		gs_load_indexbuffer(nullptr);
		gs_draw(GS_TRIS, 0, count);
		gs_load_vertexbuffer(nullptr);
		count = 0;
	}
	gs_vertbuffer_t *buffer;
	gs_vb_data *data;
	uint32_t count = 0;
};

// A segment as a quad of the given thickness, reaching half the thickness past both ends
// so that the segments of a pen line join without gaps.
void SegmentQuad(TriangleBatch &batch, vec2 a, vec2 b, float thickness)
{
	float dx = b.x - a.x, dy = b.y - a.y;
	float length = std::sqrt(dx * dx + dy * dy);
	// A segment this short has no usable direction, and its length may be zero, which must not
	// become a divisor; a fixed horizontal direction makes it a square dot.
	if (length < 0.001f) {
		dx = 1.0f;
		dy = 0.0f;
	} else {
		dx /= length;
		dy /= length;
	}
	// With a at (10, 10), b at (20, 10) and thickness 4, half is 2 and the quad covers x from 8 to
	// 22 and y from 8 to 12.
	const float half = thickness / 2.0f;
	const float ex = dx * half, ey = dy * half;  // along the segment
	const float nx = -dy * half, ny = dx * half; // across it
	vec2 corners[4];
	vec2_set(&corners[0], a.x - ex + nx, a.y - ey + ny);
	vec2_set(&corners[1], a.x - ex - nx, a.y - ey - ny);
	vec2_set(&corners[2], b.x + ex + nx, b.y + ey + ny);
	vec2_set(&corners[3], b.x + ex - nx, b.y + ey - ny);
	batch.Quad(corners);
}

} // namespace

void StrokeLayer::ShowPage(const std::string &page)
{
	std::lock_guard<std::mutex> lock(mutex);
	shownPage = page;
	drawing = false;
}

void StrokeLayer::ClearPage()
{
	std::lock_guard<std::mutex> lock(mutex);
	Page &page = Shown();
	for (const Stroke &stroke : page)
		pointCount -= stroke.points.size();
	page.clear();
	drawing = false;
}

void StrokeLayer::Press(StrokeShape shape, uint32_t colour, const vec2 *point)
{
	std::lock_guard<std::mutex> lock(mutex);
	drawing = false;
	if (shape == StrokeShape::None)
		return;
	Stroke stroke;
	stroke.shape = shape;
	stroke.colour = colour & 0xFFFFFF;
	if (point)
		stroke.points.push_back(*point);
	pointCount += stroke.points.size();
	Shown().push_back(std::move(stroke));
	drawing = true;
}

void StrokeLayer::Move(const vec2 &point)
{
	std::lock_guard<std::mutex> lock(mutex);
	if (!drawing || pointCount >= kMaxPoints)
		return;
	std::vector<vec2> &points = Shown().back().points;
	if (Shown().back().shape != StrokeShape::Pen && points.size() == 2) {
		points[1] = point; // a line or rectangle follows the pointer from its start
		return;
	}
	if (!points.empty() && points.back().x == point.x && points.back().y == point.y)
		return;
	points.push_back(point);
	++pointCount;
}

void StrokeLayer::Release(const vec2 *point)
{
	// Move takes the mutex itself and std::mutex is not recursive, so this call has to come before
	// the lock below.
	if (point)
		Move(*point);
	std::lock_guard<std::mutex> lock(mutex);
	if (drawing && Shown().back().points.empty())
		Shown().pop_back(); // a click without a point draws nothing
	drawing = false;
}

size_t StrokeLayer::StrokeCount() const
{
	std::lock_guard<std::mutex> lock(mutex);
	auto page = pages.find(shownPage);
	return page == pages.end() ? 0 : page->second.size();
}

StrokeLayer::~StrokeLayer()
{
	if (!buffer)
		return;
	obs_enter_graphics();
	gs_vertexbuffer_destroy(buffer);
	obs_leave_graphics();
}

void StrokeLayer::Draw(float width, float height)
{
	std::lock_guard<std::mutex> lock(mutex);
	auto page = pages.find(shownPage);
	if (page == pages.end() || page->second.empty())
		return;
	if (!buffer) {
		gs_vb_data *data = gs_vbdata_create();
		data->num = kBatchVertices;
		// libobs takes over the data with the buffer and releases it with its own allocator, so
		// the points must come from bmem.
		data->points = static_cast<vec3 *>(bzalloc(sizeof(vec3) * kBatchVertices));
		buffer = gs_vertexbuffer_create(data, GS_DYNAMIC);
		if (!buffer)
			return;
	}
	// A height of 1080 gives 6 and 720 gives 4; small pictures keep at least 2.
	const float thickness = std::max(2.0f, std::round(height / 180.0f));
	gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
	gs_eparam_t *colour = gs_effect_get_param_by_name(solid, "color");
	gs_technique_t *technique = gs_effect_get_technique(solid, "Solid");
	for (const Stroke &stroke : page->second) {
		if (stroke.points.empty())
			continue;
		vec4 rgba;
		vec4_from_rgba(&rgba, 0xFF000000 | stroke.colour);
		gs_effect_set_vec4(colour, &rgba);
		gs_technique_begin(technique);
		gs_technique_begin_pass(technique, 0);
		DrawStroke(buffer, stroke, width, height, thickness);
		gs_technique_end_pass(technique);
		gs_technique_end(technique);
	}
}

void StrokeLayer::DrawStroke(gs_vertbuffer_t *buffer, const Stroke &stroke, float width,
			     float height, float thickness)
{
	auto at = [&](const vec2 &p) {
		vec2 scaled;
		vec2_set(&scaled, p.x * width, p.y * height);
		return scaled;
	};
	// The destructor draws what is left in the batch, which happens on return and so still inside
	// the pass that Draw opened.
	TriangleBatch batch(buffer);
	const std::vector<vec2> &points = stroke.points;
	if (stroke.shape == StrokeShape::Pen) {
		if (points.size() == 1)
			SegmentQuad(batch, at(points[0]), at(points[0]), thickness);
		for (size_t i = 1; i < points.size(); ++i)
			SegmentQuad(batch, at(points[i - 1]), at(points[i]), thickness);
		return;
	}
	// With one point, front and back are the same and a line becomes a dot; Draw has already
	// skipped strokes with none.
	const vec2 start = at(points.front()), end = at(points.back());
	if (stroke.shape == StrokeShape::Line) {
		SegmentQuad(batch, start, end, thickness);
		return;
	}
	vec2 corners[4] = {start, {}, end, {}};
	vec2_set(&corners[1], end.x, start.y);
	vec2_set(&corners[3], start.x, end.y);
	for (int i = 0; i < 4; ++i)
		SegmentQuad(batch, corners[i], corners[(i + 1) % 4], thickness);
}
