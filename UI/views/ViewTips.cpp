/*
 * Picks the toast's parent in steps: the main window's "mainWidget", the main window itself, the
 * window of `origin`, and null without either.
 */
#include "ViewTips.h"

#include "BasicTips.h"
#include "OBSApp.h"

#include <QString>
#include <QWidget>

void ShowViewTip(QWidget *origin, const QString &text, int level, int seconds)
{
	QWidget *parent = App()->GetMainWindow();
	if (parent) {
		if (QWidget *central = parent->findChild<QWidget *>("mainWidget"))
			parent = central;
	} else if (origin) {
		parent = origin->window();
	}
	BasicTips::ShowTipsEx(parent, text, level, 0, seconds, false, false, false);
}
