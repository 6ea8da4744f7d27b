/*
 * Paints page-list rows in two ways, chosen in paint by whether the index gives a page number.
 * Model rows take a picture from a path-keyed cache, filled on first paint, and then have the
 * number drawn over it; other rows only have their page widget's number refreshed. Painting is
 * const, so the cache, the counter and the fonts it updates are mutable members shared by all
 * rows.
 */
#include "PreviewItemDelegate.h"
#include "PageListModel.h"
#include "previewItemWidget.h"

#include <QListWidget>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace
{

// Enough for the rows a page list shows at once, and those beside them when it scrolls.
const int keptPages = 64;

// The picture fills the row less 4 pixels on every side; the number sits 2 pixels in from
// the bottom right, at least 16 pixels wide, its digits 4 pixels in from the box's sides.
const int pictureMargin = 4;
const int numberMargin = 2;
const int numberMinWidth = 16;
const int numberPadding = 4;
const int numberPixelSize = 11;
const qreal numberRadius = 3;

} // namespace

// The limit works as a page count because paint inserts each picture at QCache's default cost of
// 1.
PreviewItemDelegate::PreviewItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent), pictures(keptPages)
{
}

PreviewItemDelegate::~PreviewItemDelegate() = default;

void PreviewItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
				const QModelIndex &index) const
{
	QStyledItemDelegate::paint(painter, option, index);
	const QVariant number = index.data(PageListModel::PageNumberRole);
	if (number.isValid()) {
		const QString path = index.data(PageListModel::PicturePathRole).toString();
		QPixmap shown;
		if (!path.isEmpty()) {
			PagePicture *picture = pictures.object(path);
			if (!picture) {
				picture = new PagePicture(path);
				// The cache takes ownership here. The pointer stays usable below because a cost of
				// 1 always fits the limit, so the insert drops older pages and not this one; a
				// later insert may delete it.
				pictures.insert(path, picture);
				++pagesMade;
			}
			shown = picture->At(PictureRect(option.rect).size(),
					    painter->device()->devicePixelRatioF(),
					    const_cast<QWidget *>(option.widget));
		}
		// The number is painted after the picture because its box lies partly over it, and it is
		// painted even when there is no picture to show.
		PaintPicture(painter, option.rect, path.isEmpty(), shown);
		PaintNumber(painter, option, number.toInt());
		return;
	}
	auto *list = qobject_cast<QListWidget *>(parent());
	if (!list)
		return;
	auto *page = qobject_cast<previewItemWidget *>(list->itemWidget(list->item(index.row())));
	if (!page)
		return;
	page->SetNumber(index.row() + 1);
}

QSize PreviewItemDelegate::sizeHint(const QStyleOptionViewItem &option,
				    const QModelIndex &index) const
{
	const QVariant size = index.data(Qt::SizeHintRole);
	if (size.isValid())
		return size.toSize();
	return QStyledItemDelegate::sizeHint(option, index);
}

QRect PreviewItemDelegate::PictureRect(const QRect &row)
{
	return row.adjusted(pictureMargin, pictureMargin, -pictureMargin, -pictureMargin);
}

void PreviewItemDelegate::PaintPicture(QPainter *painter, const QRect &rect, bool blank,
				       const QPixmap &picture)
{
	if (blank)
		painter->fillRect(PictureRect(rect), Qt::white);
	else if (!picture.isNull())
		painter->drawPixmap(PictureRect(rect), picture);
}

void PreviewItemDelegate::PaintNumber(QPainter *painter, const QStyleOptionViewItem &option,
				      int number) const
{
	// The rows share one font: it and its metrics are made once, not for every row.
	if (!numberMetrics || option.font != rowFont || option.font.resolve() != rowFont.resolve()) {
		rowFont = option.font;
		numberFont = option.font;
		numberFont.setPixelSize(numberPixelSize);
		numberMetrics.emplace(numberFont);
	}
	const QFont &font = numberFont;
	const QFontMetrics &metrics = *numberMetrics;
	const QString text = QString::number(number);
	// With digits 7 pixels wide, one digit needs 7 + 8 = 15 and gets the minimum of 16, while
	// three digits get 21 + 8 = 29.
	const int width =
	    std::max(metrics.horizontalAdvance(text) + 2 * numberPadding, numberMinWidth);
	const int height = metrics.height();
	// QRect::right() is the last pixel inside the row, hence the + 1. In a row 200 wide starting
	// at 0, a box of 16 starts at 199 - 2 - 16 + 1 = 182 and ends at 197, leaving 2 pixels free.
	const QRect box(option.rect.right() - numberMargin - width + 1,
			option.rect.bottom() - numberMargin - height + 1, width, height);
	// The view's painter goes on to other rows, so the hint, font and pen set here must be undone.
	painter->save();
	painter->setRenderHint(QPainter::Antialiasing);
	QPainterPath back;
	back.addRoundedRect(box, numberRadius, numberRadius);
	painter->fillPath(back, QColor(0, 0, 0, 153));
	painter->setFont(font);
	painter->setPen(Qt::white);
	painter->drawText(box, Qt::AlignCenter, text);
	painter->restore();
}
