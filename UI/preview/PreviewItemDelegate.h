#pragma once

#include <QStyledItemDelegate>

// The item delegate of a page list: paints the row as usual, then writes the row's 1-based
// position into the row's page widget, so the numbers follow the rows whatever their order.
// Its parent must be the list widget that uses it. GUI thread.
class PreviewItemDelegate : public QStyledItemDelegate
{
	Q_OBJECT

public:
	explicit PreviewItemDelegate(QObject *parent);
	~PreviewItemDelegate() override;

	void paint(QPainter *painter, const QStyleOptionViewItem &option,
		   const QModelIndex &index) const override;
};
