#include "ViewTips.h"

#include "OBSApp.h"

#include <QString>
#include <QWidget>

#include <obs.h>

namespace
{

ViewTipPresenter presenter = nullptr;

} // namespace

void SetViewTipPresenter(ViewTipPresenter newPresenter)
{
	presenter = newPresenter;
}

void ShowViewTip(QWidget *origin, const QString &text, int level)
{
	QWidget *parent = nullptr;
	if (QWidget *mainWindow = App()->GetMainWindow())
		parent = mainWindow->findChild<QWidget *>("mainWidget");
	if (!parent)
		parent = App()->GetMainWindow();
	if (!parent && origin)
		parent = origin->window();

	if (presenter)
		presenter(parent, text, level);
	else
		blog(LOG_INFO, "[views]: tip (level %d): %s", level, text.toUtf8().constData());
}
