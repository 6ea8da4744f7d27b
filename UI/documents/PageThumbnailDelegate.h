#pragma once

#include "PagePicture.h"
#include "PreviewItemDelegate.h"

#include <QHash>
#include <QString>

// Draws the thumbnails of the document player's page strip over the page delegate: the
// row as the theme draws it, the page's picture (a white page for the whiteboard) and the
// page's number at its bottom right. A page's picture is read when the page is first
// drawn, at the size it is drawn, and kept, so a long document's strip costs only the
// pages seen. The row as the theme draws it and each number are drawn once and kept, as
// the rows differ only in their state, picture and number; ForgetDrawings drops them (a new
// theme). The picture path is the item's data in PathRole. GUI thread.
class PageThumbnailDelegate : public PreviewItemDelegate
{
	Q_OBJECT

public:
	explicit PageThumbnailDelegate(QObject *parent);

	void paint(QPainter *painter, const QStyleOptionViewItem &option,
		   const QModelIndex &index) const override;

	// Forgets the pictures (a new document).
	void Clear() { pictures.clear(); }
	// Forgets the rows and numbers drawn (the theme, palette or font changed).
	void ForgetDrawings();
	// How many page pictures have been asked for.
	int PicturesRead() const { return pictures.size(); }

	// Apart from the page model's roles, which the page delegate reads.
	static constexpr int PathRole = Qt::UserRole + 32;

private:
	const QPixmap &Frame(const QStyleOptionViewItem &option, const QModelIndex &index,
			     qreal ratio) const;
	void DrawNumber(QPainter *painter, const QStyleOptionViewItem &option, int number,
			qreal ratio) const;

	mutable QHash<QString, PagePicture> pictures;
	// Keyed by size, state and palette (rows) and by number and palette (numbers).
	mutable QHash<QString, QPixmap> frames;
	mutable QHash<QString, QPixmap> numbers;
};
