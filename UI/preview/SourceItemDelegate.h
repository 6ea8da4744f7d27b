#pragma once

#include <QStyledItemDelegate>

// The item delegate of the panel's two lists. It paints the row's background and keeps
// the row widget's title in the colour of the row's selection; its size hint is the
// list's width by the row widget's height, which it also stores as the item's size hint
// and uses to tell each row widget its index. GUI thread.
class SourceItemDelegate : public QStyledItemDelegate
{
	Q_OBJECT

public:
	explicit SourceItemDelegate(QObject *parent);

	void paint(QPainter *painter, const QStyleOptionViewItem &option,
		   const QModelIndex &index) const override;
	QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
