#include "CustomWebPage.h"
#include "WebDesktopLinks.h"

#include <util/base.h>

CustomWebPage::CustomWebPage(QWebEngineProfile *profile, QObject *parent)
	: QWebEnginePage(profile, parent)
{
	// A new load clears the mark of an earlier refusal that reported nothing.
	connect(this, &QWebEnginePage::loadStarted, this, [this]() { refusedNavigation = false; });
}

bool CustomWebPage::TakeRefusedNavigation()
{
	bool refused = refusedNavigation;
	refusedNavigation = false;
	return refused;
}

bool CustomWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type,
					    bool isMainFrame)
{
	if (IsEngineScheme(url))
		return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);

	blog(LOG_WARNING, "[webview]: refused to hand a link with scheme \"%s\" to the desktop",
	     url.scheme().left(32).toUtf8().constData());
	if (isMainFrame)
		refusedNavigation = true;
	return false;
}
