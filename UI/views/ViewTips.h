#pragma once

class QString;
class QWidget;

// Toasts of the views, shown over the main window's central area ("mainWidget"), or over
// the window of the widget that asks when there is no main window. Level 1 is a muted or
// refused state, level 2 an opened one.
void ShowViewTip(QWidget *origin, const QString &text, int level);

// Who draws the toast: (parent, text, level). Installed once at start-up; without one a
// toast is only logged.
using ViewTipPresenter = void (*)(QWidget *parent, const QString &text, int level);
void SetViewTipPresenter(ViewTipPresenter presenter);
