#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

#include <obs.hpp>

struct CanvasFrame;
class QWidget;
class ScreenshotFolder;

// What the preview's screenshots show on the canvas.

// A slide as a teacher might show one: a light page with a blue title bar (a sixth of the
// height) and its title in white. The caller draws the body.
QImage SlidePicture(int width, int height, const QString &title);

// The settings of a bold caption with an outline; colour as the text source stores it.
OBSDataAutoRelease CaptionSettings(const char *text, long long colour, int size);

// The canvas as libobs renders it now (kept in frame), scaled to fit the size; null when no
// frame came.
QPixmap CanvasPicture(QSize size, CanvasFrame &frame);

// The window's screenshot once the screen shows it uncovered: other tests on the same X
// display may map their windows over it, so the window is raised and the shot taken again
// until it matches what the window paints (its own widgets only), for at most 15 s. The
// last shot taken, null when none could be taken; uncovered tells whether it matched. With
// a part (in the window's coordinates), only that part is compared: native child windows,
// such as a display that libobs draws, are not in what the window paints.
QImage TakeUncovered(const ScreenshotFolder &shots, QWidget *window, const QString &name,
		     bool &uncovered, const QRect &part = QRect());
