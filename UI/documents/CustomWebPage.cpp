/*
 * Decides which navigations a web page may make and remembers why one failed.
 * acceptNavigationRequest marks refusals in the main frame through NoteRefusal, and
 * TakeRefusedNavigation hands that mark out once; certificateError keeps a text instead. The
 * loadStarted handler clears both when a real new load begins.
 */
#include "CustomWebPage.h"
#include "WebDesktopLinks.h"

#include <QWebEngineCertificateError>

#include <util/base.h>

CustomWebPage::CustomWebPage(QWebEngineProfile *profile, QObject *parent)
	: QWebEnginePage(profile, parent)
{
	// A new load clears the mark of an earlier refusal that reported nothing.
	connect(this, &QWebEnginePage::loadStarted, this, [this]() {
		// The first load start after a refusal, for the page left in place, belongs to the refusal
		// and keeps the mark; a second one is a real load and clears it.
		if (refusedNavigation && !refusalStarted && requestedUrl() == refusedFrom) {
			refusalStarted = true;
			return;
		}
		refusedNavigation = false;
		certificateProblem.clear();
	});
}

bool CustomWebPage::TakeRefusedNavigation()
{
	bool refused = refusedNavigation;
	refusedNavigation = false;
	refusalStarted = false;
	return refused;
}

bool CustomWebPage::certificateError(const QWebEngineCertificateError &error)
{
	QString description = error.errorDescription();
	if (description.endsWith('.'))
		description.chop(1);
	certificateProblem = error.url().host() + ": " + description;
	blog(LOG_WARNING, "[webview]: the certificate of %s is not trusted: %s",
	     error.url().host().toUtf8().constData(),
	     error.errorDescription().toUtf8().constData());
	return false;
}

bool CustomWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type,
					    bool isMainFrame)
{
	if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) {
		// Pages load only over HTTPS, whose certificate the engine checks.
		blog(LOG_WARNING, "[webview]: refused to load a page of %s over plain HTTP",
		     url.host().left(64).toUtf8().constData());
		NoteRefusal(isMainFrame);
		return false;
	}
	if (IsEngineScheme(url))
		return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);

	blog(LOG_WARNING, "[webview]: refused to hand a link with scheme \"%s\" to the desktop",
	     url.scheme().left(32).toUtf8().constData());
	NoteRefusal(isMainFrame);
	return false;
}

void CustomWebPage::NoteRefusal(bool isMainFrame)
{
	if (!isMainFrame)
		return;
	refusedNavigation = true;
	// The refused address was not loaded, so url() is still the page before.
	refusedFrom = url();
	refusalStarted = false;
}
