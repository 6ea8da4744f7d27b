#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A private HOME for the web engine: its NSS database (~/.pki/nssdb, where the engine
// looks for trusted CAs) is a copy of the local service's nssdb/, which trusts the
// service's CA and no other. Create it before the web engine starts (before the
// application object); HOME is restored when it ends.
class WebTrustHome {
public:
	explicit WebTrustHome(const QString &serviceStateDir);
	~WebTrustHome();

	bool IsReady() const { return ready; }
	QString Problem() const { return problem; }

private:
	QTemporaryDir dir;
	QByteArray oldHome;
	bool hadHome;
	bool ready = false;
	QString problem;
};
