#pragma once

#include <graphics/graphics.h>
#include <graphics/vec2.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Tools of the drawing input: the values of the "shape" setting and of the scene's tool
// command.
enum class StrokeShape { None = 0, Pen = 1, Line = 2, Rectangle = 3 };

// Strokes drawn with the mouse over a picture, kept per page: a free pen line, a straight
// line or a rectangle outline, each in one 0xBBGGRR colour. Points are kept relative to the
// picture's size (0 to 1), so strokes stay in place when the picture is drawn at another
// size. Input comes from any thread (the program's GUI thread); Draw runs on the graphics
// thread.
class StrokeLayer
{
public:
	StrokeLayer() = default;
	~StrokeLayer();
	StrokeLayer(const StrokeLayer &) = delete;
	StrokeLayer &operator=(const StrokeLayer &) = delete;

	// Ends a stroke in progress and shows the strokes of the page (a new page has none).
	void ShowPage(const std::string &page);
	// Removes the strokes of the shown page.
	void ClearPage();

	// A press begins a stroke. Without a point, the first move gives its start (the
	// preview presses a locked document item at (0, 0)).
	void Press(StrokeShape shape, uint32_t colour, const vec2 *point);
	void Move(const vec2 &point);
	void Release(const vec2 *point);

	size_t StrokeCount() const;

	// Graphics thread: draws the shown page's strokes over (0, 0)-(width, height) with the
	// base effect "Solid".
	void Draw(float width, float height);

private:
	struct Stroke {
		StrokeShape shape = StrokeShape::Pen;
		uint32_t colour = 0;
		std::vector<vec2> points;
	};
	using Page = std::vector<Stroke>;

	Page &Shown() { return pages[shownPage]; }
	static void DrawStroke(gs_vertbuffer_t *buffer, const Stroke &stroke, float width,
			       float height, float thickness);

	mutable std::mutex mutex;
	std::map<std::string, Page> pages;
	std::string shownPage;
	bool drawing = false;              // the shown page's last stroke is in progress
	size_t pointCount = 0;             // of every page, to bound what a runaway input can keep
	gs_vertbuffer_t *buffer = nullptr; // graphics thread
};
