#pragma once

#include "PagePicture.h"
#include "PreviewItemDelegate.h"

#include <QHash>
#include <QString>

// Draws the thumbnails of the document player's page strip over the page delegate: the
// row as the theme draws it, the page's picture (a white page for the whiteboard) and the
// page's number at its bottom right. A page's picture is read when the page is first
// drawn, at the size it is drawn, and kept, so a long document's strip costs only the
// pages seen. The picture path is the item's data in PathRole. GUI thread.
class PageThumbnailDelegate : public PreviewItemDelegate
{
	Q_OBJECT

public:
	explicit PageThumbnailDelegate(QObject *parent);

	void paint(QPainter *painter, const QStyleOptionViewItem &option,
		   const QModelIndex &index) const override;

	// Forgets the pictures (a new document).
	void Clear() { pictures.clear(); }
	// How many page pictures have been asked for.
	int PicturesRead() const { return pictures.size(); }

	static constexpr int PathRole = Qt::UserRole + 1;

private:
	mutable QHash<QString, PagePicture> pictures;
};
