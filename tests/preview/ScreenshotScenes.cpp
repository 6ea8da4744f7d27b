#include "ScreenshotScenes.h"
#include "ObsTestRuntime.h"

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

OBSDataAutoRelease CaptionSettings(const char *text, long long colour, int size)
{
	OBSDataAutoRelease caption = obs_data_create();
	obs_data_set_string(caption, "text", text);
	obs_data_set_int(caption, "color", colour);
	obs_data_set_bool(caption, "outline", true);
	OBSDataAutoRelease font = obs_data_create();
	obs_data_set_string(font, "face", "DejaVu Sans");
	obs_data_set_int(font, "size", size);
	obs_data_set_int(font, "flags", 1);
	obs_data_set_obj(caption, "font", font);
	return caption;
}

QPixmap CanvasPicture(QSize size, CanvasFrame &frame)
{
	frame = CaptureCanvas(6);
	if (frame.Empty())
		return QPixmap();
	QImage image(frame.rgba.data(), int(frame.width), int(frame.height),
		     QImage::Format_RGBA8888);
	return QPixmap::fromImage(
	    image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
