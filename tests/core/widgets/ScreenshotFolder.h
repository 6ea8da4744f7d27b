#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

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
	// ShowPainted, then waits until the screen shows the widget as it paints itself (its
	// opaque pixels): a menu or dialog just opened is up before a picture is taken of it.
	static bool ShowsOnScreen(QWidget *widget, int timeoutMs = 5000);
	// Paints the window again and saves what the screen shows of it (and of extra, a
	// rectangle in screen coordinates such as an open drop-down list). Null on failure.
	QImage Take(QWidget *window, const QString &name, const QRect &extra = QRect()) const;

	// A screenshot that shows a window: not one flat colour, and a dark theme's
	// background at the given point.
	static bool LooksLikeAWindow(const QImage &image);
	static bool IsDark(const QImage &image, QPoint point);

	// A colour a picture must show: within 8 of each channel, on at least `share` of the
	// pixels of `area` (the whole picture when null).
	struct Colour {
		QRgb rgb;
		double share;
		const char *what;
		QRect area = QRect();
	};
	// What the picture lacks of the colours, one line each; empty when it shows them all.
	static QString MissingColours(const QImage &image, const std::vector<Colour> &colours);
	// Raises the widget's window and takes what the screen shows of the widget until it
	// shows every colour (a page still drawing, a window still coming up) or timeoutMs
	// passed, then saves the last picture as <name>.png. Returns what it lacked; empty when
	// it showed everything. Callers hold the "screen" lock, so no other test's window
	// covers theirs.
	QString TakeShowing(QWidget *widget, const QString &name,
			    const std::vector<Colour> &colours, int timeoutMs = 15000) const;

private:
	// Whether the window is shown and which of the program's windows lie over it, for a
	// window that did not show.
	static QString Covering(QWidget *window);
	QString folder;
};
