/*
 * Decides by scheme which addresses go to the desktop and which the web engine loads; both checks
 * compare the scheme in lower case.
 */
#include "WebDesktopLinks.h"

#include <QDesktopServices>
#include <QUrl>

#include <util/base.h>

namespace {

bool IsWebScheme(const QString &scheme)
{
	return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

bool OpenWebUrlOnDesktop(const QUrl &url, const char *what)
{
	const QString scheme = url.scheme().toLower();
	if (!IsWebScheme(scheme) || url.host().isEmpty()) {
		// The scheme alone: the rest of the address may carry anything.
		blog(LOG_WARNING, "[webview]: refused to hand a %s with scheme \"%s\" to the desktop",
		     what, scheme.left(32).toUtf8().constData());
		return false;
	}
	return QDesktopServices::openUrl(url);
}

bool IsEngineScheme(const QUrl &url)
{
	const QString scheme = url.scheme().toLower();
	return IsWebScheme(scheme) || scheme == QLatin1String("about") ||
	       scheme == QLatin1String("data") || scheme == QLatin1String("blob") ||
	       scheme == QLatin1String("qrc") || scheme == QLatin1String("file");
}
