#pragma once

class QString;
class QWidget;

// A toast of the views (BasicTips, about a second), over the main window's central area
// ("mainWidget"), or over the window of `origin` while there is no main window. Level 1
// tells of a muted or refused state, level 2 of an opened one.
void ShowViewTip(QWidget *origin, const QString &text, int level);
