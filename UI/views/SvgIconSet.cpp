/*
 * Renders SVG files to pixmaps on demand and derives click-free outline regions from them. Parsed
 * renderers are shared between sets through a static table, while pixmaps and shapes belong to one
 * set and are valid for one size and ratio. Shape() goes through Pixmap(), which drops both caches
 * when either changes.
 */
#include "SvgIconSet.h"

#include <QBitmap>
#include <QHash>
#include <QPainter>
#include <QTransform>
#include <QSvgRenderer>

#include <obs.h>

namespace
{

// GUI thread only.
std::shared_ptr<QSvgRenderer> SharedRenderer(const QString &file)
{
	// Weak pointers let a renderer go with the last set that holds it; an expired entry is parsed
	// again and overwritten.
	static QHash<QString, std::weak_ptr<QSvgRenderer>> parsed;
	std::shared_ptr<QSvgRenderer> renderer = parsed.value(file).lock();
	if (!renderer) {
		renderer = std::make_shared<QSvgRenderer>(file);
		if (!renderer->isValid())
			blog(LOG_WARNING, "[views]: icon '%s' could not be read",
			     file.toUtf8().constData());
		// An unreadable file is stored too, so its warning is not repeated while a set holds it.
		parsed.insert(file, renderer);
	}
	return renderer;
}

} // namespace

SvgIconSet::SvgIconSet(const QStringList &files)
{
	for (const QString &file : files)
		renderers.append(SharedRenderer(file));
	pixmaps.resize(renderers.size());
	shapes.resize(renderers.size());
}

SvgIconSet::~SvgIconSet() = default;

QStringList SvgIconSet::Numbered(const QString &pattern, int first, int last)
{
	QStringList files;
	for (int i = first; i <= last; ++i)
		files.append(pattern.arg(i));
	return files;
}

const QPixmap &SvgIconSet::Pixmap(int index, const QSize &wanted, qreal wantedRatio)
{
	static const QPixmap none;
	if (index < 0 || index >= renderers.size() || wanted.isEmpty())
		return none;
	if (wanted != size || wantedRatio != ratio) {
		size = wanted;
		ratio = wantedRatio;
		pixmaps.fill(QPixmap());
		shapes.fill(QRegion());
	}
	QPixmap &pixmap = pixmaps[index];
	if (pixmap.isNull()) {
		// Size 20 x 20 at ratio 1.5 gives 30 x 30 device pixels; with the ratio set, the painter
		// still works in 20 x 20 coordinates.
		pixmap = QPixmap(size * ratio);
		pixmap.setDevicePixelRatio(ratio);
		pixmap.fill(Qt::transparent);
		QPainter painter(&pixmap);
		Render(index, painter, QRectF(QPointF(0, 0), QSizeF(size)));
	}
	return pixmap;
}

QRegion SvgIconSet::Shape(int index, const QSize &wanted, qreal wantedRatio)
{
	const QPixmap &pixmap = Pixmap(index, wanted, wantedRatio);
	if (pixmap.isNull())
		return QRegion();
	QRegion &shape = shapes[index];
	if (shape.isEmpty()) {
		const QRegion pixels(QBitmap::fromImage(pixmap.toImage().createAlphaMask()));
		// The mask is in device pixels, so it is scaled back: 30 pixels at ratio 1.5 become 20.
		shape = ratio == 1.0 ? pixels
				     : QTransform::fromScale(1.0 / ratio, 1.0 / ratio).map(pixels);
	}
	return shape;
}

void SvgIconSet::Render(int index, QPainter &painter, const QRectF &target) const
{
	if (index >= 0 && index < renderers.size() && renderers[index]->isValid())
		renderers[index]->render(&painter, target);
}
