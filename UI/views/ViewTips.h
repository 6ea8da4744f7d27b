#pragma once

#include "BasicTips.h"

class QString;
class QWidget;

// A toast of the views (BasicTips, about a second or the seconds given), over the main window's central area
// ("mainWidget"), or over the window of `origin` while there is no main window. TipInfo
// tells of a muted or refused state, TipSuccess of an opened one.
void ShowViewTip(QWidget *origin, const QString &text, int level, int seconds = 1);
