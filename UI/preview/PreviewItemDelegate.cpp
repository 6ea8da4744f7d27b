#include "PreviewItemDelegate.h"
#include "previewItemWidget.h"

#include <QListWidget>

PreviewItemDelegate::PreviewItemDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

PreviewItemDelegate::~PreviewItemDelegate() = default;

void PreviewItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
				const QModelIndex &index) const
{
	QStyledItemDelegate::paint(painter, option, index);
	auto *list = qobject_cast<QListWidget *>(parent());
	if (!list)
		return;
	auto *page = qobject_cast<previewItemWidget *>(list->itemWidget(list->item(index.row())));
	if (!page)
		return;
	page->SetNumber(index.row() + 1);
}
