/*
 * Copies a certificate database into a temporary home and points HOME there until destruction.
 */
#include "WebTrustHome.h"

#include <QDir>
#include <QFile>

WebTrustHome::WebTrustHome(const QString &serviceStateDir)
	: oldHome(qgetenv("HOME")), hadHome(qEnvironmentVariableIsSet("HOME"))
{
	const QDir source(serviceStateDir + "/nssdb");
	const QString target = dir.path() + "/.pki/nssdb";
	const QStringList files = source.entryList(QDir::Files);
	// A missing folder lists as empty too, so both cases end here.
	if (files.isEmpty()) {
		problem = "no NSS database in " + source.path() + " (is certutil installed?)";
		return;
	}
	QDir().mkpath(target);
	for (const QString &name : files) {
		if (!QFile::copy(source.filePath(name), target + "/" + name)) {
			problem = "cannot copy " + source.filePath(name);
			return;
		}
	}
	// Set only after every copy succeeded: on failure HOME keeps its old value.
	qputenv("HOME", dir.path().toUtf8());
	ready = true;
}

WebTrustHome::~WebTrustHome()
{
	if (hadHome)
		qputenv("HOME", oldHome);
	else
		qunsetenv("HOME");
}
