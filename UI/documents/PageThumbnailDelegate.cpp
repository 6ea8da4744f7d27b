/*
 * Paints a strip row in three layers: the theme's row background, then the page picture or a white
 * area, then the page number. Each layer comes from a cache filled during paint, which is why the
 * caches are mutable. The row and number caches carry the pixel ratio and palette key in their
 * keys, so a changed screen or palette gets new drawings while the old ones stay until
 * ForgetDrawings.
 */
#include "PageThumbnailDelegate.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace
{

// The picture fills the row less 4 pixels on every side; the number sits 2 pixels in from
// the bottom right, at least 16 pixels wide.
const int kPictureMargin = 4;
const int kNumberMargin = 2;
const int kNumberMinWidth = 16;
const int kNumberPadding = 4;
// The states in which the theme draws a row differently.
const QStyle::State kFrameStates = QStyle::State_Selected | QStyle::State_MouseOver |
				   QStyle::State_HasFocus | QStyle::State_Enabled |
				   QStyle::State_Active;

QPixmap BlankPixmap(const QSize &size, qreal ratio)
{
	// The pixmap holds device pixels but is painted in logical units: 100x20 at ratio 2 allocates
	// 200x40 pixels and still covers 100x20.
	QPixmap pixmap(size * ratio);
	pixmap.setDevicePixelRatio(ratio);
	pixmap.fill(Qt::transparent);
	return pixmap;
}

} // namespace

PageThumbnailDelegate::PageThumbnailDelegate(QObject *parent) : PreviewItemDelegate(parent) {}

void PageThumbnailDelegate::ForgetDrawings()
{
	// The page pictures stay, as they do not depend on the theme; Clear drops those.
	frames.clear();
	numbers.clear();
}

void PageThumbnailDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
				  const QModelIndex &index) const
{
	const qreal ratio = painter->device()->devicePixelRatioF();
	painter->drawPixmap(option.rect.topLeft(), Frame(option, index, ratio));
	const QRect rect = option.rect.adjusted(kPictureMargin, kPictureMargin, -kPictureMargin,
						-kPictureMargin);
	const QString path = index.data(PathRole).toString();
	if (path.isEmpty()) {
		painter->fillRect(rect, Qt::white);
	} else {
		auto found = pictures.find(path);
		if (found == pictures.end())
			found = pictures.insert(path, PagePicture(path));
		const QPixmap &shown =
		    found->At(rect.size(), ratio, const_cast<QWidget *>(option.widget));
		if (!shown.isNull())
			painter->drawPixmap(rect, shown);
	}
	// Drawn last so that the number lies over the picture; row 0 shows 1.
	DrawNumber(painter, option, index.row() + 1, ratio);
}

// The row as the theme draws it (the strip's rows are no page widgets), without text.
const QPixmap &PageThumbnailDelegate::Frame(const QStyleOptionViewItem &option,
					    const QModelIndex &index, qreal ratio) const
{
	const QString key = QStringLiteral("%1x%2@%3:%4:%5")
				    .arg(option.rect.width())
				    .arg(option.rect.height())
				    .arg(ratio)
				    .arg(int(option.state & kFrameStates))
				    .arg(option.palette.cacheKey());
	auto found = frames.constFind(key);
	if (found != frames.constEnd())
		return *found;
	QPixmap frame = BlankPixmap(option.rect.size(), ratio);
	QStyleOptionViewItem row(option);
	// The pixmap holds this one row, so the row is drawn at its origin and not at its place in the
	// list.
	row.rect = QRect(QPoint(0, 0), option.rect.size());
	QPainter painter(&frame);
	// Names the base class to skip PreviewItemDelegate's own drawing.
	QStyledItemDelegate::paint(&painter, row, index);
	painter.end();
	return *frames.insert(key, frame);
}

void PageThumbnailDelegate::DrawNumber(QPainter *painter, const QStyleOptionViewItem &option,
				       int number, qreal ratio) const
{
	const QString key = QStringLiteral("%1@%2:%3:%4")
				    .arg(number)
				    .arg(ratio)
				    .arg(option.palette.cacheKey())
				    .arg(option.font.key());
	auto found = numbers.constFind(key);
	if (found == numbers.constEnd()) {
		const QString text = QString::number(number);
		QFont font = option.font;
		font.setPixelSize(11);
		const QFontMetrics metrics(font);
		// Text 20 pixels wide gives a badge of 28; text 6 wide would give 14 and is raised to 16.
		const QSize size(std::max(metrics.horizontalAdvance(text) + 2 * kNumberPadding,
					  kNumberMinWidth),
				 metrics.height());
		QPixmap badge = BlankPixmap(size, ratio);
		QPainter badgePainter(&badge);
		badgePainter.setRenderHint(QPainter::Antialiasing);
		QColor shade = option.palette.color(QPalette::Shadow);
		shade.setAlphaF(0.6);
		QPainterPath back;
		back.addRoundedRect(QRectF(QPointF(0, 0), size), 3, 3);
		badgePainter.fillPath(back, shade);
		badgePainter.setFont(font);
		badgePainter.setPen(option.palette.color(QPalette::BrightText));
		badgePainter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
		badgePainter.end();
		found = numbers.insert(key, badge);
	}
	// Back to logical units, as size() counts device pixels. QRect::right() is the last pixel
	// inside, hence the + 1: in a row from 0 to 99 a badge 16 wide starts at 82 and ends at 97,
	// leaving 2 pixels free.
	const QSize size = found->size() / found->devicePixelRatio();
	painter->drawPixmap(option.rect.right() - kNumberMargin - size.width() + 1,
			    option.rect.bottom() - kNumberMargin - size.height() + 1, *found);
}
