#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

// The local stand-in of the cloud service as a test sees it: the ports and files of the
// instance the CTest fixture started (service.json in $KORVO_LOCAL_SERVICE_DIR) and its
// admin API. Failed admin calls count as test failures.
class LocalService {
public:
	LocalService();

	// False when no service is running for this test run; Problem() says why.
	bool IsAvailable() const { return available; }
	QString Problem() const { return problem; }

	int Port(const QString &listener) const;
	// tools/local-service of the tree the service runs from.
	QString ToolsDir() const;
	int ApiPort() const { return Port("api"); }
	// "127.0.0.1:<api port>", the host the endpoints file names for every service host.
	std::string ApiHost() const;
	// "https://127.0.0.1:<api port>" + pathAndQuery
	std::string ApiUrl(const std::string &pathAndQuery) const;
	// The certificate authority of the service's TLS certificate.
	std::string CaPath() const;
	std::string StateDir() const { return stateDir.toStdString(); }

	// Rules, recorded requests and module state back to the start; strict sign checks.
	void Reset() const;
	// One reply or fault (see korvo_service/rules.py for the keys); returns it with its id.
	QJsonObject AddRule(const QJsonObject &rule) const;
	void ClearRules() const;
	// Recorded requests, oldest first, optionally only those for one path.
	QJsonArray Requests(const QString &path = QString()) const;
	// Waits up to timeoutMs for a request for path to be recorded; returns the last one.
	QJsonObject WaitForRequest(const QString &path, int timeoutMs) const;
	void SetSignCheck(const QString &mode) const;

	// Any admin route, for the routes later service modules add. body is sent as JSON
	// unless undefined; the reply is parsed as JSON.
	QJsonValue Admin(const char *method, const QString &path,
			 const QJsonValue &body = QJsonValue(QJsonValue::Undefined)) const;

private:
	bool available = false;
	QString problem;
	QString stateDir;
	QJsonObject description;
};

// The local service goes away in the middle of a test and comes back. Begin() stops it:
// killed, as a crash whose clients hear no goodbye, or stopped, closing its connections.
// End() starts it again on the same ports with the same certificate, so a client that kept
// its addresses and its trust finds it again; what the service kept (chat tokens, rooms,
// rules, recorded requests, live streams) starts afresh, as after a real restart. An outage
// the test has not ended ends with the object, so the tests after it find the service
// running. Failures count as test failures.
class ServiceOutage {
public:
	enum class How { Kill, Stop };

	explicit ServiceOutage(const LocalService &service);
	~ServiceOutage();
	ServiceOutage(const ServiceOutage &) = delete;
	ServiceOutage &operator=(const ServiceOutage &) = delete;

	bool Begin(How how = How::Kill);
	bool End();
	// Begin() and End() at once.
	bool Restart(How how = How::Kill);
	bool IsOn() const { return on; }

private:
	bool Run(const QString &script, const QStringList &arguments);

	QString stateDir;
	QString tools;
	bool on = false;
};

// A local service of a program's own, for a benchmark that runs outside CTest: started in a
// temporary folder from the tools of the source tree, with KORVO_LOCAL_SERVICE_DIR and
// KORVOLIVE_ENDPOINTS pointing at it (a LocalService made afterwards finds it), and stopped
// when this goes.
class OwnLocalService {
public:
	explicit OwnLocalService(const QString &sourceTree);
	~OwnLocalService();

	bool IsRunning() const { return running; }
	QString StateDir() const { return state.path(); }

private:
	QTemporaryDir state;
	QString tools;
	bool running = false;
};
