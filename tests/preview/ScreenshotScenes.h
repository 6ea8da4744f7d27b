#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

#include <obs.hpp>

struct CanvasFrame;

// What the preview's screenshots show on the canvas.

// A slide as a teacher might show one: a light page with a blue title bar (a sixth of the
// height) and its title in white. The caller draws the body.
QImage SlidePicture(int width, int height, const QString &title);

// The settings of a bold caption with an outline; colour as the text source stores it.
OBSDataAutoRelease CaptionSettings(const char *text, long long colour, int size);

// The canvas as libobs renders it now (kept in frame), scaled to fit the size; null when no
// frame came.
QPixmap CanvasPicture(QSize size, CanvasFrame &frame);
