#include "ScreenshotFolder.h"

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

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

// The screen shows what the widget painted: its opaque pixels, all but a few within 24 of
// each channel.
bool ShowsPainted(const QImage &shown, const QImage &painted)
{
	if (shown.size() != painted.size())
		return false;
	int sampled = 0;
	int differing = 0;
	for (int y = 0; y < painted.height(); ++y) {
		for (int x = 0; x < painted.width(); ++x) {
			const QRgb want = painted.pixel(x, y);
			if (qAlpha(want) != 255)
				continue;
			const QRgb got = shown.pixel(x, y);
			++sampled;
			if (std::abs(qRed(want) - qRed(got)) > 24 ||
			    std::abs(qGreen(want) - qGreen(got)) > 24 ||
			    std::abs(qBlue(want) - qBlue(got)) > 24)
				++differing;
		}
	}
	return sampled > 0 && differing * 100 <= sampled;
}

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
	// Bounds for a busy machine, whose X server serves the software rendering of other
	// tests on the same two cores. Once beside a build, a window shown the size of the whole
	// screen was neither exposed nor painted within these bounds: another test's window
	// mapped over it in the same moment is the likeliest cause, so the window is raised
	// above the others and waited for once more.
	for (int attempt = 0; attempt < 2; ++attempt) {
		PaintCounter counter;
		window->installEventFilter(&counter);
		if (!window->isVisible())
			window->show();
		else if (attempt > 0)
			window->raise();
		window->update();
		const bool exposed = QTest::qWaitForWindowExposed(window, 10000);
		QElapsedTimer clock;
		clock.start();
		while (counter.count == 0 && clock.elapsed() < 5000)
			QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
		window->removeEventFilter(&counter);
		if (exposed && counter.count > 0)
			return true;
		std::fprintf(stderr, "the window '%s' was %s\n",
			     qPrintable(window->objectName().isEmpty()
					    ? window->metaObject()->className()
					    : window->objectName()),
			     exposed ? "exposed but not painted" : "not exposed");
	}
	return false;
}

QString ScreenshotFolder::Covering(QWidget *window)
{
	QStringList over;
	const QPoint middle = window->geometry().center();
	for (QWidget *other : QApplication::topLevelWidgets()) {
		if (other != window && other->isVisible() && other->geometry().contains(middle))
			over << QStringLiteral("%1 %2").arg(
			    QLatin1String(other->metaObject()->className()), other->objectName());
	}
	return QStringLiteral("%1, %2; the program's other windows at its middle: %3")
	    .arg(QLatin1String(window->isVisible() ? "visible" : "hidden"),
		 QLatin1String(window->windowHandle() ? "with its native window"
						      : "without a native window"),
		 over.isEmpty() ? QStringLiteral("none") : over.join(QStringLiteral(", ")));
}

bool ScreenshotFolder::ShowsOnScreen(QWidget *widget, int timeoutMs)
{
	if (!ShowPainted(widget))
		return false;
	QScreen *screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
	return QTest::qWaitFor(
	    [&] {
		    QImage painted =
			widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
		    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
		    QImage shown =
			screen->grabWindow(0, at.x(), at.y(), widget->width(), widget->height())
			    .toImage()
			    .convertToFormat(QImage::Format_RGB32);
		    if (shown.size() != painted.size())
			    shown = shown.scaled(painted.size());
		    return ShowsPainted(shown, painted);
	    },
	    timeoutMs);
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

QString ScreenshotFolder::MissingColours(const QImage &image, const std::vector<Colour> &colours)
{
	if (image.isNull())
		return QStringLiteral("no picture");
	QStringList missing;
	for (const Colour &colour : colours) {
		const QRect area = colour.area.isNull() ? image.rect() : colour.area & image.rect();
		qint64 near = 0;
		for (int y = area.top(); y <= area.bottom(); ++y) {
			for (int x = area.left(); x <= area.right(); ++x) {
				const QRgb pixel = image.pixel(x, y);
				near += qAbs(qRed(pixel) - qRed(colour.rgb)) <= 8 &&
					qAbs(qGreen(pixel) - qGreen(colour.rgb)) <= 8 &&
					qAbs(qBlue(pixel) - qBlue(colour.rgb)) <= 8;
			}
		}
		const double share =
		    area.isEmpty() ? 0 : double(near) / (area.width() * area.height());
		if (share < colour.share)
			missing << QStringLiteral("%1 (%2) on %3% of the picture, not %4%")
				       .arg(colour.what)
				       .arg(QColor(colour.rgb).name())
				       .arg(share * 100, 0, 'f', 1)
				       .arg(colour.share * 100, 0, 'f', 1);
	}
	return missing.join('\n');
}

QString ScreenshotFolder::TakeShowing(QWidget *widget, const QString &name,
				      const std::vector<Colour> &colours, int timeoutMs) const
{
	QWidget *window = widget->window();
	if (!window->isVisible())
		window->show();
	// Raised before the wait: a window that another lies over whole is never exposed.
	// An open menu would close (and the shot lose it) when the window became active.
	if (!QApplication::activePopupWidget()) {
		window->raise();
		window->activateWindow();
	}
	// A bound for a busy machine. Once in a while the window stayed unexposed for all of it,
	// though raised, with Qt holding it visible: it is raised again every two seconds, and
	// once shown again from hidden, which maps it anew. The log says when that was needed.
	QElapsedTimer waited;
	waited.start();
	bool shownAgain = false;
	while (!QTest::qWaitForWindowExposed(window, 2000)) {
		if (waited.elapsed() >= 15000)
			return QStringLiteral("the window did not show (%1)").arg(Covering(window));
		if (!shownAgain && waited.elapsed() >= 6000) {
			std::fprintf(
			    stderr, "the window '%s' was not exposed in 6 s (%s); shown again\n",
			    qPrintable(window->objectName()), qPrintable(Covering(window)));
			shownAgain = true;
			window->hide();
			window->show();
		}
		if (!QApplication::activePopupWidget())
			window->raise();
	}
	QElapsedTimer clock;
	clock.start();
	QImage image;
	QString missing;
	do {
		QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
		const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
		QScreen *screen =
		    window->screen() ? window->screen() : QGuiApplication::primaryScreen();
		image =
		    screen->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height())
			.toImage();
		missing = MissingColours(image, colours);
	} while (!missing.isEmpty() && clock.elapsed() < timeoutMs);
	if (!image.isNull())
		image.save(Path(name));
	return missing;
}
