/*
 * Paints the background and title bar of a sample slide, with every vertical measure derived from
 * the height.
 */
#include "SlidePicture.h"

#include <QLinearGradient>
#include <QPainter>

QImage SlidePicture(int width, int height, const QString &title)
{
	QImage slide(width, height, QImage::Format_RGB32);
	QPainter painter(&slide);
	QLinearGradient page(0, 0, 0, height);
	page.setColorAt(0, QColor("#f4f6fb"));
	page.setColorAt(1, QColor("#dfe6f3"));
	painter.fillRect(slide.rect(), page);
	// A height of 720 gives a bar of 120, title letters of 60 and a left inset of 48.
	const int bar = height / 6;
	painter.fillRect(QRect(0, 0, width, bar), QColor("#2f7cf6"));
	painter.setPen(Qt::white);
	QFont font = painter.font();
	font.setPixelSize(bar / 2);
	font.setBold(true);
	painter.setFont(font);
	painter.drawText(QRect(bar * 2 / 5, 0, width - bar, bar), Qt::AlignVCenter, title);
	return slide;
}
