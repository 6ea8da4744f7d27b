#pragma once

#include <QImage>
#include <QRect>
#include <QString>

class QWidget;

// Whole-window screenshots as a user sees them, taken from the X screen, kept as PNG in
// <build>/screenshots (the artefacts of the run; scripts/screenshots.sh copies the ones the
// README shows).
class ScreenshotFolder
{
public:
	ScreenshotFolder();

	QString Path(const QString &name) const;
	// Shows the window (once) and waits until it is on screen and painted.
	static bool ShowPainted(QWidget *window);
	// Paints the window again and saves what the screen shows of it (and of extra, a
	// rectangle in screen coordinates such as an open drop-down list). Null on failure.
	QImage Take(QWidget *window, const QString &name, const QRect &extra = QRect()) const;

	// A screenshot that shows a window: not one flat colour, and a dark theme's
	// background at the given point.
	static bool LooksLikeAWindow(const QImage &image);
	static bool IsDark(const QImage &image, QPoint point);

private:
	QString folder;
};
