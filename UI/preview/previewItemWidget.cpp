/*
 * Paints a page picture inside a margin, under a number label. The layout places the label, while
 * paintEvent asks PagePicture for a pixmap of the current size and pixel ratio.
 */
#include "previewItemWidget.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

previewItemWidget::previewItemWidget(QString path) : picture(std::move(path))
{
	auto *layout = new QVBoxLayout(this);
	layout->setContentsMargins(0, 0, 2, 2);
	// Takes up the spare height, which pushes the label to the bottom.
	layout->addStretch();
	indexLabel = new QLabel(this);
	indexLabel->setObjectName("indexLabel");
	indexLabel->setAlignment(Qt::AlignCenter);
	indexLabel->setMinimumSize(16, 6);
	layout->addWidget(indexLabel, 0, Qt::AlignRight | Qt::AlignBottom);
}

previewItemWidget::~previewItemWidget() = default;

void previewItemWidget::SetNumber(int number)
{
	const QString text = QString("%1").arg(number);
	if (indexLabel->text() != text)
		indexLabel->setText(text);
}

QRect previewItemWidget::PictureRect() const
{
	// A 108 by 88 widget gives 100 by 80 at (4, 4).
	return QRect(4, 4, width() - 8, height() - 8);
}

void previewItemWidget::paintEvent(QPaintEvent *)
{
	QPainter painter(this);
	const QRect rect = PictureRect();
	if (picture.Path().isEmpty()) {
		painter.fillRect(rect, QColor(255, 255, 255, 255));
		return;
	}
	const QPixmap &shown = picture.At(rect.size(), devicePixelRatioF(), this);
	// With a null pixmap nothing is drawn.
	if (!shown.isNull())
		painter.drawPixmap(rect, shown);
}
