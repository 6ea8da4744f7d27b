#pragma once

#include <QPixmap>
#include <QRegion>
#include <QSize>
#include <QStringList>
#include <QVector>

#include <memory>

class QPainter;
class QRectF;
class QSvgRenderer;

// A row of SVG icons shown as pixmaps. Each file is parsed once per process (while any set
// uses it); a set renders its icons at one size and pixel ratio on first use and keeps the
// pixmaps until the size or ratio changes, so a paint only copies pixels.
class SvgIconSet
{
public:
	explicit SvgIconSet(const QStringList &files);
	~SvgIconSet();

	int Count() const { return renderers.size(); }
	// The icon at `size` (logical pixels) for `ratio`; a null pixmap for a bad index.
	const QPixmap &Pixmap(int index, const QSize &size, qreal ratio);
	// The part of that pixmap the icon draws on, in logical pixels (empty for a bad index).
	QRegion Shape(int index, const QSize &size, qreal ratio);
	// Draws the icon into `target` as vectors, for pictures composed by the caller.
	void Render(int index, QPainter &painter, const QRectF &target) const;

	// The files of `pattern` with %1 replaced by first .. last.
	static QStringList Numbered(const QString &pattern, int first, int last);

private:
	QVector<std::shared_ptr<QSvgRenderer>> renderers;
	QVector<QPixmap> pixmaps;
	QVector<QRegion> shapes;
	QSize size;
	qreal ratio = 0.0;
};
