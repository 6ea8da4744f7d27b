#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QPainter;

// The region frame of screen sharing: where it opens, how its corners and its drag tab
// follow the mouse, the part of the screen it publishes, and how it is drawn. Pure
// geometry on global coordinates; right and bottom are the last pixel (QRect).
namespace MonitorRegion
{

// The narrowest frame a corner drag leaves.
constexpr int minimumWidth = 320;

enum Corner {
	CornerNone = 0,
	CornerTopLeft = 1,
	CornerBottomLeft = 2,
	CornerBottomRight = 3,
	CornerTopRight = 4,
};

// The output's width and height divided by their greatest common divisor; 16:9 for a
// size that has none.
QSize Aspect(int width, int height);
// The frame as it opens on a screen.
QRect OpeningGeometry(QPoint origin, QSize aspect);
// The point held inside the screen (both edges count).
QPoint ClampToScreen(QPoint point, QPoint origin, QSize screen);
// The corner handle under the (clamped) pointer, CornerNone away from them.
int HitTestCorner(QPoint pointer, const QRect &frame);
// The frame's new top-left when its drag tab is dragged: kept on the screen.
QPoint DraggedTopLeft(QPoint pointer, QPoint dragOffset, const QRect &frame, QPoint origin,
		      QSize screen);
// The frame while a corner is dragged to the (clamped) pointer: the width in steps of the
// aspect width, at least the minimum, the height following the aspect; a frame that would
// leave the screen at the top or the bottom stays as it is.
QRect CornerDraggedGeometry(int corner, QPoint pointer, const QRect &frame, QSize aspect,
			    QPoint origin, QSize screen);
// The frame on a screen whose size changed: as large as it was when that still fits, else
// at its opening size; moved back onto the screen.
QRect FittedToScreen(const QRect &frame, QSize aspect, QPoint origin, QSize screen);

struct Crop {
	int left = 0;
	int top = 0;
	int right = 0;
	int bottom = 0;
};
// What the screen capture cuts off so that only the inside of the frame is published.
Crop RegionCrop(const QRect &frame, QPoint origin, QSize screen, int devicePixelRatio);

// Where the small picture of the share sits on a canvas of that size, over the large one
// that fills it: a quarter of the canvas wide and high, in its top-right corner, a 64th of
// the canvas's width from both edges.
QRect CornerPicture(QSize canvas);

// The red outline, the drag tab and the corner marks in the rectangle.
void DrawRegionFrame(QPainter &painter, const QRect &rect);

} // namespace MonitorRegion
