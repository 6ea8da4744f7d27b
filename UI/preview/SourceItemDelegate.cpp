#include "SourceItemDelegate.h"
#include "SourceItemWidget.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace
{

SourceItemWidget *RowWidget(QObject *parent, const QModelIndex &index, QListWidget **list)
{
	*list = qobject_cast<QListWidget *>(parent);
	if (!*list)
		return nullptr;
	return qobject_cast<SourceItemWidget *>((*list)->itemWidget((*list)->item(index.row())));
}

} // namespace

SourceItemDelegate::SourceItemDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void SourceItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
			       const QModelIndex &index) const
{
	QStyledItemDelegate::paint(painter, option, index);
	QListWidget *list = nullptr;
	SourceItemWidget *widget = RowWidget(parent(), index, &list);
	if (!widget)
		return;
	widget->ShowSelected(option.state.testFlag(QStyle::State_Selected));
}

QSize SourceItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
	QListWidget *list = nullptr;
	SourceItemWidget *widget = RowWidget(parent(), index, &list);
	if (!widget) {
		// A row whose widget is not made yet keeps the height it was given.
		QListWidgetItem *item = list ? list->item(index.row()) : nullptr;
		return item ? QSize(list->viewport()->width(), item->sizeHint().height())
			    : QSize(0, 0);
	}
	widget->row = index.row();
	// The first scene cannot be deleted from its row.
	if (widget->delSceneBtn)
		widget->delSceneBtn->setVisible(index.row() != 0);
	// The viewport's width: a shown scroll bar must not cover the row's buttons.
	const QSize size(list->viewport()->width(), widget->sizeHint().height());
	QListWidgetItem *item = list->item(index.row());
	if (item->sizeHint() != size)
		item->setSizeHint(size);
	return size;
}
