#include "PageThumbnailDelegate.h"

#include <QPainter>

PageThumbnailDelegate::PageThumbnailDelegate(QObject *parent) : PreviewItemDelegate(parent) {}

void PageThumbnailDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
				  const QModelIndex &index) const
{
	// The row as the theme draws it; the page over it.
	QStyledItemDelegate::paint(painter, option, index);
	const QString path = index.data(PathRole).toString();
	QPixmap shown;
	if (!path.isEmpty()) {
		auto found = pictures.find(path);
		if (found == pictures.end())
			found = pictures.insert(path, PagePicture(path));
		shown = found->At(PictureRect(option.rect).size(),
				  painter->device()->devicePixelRatioF());
	}
	PaintPicture(painter, option.rect, path.isEmpty(), shown);
	PaintNumber(painter, option, index.row() + 1);
}
