#pragma once

#include <QImage>
#include <QString>

// A slide as a teacher might show one, for screenshots: a light page with a blue title bar
// (a tenth of the height and more) and its title in white. The caller draws the body.
QImage SlidePicture(int width, int height, const QString &title);
