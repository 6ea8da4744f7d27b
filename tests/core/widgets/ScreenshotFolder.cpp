#include "ScreenshotFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QWidget>

namespace
{

// Counts the paint events a window handles.
class PaintCounter : public QObject
{
public:
	int count = 0;
	bool eventFilter(QObject *, QEvent *event) override
	{
		if (event->type() == QEvent::Paint)
			count++;
		return false;
	}
};

} // namespace

ScreenshotFolder::ScreenshotFolder()
{
	folder = qEnvironmentVariable("KORVO_BINARY_DIR", QDir::currentPath()) + "/screenshots";
	QDir().mkpath(folder);
}

QString ScreenshotFolder::Path(const QString &name) const
{
	return folder + "/" + name + ".png";
}

bool ScreenshotFolder::ShowPainted(QWidget *window)
{
	PaintCounter counter;
	window->installEventFilter(&counter);
	if (!window->isVisible())
		window->show();
	else
		window->update();
	bool exposed = QTest::qWaitForWindowExposed(window);
	QElapsedTimer clock;
	clock.start();
	while (counter.count == 0 && clock.elapsed() < 5000)
		QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
	window->removeEventFilter(&counter);
	return exposed && counter.count > 0;
}

QImage ScreenshotFolder::Take(QWidget *window, const QString &name, const QRect &extra) const
{
	if (!ShowPainted(window))
		return QImage();
	window->repaint();
	QCoreApplication::processEvents();
	QRect area = window->frameGeometry();
	if (!extra.isNull())
		area = area.united(extra);
	QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
	QImage image =
	    screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
	if (image.isNull() || !image.save(Path(name)))
		return QImage();
	return image;
}

bool ScreenshotFolder::LooksLikeAWindow(const QImage &image)
{
	if (image.isNull())
		return false;
	QSet<QRgb> colours;
	for (int y = 0; y < image.height(); y += 4) {
		for (int x = 0; x < image.width(); x += 4)
			colours.insert(image.pixel(x, y));
	}
	return colours.size() > 8;
}

bool ScreenshotFolder::IsDark(const QImage &image, QPoint point)
{
	return qGray(image.pixel(point)) < 64;
}
