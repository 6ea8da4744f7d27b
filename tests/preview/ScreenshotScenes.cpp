/*
 * Paints a sample slide, fills in caption settings, turns the rendered canvas into a pixmap, and
 * photographs a window until the shot agrees with the window's own painting. The helpers keep no
 * state between calls. A caller of the last one has to read uncovered as well as the image, since
 * running out of time still returns a picture.
 */
#include "ScreenshotScenes.h"
#include "ObsTestRuntime.h"
#include "ScreenshotFolder.h"

#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <cstdlib>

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
	// The QImage borrows the frame's bytes without copying them, so frame.rgba must stay unchanged
	// until the pixmap is made. Rows are read as width * 4 bytes with no padding.
	QImage image(frame.rgba.data(), int(frame.width), int(frame.height),
		     QImage::Format_RGBA8888);
	return QPixmap::fromImage(
	    image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

namespace
{

// Whether two pictures of a window agree but for a few pixels (a text caret's blink).
bool SamePicture(const QImage &shot, const QImage &painted)
{
	if (shot.size() != painted.size())
		return false;
	int differing = 0, sampled = 0;
	for (int y = 0; y < shot.height(); y += 2) {
		for (int x = 0; x < shot.width(); x += 2) {
			const QRgb a = shot.pixel(x, y), b = painted.pixel(x, y);
			++sampled;
			if (std::abs(qRed(a) - qRed(b)) > 24 ||
			    std::abs(qGreen(a) - qGreen(b)) > 24 ||
			    std::abs(qBlue(a) - qBlue(b)) > 24)
				++differing;
		}
	}
	// At most one sample in 200 may differ: a 400 x 300 picture gives 200 * 150 = 30000 samples,
	// so 150 differing ones pass and 151 fail.
	return differing * 200 <= sampled;
}

} // namespace

QImage TakeUncovered(const ScreenshotFolder &shots, QWidget *window, const QString &name,
		     bool &uncovered, const QRect &part)
{
	QElapsedTimer clock;
	clock.start();
	QImage shot;
	uncovered = false;
	while (!uncovered && clock.elapsed() < 15000) {
		window->raise();
		shot = shots.Take(window, name);
		if (shot.isNull())
			return shot;
		const QImage painted = window->grab().toImage().convertToFormat(shot.format());
		uncovered = part.isNull() ? SamePicture(shot, painted)
					  : SamePicture(shot.copy(part), painted.copy(part));
		// qWait runs the event loop, so the raise and pending repaints can take effect before the
		// next shot.
		if (!uncovered)
			QTest::qWait(50);
	}
	return shot;
}
