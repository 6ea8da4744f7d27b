#include "PageThumbnailDelegate.h"

#include <QPainter>
#include <QPainterPath>

namespace
{

// The picture fills the row less 4 pixels on every side; the number sits 2 pixels in from
// the bottom right, at least 16 pixels wide.
const int kPictureMargin = 4;
const int kNumberMargin = 2;
const int kNumberMinWidth = 16;
const int kNumberPadding = 4;

} // namespace

PageThumbnailDelegate::PageThumbnailDelegate(QObject *parent) : PreviewItemDelegate(parent) {}

void PageThumbnailDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
				  const QModelIndex &index) const
{
	PreviewItemDelegate::paint(painter, option, index);
	const QRect rect = option.rect.adjusted(kPictureMargin, kPictureMargin, -kPictureMargin,
						-kPictureMargin);
	const QString path = index.data(PathRole).toString();
	if (path.isEmpty()) {
		painter->fillRect(rect, Qt::white);
	} else {
		auto found = pictures.find(path);
		if (found == pictures.end())
			found = pictures.insert(path, PagePicture(path));
		const QPixmap &shown = found->At(rect.size(), painter->device()->devicePixelRatioF());
		if (!shown.isNull())
			painter->drawPixmap(rect, shown);
	}
	DrawNumber(painter, option, index.row() + 1);
}

void PageThumbnailDelegate::DrawNumber(QPainter *painter, const QStyleOptionViewItem &option,
				       int number) const
{
	const QString text = QString::number(number);
	QFont font = option.font;
	font.setPixelSize(11);
	const QFontMetrics metrics(font);
	const int width = std::max(metrics.horizontalAdvance(text) + 2 * kNumberPadding,
				   kNumberMinWidth);
	const int height = metrics.height();
	const QRect box(option.rect.right() - kNumberMargin - width + 1,
			option.rect.bottom() - kNumberMargin - height + 1, width, height);
	painter->save();
	painter->setRenderHint(QPainter::Antialiasing);
	QColor shade = option.palette.color(QPalette::Shadow);
	shade.setAlphaF(0.6);
	QPainterPath back;
	back.addRoundedRect(box, 3, 3);
	painter->fillPath(back, shade);
	painter->setFont(font);
	painter->setPen(option.palette.color(QPalette::BrightText));
	painter->drawText(box, Qt::AlignCenter, text);
	painter->restore();
}
