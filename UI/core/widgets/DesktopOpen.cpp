#include "DesktopOpen.h"
#include "BasicTips.h"
#include "OBSApp.h"

#include <QDesktopServices>
#include <QUrl>

#include <util/base.h>

bool OpenOnDesktop(const QUrl &url, QWidget *tipParent)
{
	if (QDesktopServices::openUrl(url))
		return true;
	const bool local = url.isLocalFile();
	const QString shown = local ? url.toLocalFile() : url.toString();
	// The scheme alone: the rest of an address may carry a sign or a password.
	blog(LOG_WARNING, "[desktop]: no program could be started to open a %s",
	     local ? "local file" : url.scheme().left(16).toUtf8().constData());
	if (tipParent)
		BasicTips::ShowPathTip(tipParent, QTStr(local ? "NoFileManager" : "NoWebBrowser"),
				       shown, TipWarning, 8, false);
	return false;
}
