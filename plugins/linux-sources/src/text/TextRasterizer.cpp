/*
 * Turns a text style into an image in three steps: build the font, lay the text out as positioned
 * runs, then paint the runs. The layout also yields the size, so the image can be allocated before
 * painting. Outline and fill use the same runs and margin, which keeps them aligned.
 */
#include "TextRasterizer.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace
{

// Upper limit in pixels for either side of the image; larger text is cropped at the right and
// bottom.
const int kMaxSide = 8192;

QFont FontOf(const TextStyle &style)
{
	QFont font(style.face.isEmpty() ? QStringLiteral("Sans Serif") : style.face);
	if (!style.styleName.isEmpty())
		font.setStyleName(style.styleName);
	// A size of 0 or less becomes 36; others are held within 4 to 1024, so 2 gives 4 and 5000
	// gives 1024.
	font.setPixelSize(std::clamp(style.size > 0 ? style.size : 36, 4, 1024));
	font.setBold(style.flags & 1);
	font.setItalic(style.flags & 2);
	font.setUnderline(style.flags & 4);
	font.setStrikeOut(style.flags & 8);
	return font;
}

QColor ColorOf(uint32_t abgr)
{
	// Red sits in the lowest byte: 0x80FF0000 gives red 0, green 0, blue 255, alpha 128.
	return QColor(abgr & 0xFF, (abgr >> 8) & 0xFF, (abgr >> 16) & 0xFF, (abgr >> 24) & 0xFF);
}

// Each glyph run's top-left position and text, laid out horizontally or vertically.
struct Run {
	QPointF origin;
	QString text;
};

QSize LayOut(const TextStyle &style, const QFontMetrics &metrics, std::vector<Run> &runs)
{
	const QStringList lines = style.text.split(QLatin1Char('\n'));
	const int lineHeight = metrics.height();
	if (!style.vertical) {
		int width = 0;
		for (int i = 0; i < lines.size(); ++i) {
			// Painter text is placed by its baseline, so the ascent moves the first line down into
			// the image.
			runs.push_back({QPointF(0, i * lineHeight + metrics.ascent()), lines[i]});
			width = std::max(width, metrics.horizontalAdvance(lines[i]));
		}
		return QSize(width, lineHeight * lines.size());
	}
	int columnWidth = 0, rows = 0;
	for (const QString &line : lines) {
		rows = std::max(rows, int(line.size()));
		for (const QChar &c : line)
			columnWidth = std::max(columnWidth, metrics.horizontalAdvance(c));
	}
	const int columns = lines.size();
	for (int column = 0; column < columns; ++column) {
		const QString &line = lines[column];
		// The first line takes the rightmost column: with three columns 20 wide, they start at x
		// 40, 20 and 0.
		qreal x = (columns - 1 - column) * columnWidth;
		for (int row = 0; row < line.size(); ++row) {
			// Centres a character in its column: 12 wide in a column of 20 starts 4 further right.
			qreal centre = (columnWidth - metrics.horizontalAdvance(line[row])) / 2.0;
			runs.push_back({QPointF(x + centre, row * lineHeight + metrics.ascent()), QString(line[row])});
		}
	}
	return QSize(columnWidth * columns, lineHeight * rows);
}

} // namespace

bool TextStyle::operator==(const TextStyle &o) const
{
	// A field added to the style must be compared here too, or TextDrawer::Ask would ignore a
	// change to it.
	return text == o.text && face == o.face && styleName == o.styleName && size == o.size && flags == o.flags &&
	       color == o.color && outline == o.outline && vertical == o.vertical;
}

QImage RasterizeText(const TextStyle &style)
{
	if (style.text.isEmpty() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
		return QImage();

	const QFont font = FontOf(style);
	const QFontMetrics metrics(font);
	std::vector<Run> runs;
	QSize size = LayOut(style, metrics, runs);
	// A sixteenth of the font size but at least 2: size 36 gives 2, size 64 gives 4.
	const int outlineWidth = style.outline ? std::max(2, font.pixelSize() / 16) : 0;
	size += QSize(outlineWidth * 2, outlineWidth * 2);
	// Without an outline, text made only of line breaks has no width and ends here.
	if (size.isEmpty())
		return QImage();
	size = size.boundedTo(QSize(kMaxSide, kMaxSide));

	QImage image(size, QImage::Format_ARGB32);
	image.fill(Qt::transparent);
	QPainter painter(&image);
	painter.setRenderHint(QPainter::Antialiasing);
	painter.setRenderHint(QPainter::TextAntialiasing);
	const QPointF margin(outlineWidth, outlineWidth);
	// Only the outline needs the glyphs' outlines as a path; the fill is drawn from the
	// painter's glyph cache, many times faster than filling that path.
	if (style.outline) {
		QPainterPath path;
		for (const Run &run : runs)
			path.addText(run.origin + margin, font, run.text);
		// The stroke is centred on the glyph edge, so a pen of twice the width reaches
		// outlineWidth outwards, exactly the margin. The fill goes on top afterwards and covers
		// the inner half.
		painter.strokePath(path, QPen(QColor(0, 0, 0, (style.color >> 24) & 0xFF), outlineWidth * 2,
					      Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
	}
	painter.setFont(font);
	painter.setPen(ColorOf(style.color));
	for (const Run &run : runs)
		painter.drawText(run.origin + margin, run.text);
	painter.end();
	return image;
}
