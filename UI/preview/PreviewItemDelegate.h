#pragma once

#include <QCache>
#include <QStyledItemDelegate>

class previewItemWidget;

// The item delegate of a page list. A row of a list widget that carries a page widget is
// painted as usual, and the delegate writes the row's 1-based position into the widget, so
// the numbers follow the rows whatever their order; its parent must then be that list
// widget. A row of a page model (PageListModel) has no widget: the delegate paints it with
// one of a few page widgets it keeps, by picture, for the rows that show. GUI thread.
class PreviewItemDelegate : public QStyledItemDelegate
{
	Q_OBJECT

public:
	explicit PreviewItemDelegate(QObject *parent);
	~PreviewItemDelegate() override;

	void paint(QPainter *painter, const QStyleOptionViewItem &option,
		   const QModelIndex &index) const override;
	QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

	// Page widgets made so far for model rows: they are made only for rows painted.
	int PagesMade() const { return pagesMade; }

private:
	void PaintPage(QPainter *painter, const QRect &rect, const QString &picture,
		       int number) const;

	// Keyed by picture path; each keeps its decoded picture.
	mutable QCache<QString, previewItemWidget> pages;
	mutable int pagesMade = 0;
};
