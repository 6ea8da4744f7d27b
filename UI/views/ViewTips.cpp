#include "ViewTips.h"

#include "BasicTips.h"
#include "OBSApp.h"

#include <QString>
#include <QWidget>

void ShowViewTip(QWidget *origin, const QString &text, int level)
{
	QWidget *parent = App()->GetMainWindow();
	if (parent) {
		if (QWidget *central = parent->findChild<QWidget *>("mainWidget"))
			parent = central;
	} else if (origin) {
		parent = origin->window();
	}
	BasicTips::ShowTips(parent, text, level);
}
