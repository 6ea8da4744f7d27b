/*
 * Computes the frame's rectangles, corner hits and capture crop from a screen, an aspect and a
 * pointer, and draws the frame. Nothing is kept between calls: the caller passes the current frame
 * in and applies the rectangle that comes back. The frame is the picture plus a border of 16 in
 * width and 22 in height, and the opening size, the corner drag, the crop and the drawing each
 * have that border in their numbers, so they must change together.
 */
#include "MonitorRegionGeometry.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <numeric>

namespace MonitorRegion
{

namespace
{

bool Within(int value, int low, int high)
{
	return value >= low && value <= high;
}

} // namespace

// 1920 x 1080 has the divisor 120 and gives 16:9; 1366 x 768 has only 2 and gives 683:384, which
// makes the width steps of a corner drag far coarser.
QSize Aspect(int width, int height)
{
	if (width <= 0 || height <= 0)
		return QSize(16, 9);
	const int divisor = std::gcd(width, height);
	return QSize(width / divisor, height / divisor);
}

QRect OpeningGeometry(QPoint origin, QSize aspect)
{
	// Multiplying before dividing keeps the fraction: 16 * 360 / 9 + 16 = 656, and 4:3 gives 496.
	// The height is 360 + 22.
	return QRect(origin.x() + 100, origin.y() + 100,
		     aspect.width() * 360 / aspect.height() + 16, 382);
}

QPoint ClampToScreen(QPoint point, QPoint origin, QSize screen)
{
	return QPoint(std::clamp(point.x(), origin.x(), origin.x() + screen.width()),
		      std::clamp(point.y(), origin.y(), origin.y() + screen.height()));
}

// Each handle is an L of two bars, slightly thicker than the drawn marks. For a frame at (100,
// 100), the point (130, 110) lies in the top-left horizontal bar (x 100 to 136, y 106 to 114),
// while (130, 130) lies in neither bar.
int HitTestCorner(QPoint p, const QRect &frame)
{
	const QPoint tl = frame.topLeft();
	const QPoint br = frame.bottomRight();
	const int x = p.x();
	const int y = p.y();
	if ((Within(x, tl.x(), tl.x() + 36) && Within(y, tl.y() + 6, tl.y() + 14)) ||
	    (Within(x, tl.x(), tl.x() + 8) && Within(y, tl.y() + 6, tl.y() + 42)))
		return CornerTopLeft;
	if ((Within(x, br.x() - 36, br.x()) && Within(y, tl.y() + 6, tl.y() + 14)) ||
	    (Within(x, br.x() - 8, br.x()) && Within(y, tl.y() + 6, tl.y() + 42)))
		return CornerTopRight;
	if ((Within(x, tl.x(), tl.x() + 8) && Within(y, br.y() - 36, br.y())) ||
	    (Within(x, tl.x(), tl.x() + 36) && Within(y, br.y() - 8, br.y())))
		return CornerBottomLeft;
	if ((Within(x, br.x() - 8, br.x()) && Within(y, br.y() - 36, br.y())) ||
	    (Within(x, br.x() - 36, br.x()) && Within(y, br.y() - 8, br.y())))
		return CornerBottomRight;
	return CornerNone;
}

QPoint DraggedTopLeft(QPoint pointer, QPoint dragOffset, const QRect &frame, QPoint origin,
		      QSize screen)
{
	QPoint topLeft = pointer - dragOffset;
	// The spans are one less than the size, as right and bottom are last pixels: a frame 656 wide
	// on a 1920 screen at 0 stops at x = 1920 - 655 = 1265.
	const int spanX = frame.right() - frame.left();
	const int spanY = frame.bottom() - frame.top();
	topLeft.setX(std::max(topLeft.x(), origin.x()));
	topLeft.setY(std::max(topLeft.y(), origin.y()));
	if (topLeft.x() + spanX > origin.x() + screen.width())
		topLeft.setX(origin.x() + screen.width() - spanX);
	if (topLeft.y() + spanY > origin.y() + screen.height())
		topLeft.setY(origin.y() + screen.height() - spanY);
	return topLeft;
}

QRect CornerDraggedGeometry(int corner, QPoint pointer, const QRect &frame, QSize aspect,
			    QPoint origin, QSize screen)
{
	if (corner == CornerNone || aspect.width() <= 0 || aspect.height() <= 0)
		return frame;
	const QPoint tl = frame.topLeft();
	const QPoint br = frame.bottomRight();
	const bool left = corner == CornerTopLeft || corner == CornerBottomLeft;
	// The width is measured from the corner across. With the left edge at 100 and the pointer at
	// 750 it is 650, cut to 640 for 16:9, and the height becomes 9 * 624 / 16 + 22 = 373. A
	// pointer beyond the corner across gives a negative width, which ends at the minimum.
	int w = left ? br.x() - pointer.x() : pointer.x() - tl.x();
	w -= w % aspect.width();
	if (w <= minimumWidth)
		w = minimumWidth;
	const int h = aspect.height() * (w - 16) / aspect.width() + 22;

	// The corner across keeps its pixel; the frame is w x h whichever corner moves.
	QRect moved = frame;
	if (corner == CornerTopLeft || corner == CornerTopRight) {
		if (br.y() - h + 1 < origin.y())
			return frame;
		// setTop and setLeft keep the opposite edge, setHeight and setWidth keep the top-left. The
		// + 1 is there because QRect's bottom and right are inclusive.
		moved.setTop(br.y() - h + 1);
	} else {
		if (tl.y() + h > origin.y() + screen.height())
			return frame;
		moved.setHeight(h);
	}
	if (left)
		moved.setLeft(br.x() - w + 1);
	else
		moved.setWidth(w);
	return moved;
}

QRect FittedToScreen(const QRect &frame, QSize aspect, QPoint origin, QSize screen)
{
	QRect fitted = frame;
	// Too large for the screen now: the frame starts over at its opening size.
	if (frame.width() > screen.width() || frame.height() > screen.height())
		fitted.setSize(OpeningGeometry(origin, aspect).size());
	// With a zero offset the frame's own corner serves as the pointer, so only the limits of the
	// drag apply.
	fitted.moveTopLeft(DraggedTopLeft(fitted.topLeft(), QPoint(), fitted, origin, screen));
	return fitted;
}

Crop RegionCrop(const QRect &frame, QPoint origin, QSize screen, int dpr)
{
	Crop crop;
	// A 656 x 382 frame at (100, 100) on a 1920 x 1080 screen at (0, 0) ends at (755, 481), giving
	// 108, 114, 1173 and 607 at a ratio of 1, and twice that at 2.
	crop.left = dpr * (frame.left() - origin.x() + 8);
	crop.top = dpr * (frame.top() - origin.y() + 14);
	crop.right = dpr * (origin.x() + screen.width() + 8 - frame.right());
	crop.bottom = dpr * (origin.y() + screen.height() + 8 - frame.bottom());
	return crop;
}

void DrawRegionFrame(QPainter &painter, const QRect &rect)
{
	const int left = rect.left();
	const int top = rect.top();
	const int right = rect.right();
	const int bottom = rect.bottom();
	painter.setRenderHint(QPainter::Antialiasing);
	painter.setPen(QPen(Qt::red, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
	painter.setBrush(Qt::NoBrush);
	// The pen is 2 wide and centred on this line, so the outline stays within the border that
	// RegionCrop cuts off.
	painter.drawRect(left + 6, top + 12, right - left - 12, bottom - top - 18);

	painter.setBrush(QBrush(Qt::red, Qt::SolidPattern));
	painter.drawRoundedRect(QRect((left + right) / 2 - 60, top, 120, 12), 25, 25,
				Qt::RelativeSize);
	const QRect marks[] = {
	    {left, top + 6, 36, 6},          {left, top + 6, 6, 36},
	    {right - 36, top + 6, 36, 6},    {right - 6, top + 6, 6, 36},
	    {left, bottom - 6, 36, 6},       {left, bottom - 36, 6, 36},
	    {right - 36, bottom - 6, 36, 6}, {right - 6, bottom - 36, 6, 36},
	};
	for (const QRect &mark : marks)
		painter.fillRect(mark, Qt::red);
}

QRect CornerPicture(QSize canvas)
{
	// On 1920 x 1080 the margin is 30 and the picture 480 x 270 at (1410, 30).
	const int margin = canvas.width() / 64;
	const QSize size(canvas.width() / 4, canvas.height() / 4);
	return QRect(QPoint(canvas.width() - margin - size.width(), margin), size);
}

} // namespace MonitorRegion
