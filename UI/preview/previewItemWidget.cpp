#include "previewItemWidget.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

previewItemWidget::previewItemWidget(QString path) : imagePath(std::move(path))
{
	auto *layout = new QVBoxLayout(this);
	layout->setContentsMargins(0, 0, 2, 2);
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
	return QRect(4, 4, width() - 8, height() - 8);
}

const QPixmap &previewItemWidget::Picture(const QRect &rect)
{
	const qreal ratio = devicePixelRatioF();
	const QSize size(int(std::lround(rect.width() * ratio)),
			 int(std::lround(rect.height() * ratio)));
	if (size == pictureSize && (!pictureMissing || !FileChangedSinceTried()))
		return picture;
	pictureSize = size;
	picture = QPixmap();
	QImageReader reader(imagePath);
	reader.setAutoTransform(true);
	if (reader.canRead() && size.isValid() && !size.isEmpty()) {
		// JPEG decodes straight to the smaller size.
		reader.setScaledSize(size);
		const QImage image = reader.read();
		if (!image.isNull())
			picture = QPixmap::fromImage(image);
	}
	picture.setDevicePixelRatio(ratio);
	pictureMissing = picture.isNull();
	if (pictureMissing) {
		const QFileInfo file(imagePath);
		triedModified = file.lastModified();
		triedSize = file.exists() ? file.size() : -1;
	}
	return picture;
}

bool previewItemWidget::FileChangedSinceTried() const
{
	const QFileInfo file(imagePath);
	return file.exists() && (file.size() != triedSize || file.lastModified() != triedModified);
}

void previewItemWidget::paintEvent(QPaintEvent *)
{
	QPainter painter(this);
	const QRect rect = PictureRect();
	if (imagePath.isEmpty()) {
		painter.fillRect(rect, QColor(255, 255, 255, 255));
		return;
	}
	const QPixmap &shown = Picture(rect);
	if (!shown.isNull())
		painter.drawPixmap(rect, shown);
}
