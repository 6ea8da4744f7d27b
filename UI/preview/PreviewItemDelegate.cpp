#include "PreviewItemDelegate.h"
#include "PageListModel.h"
#include "previewItemWidget.h"

#include <QLayout>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>

namespace
{

// Enough for the rows a page list shows at once, and those beside them when it scrolls.
const int keptPages = 64;

} // namespace

PreviewItemDelegate::PreviewItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent), pages(keptPages)
{
}

PreviewItemDelegate::~PreviewItemDelegate() = default;

void PreviewItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
				const QModelIndex &index) const
{
	QStyledItemDelegate::paint(painter, option, index);
	const QVariant number = index.data(PageListModel::PageNumberRole);
	if (number.isValid()) {
		PaintPage(painter, option.rect,
			  index.data(PageListModel::PicturePathRole).toString(), number.toInt());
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

void PreviewItemDelegate::PaintPage(QPainter *painter, const QRect &rect, const QString &picture,
				    int number) const
{
	previewItemWidget *page = pages.object(picture);
	if (!page) {
		page = new previewItemWidget(picture);
		// Never shown: it only paints, styled by the theme as a row's page would be.
		page->setAttribute(Qt::WA_DontShowOnScreen);
		pages.insert(picture, page);
		++pagesMade;
	}
	page->SetNumber(number);
	if (page->size() != rect.size())
		page->resize(rect.size());
	// Places the number, whose width follows its digits.
	page->layout()->activate();
	// Rendered apart and then drawn: a widget rendered straight into the painter of a
	// window's paint is not drawn on every platform.
	const qreal ratio = painter->device()->devicePixelRatioF();
	QPixmap shown(rect.size() * ratio);
	shown.setDevicePixelRatio(ratio);
	shown.fill(Qt::transparent);
	page->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
	painter->drawPixmap(rect.topLeft(), shown);
}
