#pragma once

#include "PagePicture.h"

#include <QCache>
#include <QFont>
#include <QFontMetrics>
#include <QStyledItemDelegate>

#include <optional>

// The item delegate of a page list. A row of a list widget that carries a page widget is
// painted as usual, and the delegate writes the row's 1-based position into the widget, so
// the numbers follow the rows whatever their order; its parent must then be that list
// widget. A row of a page model (PageListModel) has no widget: the delegate paints it as a
// page widget looks, straight with the painter: the page's picture (a white page for an
// empty path) 4 pixels in from the row's edges, and its number in a rounded dark box at the
// bottom right. The pictures of the rows painted last are kept, decoded at their size.
// GUI thread.
class PreviewItemDelegate : public QStyledItemDelegate
{
	Q_OBJECT

public:
	explicit PreviewItemDelegate(QObject *parent);
	~PreviewItemDelegate() override;

	void paint(QPainter *painter, const QStyleOptionViewItem &option,
		   const QModelIndex &index) const override;
	QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

	// Pages whose pictures were taken up so far for model rows: only for rows painted.
	int PagesMade() const { return pagesMade; }

	// A page in a row's rectangle: its picture, 4 pixels in from every side (white for an
	// empty path), from the picture given (null: nothing is drawn).
	static void PaintPicture(QPainter *painter, const QRect &rect, bool blank,
				 const QPixmap &picture);
	// The page's number at the bottom right of a row's rectangle, as a page widget shows
	// it: white 11-pixel digits in a box of 60% black with 3-pixel round corners.
	void PaintNumber(QPainter *painter, const QStyleOptionViewItem &option, int number) const;
	// The rectangle a row's picture fills.
	static QRect PictureRect(const QRect &row);

private:
	// Keyed by picture path.
	mutable QCache<QString, PagePicture> pictures;
	mutable int pagesMade = 0;
	// The rows' font, and the number's font and metrics made from it.
	mutable QFont rowFont;
	mutable QFont numberFont;
	mutable std::optional<QFontMetrics> numberMetrics;
};
