/*
 * Drives a local test service from tests: finds it through a state folder named in the
 * environment, reads its ports from service.json, and gives it orders over plain HTTP on its admin
 * port, while URLs for its API use HTTPS. Each admin operation goes through Admin, which records a
 * test failure when a request goes wrong. The other classes run the service's shell scripts, one
 * to take a running service down and bring it back, one to start a service of its own and stop it
 * at the end.
 */
#include "LocalService.h"

#include <QProcess>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QThread>
#include <QUrl>

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace {

// curl may hand over a reply in several pieces, and a return value other than the piece's size
// would abort the transfer.
size_t CollectReply(char *data, size_t size, size_t count, void *reply)
{
	static_cast<std::string *>(reply)->append(data, size * count);
	return size * count;
}

} // namespace

LocalService::LocalService()
{
	stateDir = qEnvironmentVariable("KORVO_LOCAL_SERVICE_DIR");
	if (stateDir.isEmpty()) {
		// No test failure is recorded here; the reason is kept in problem for the caller to
		// report.
		problem = "KORVO_LOCAL_SERVICE_DIR is not set (run the test through CTest)";
		return;
	}
	QFile file(stateDir + "/service.json");
	if (!file.open(QIODevice::ReadOnly)) {
		problem = "no running local service in " + stateDir;
		return;
	}
	description = QJsonDocument::fromJson(file.readAll()).object();
	available = Port("api") > 0 && Port("admin") > 0;
	if (!available)
		problem = "service.json in " + stateDir + " names no ports";
	curl_global_init(CURL_GLOBAL_ALL);
}

int LocalService::Port(const QString &listener) const
{
	QJsonObject listeners = description.value("listeners").toObject();
	// A missing listener or port falls through the empty objects to 0, which the constructor takes
	// as no port.
	return listeners.value(listener).toObject().value("port").toInt();
}

QString LocalService::ToolsDir() const
{
	return description.value("tools").toString();
}

std::string LocalService::ApiHost() const
{
	return "127.0.0.1:" + std::to_string(ApiPort());
}

std::string LocalService::ApiUrl(const std::string &pathAndQuery) const
{
	return "https://" + ApiHost() + pathAndQuery;
}

std::string LocalService::CaPath() const
{
	return description.value("ca").toString().toStdString();
}

QJsonValue LocalService::Admin(const char *method, const QString &path,
			       const QJsonValue &body) const
{
	const std::string url =
		"http://127.0.0.1:" + std::to_string(Port("admin")) + path.toStdString();
	std::string payload;
	// An undefined body sends no payload at all, while the empty object from Reset is sent as {}.
	if (!body.isUndefined()) {
		QJsonDocument document = body.isArray() ? QJsonDocument(body.toArray())
							: QJsonDocument(body.toObject());
		payload = document.toJson(QJsonDocument::Compact).toStdString();
	}
	std::string reply;
	CURL *curl = curl_easy_init();
	curl_slist *headers = curl_slist_append(nullptr, "Content-Type: application/json");
	curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
	curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
	curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
	if (!body.isUndefined()) {
		curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(payload.size()));
		// curl keeps only the pointer, so payload has to live until the transfer is done.
		curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.c_str());
	}
	curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectReply);
	curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
	curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
	// Keeps curl's timeouts from using signals, which would be unsuitable in a process with
	// several threads.
	curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
	CURLcode result = curl_easy_perform(curl);
	long status = 0;
	curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
	curl_slist_free_all(headers);
	curl_easy_cleanup(curl);

	if (result != CURLE_OK || status != 200) {
		ADD_FAILURE() << "admin " << method << " " << path.toStdString() << " failed: curl "
			      << result << ", status " << status << ", " << reply;
		// A null value turns into an empty array or object in the callers, so after a failure they
		// return empty results and the test goes on.
		return QJsonValue();
	}
	QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(reply));
	return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

void LocalService::Reset() const
{
	Admin("POST", "/admin/reset", QJsonObject());
}

QJsonObject LocalService::AddRule(const QJsonObject &rule) const
{
	// The reply is a list, of which the first entry is returned; at(0) of an empty one gives an
	// undefined value and so an empty object.
	return Admin("POST", "/admin/rules", rule).toArray().at(0).toObject();
}

void LocalService::ClearRules() const
{
	Admin("DELETE", "/admin/rules");
}

QJsonArray LocalService::Requests(const QString &path) const
{
	QString route = "/admin/requests";
	// Encoded so that the path stays one query value: /a?b goes out as %2Fa%3Fb.
	if (!path.isEmpty())
		route += "?path=" + QString::fromUtf8(QUrl::toPercentEncoding(path));
	return Admin("GET", route).toArray();
}

QJsonObject LocalService::WaitForRequest(const QString &path, int timeoutMs) const
{
	QElapsedTimer timer;
	timer.start();
	// Asks at least once, even with a timeout of 0, and then every 50 ms; an empty object means
	// that no request came in time.
	do {
		QJsonArray found = Requests(path);
		if (!found.isEmpty())
			return found.last().toObject();
		QThread::msleep(50);
	} while (timer.elapsed() < timeoutMs);
	return QJsonObject();
}

void LocalService::SetSignCheck(const QString &mode) const
{
	Admin("POST", "/admin/sign-check", QJsonObject{{"mode", mode}});
}

ServiceOutage::ServiceOutage(const LocalService &service)
    : stateDir(QString::fromStdString(service.StateDir())), tools(service.ToolsDir())
{
	if (!service.IsAvailable() || tools.isEmpty())
		ADD_FAILURE() << "no local service to take down: " << service.Problem().toStdString();
}

ServiceOutage::~ServiceOutage()
{
	// Brings the service back when a test leaves early, say on a failed assertion, so that later
	// tests find it running.
	if (on)
		End();
}

bool ServiceOutage::Run(const QString &script, const QStringList &arguments)
{
	QProcess process;
	// Both outputs in one stream, so the failure message below shows them together.
	process.setProcessChannelMode(QProcess::MergedChannels);
	process.start(tools + "/" + script, QStringList{stateDir} + arguments);
	if (!process.waitForFinished(60000)) {
		// A killed script counts as a crash exit and so ends in the failure below.
		process.kill();
		process.waitForFinished();
	}
	if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
		return true;
	ADD_FAILURE() << script.toStdString() << " " << arguments.join(' ').toStdString()
		      << " failed:\n"
		      << process.readAll().toStdString();
	return false;
}

bool ServiceOutage::Begin(How how)
{
	if (on || tools.isEmpty())
		return false;
	// Set before the script runs: even if stopping fails halfway, End or the destructor still
	// starts the service again.
	on = true;
	return Run("stop.sh", how == How::Kill ? QStringList{"--kill"} : QStringList());
}

bool ServiceOutage::End()
{
	if (!on)
		return false;
	// Cleared first, so the destructor does not try a second start after one that failed.
	on = false;
	return Run("start.sh", {"--again"});
}

bool ServiceOutage::Restart(How how)
{
	// If the stop fails, End is not reached here and the outage stays on, which leaves the start
	// to the destructor or a later End.
	return Begin(how) && End();
}

OwnLocalService::OwnLocalService(const QString &sourceTree)
	: tools(sourceTree + QStringLiteral("/tools/local-service"))
{
	// execute gives a negative number when the script cannot start or crashes, so anything but 0
	// counts as not running.
	running = QProcess::execute(tools + "/start.sh", {state.path()}) == 0;
	if (!running)
		return;
	// A LocalService reads this variable in its constructor, so it must be made after this object
	// to find this service.
	qputenv("KORVO_LOCAL_SERVICE_DIR", state.path().toUtf8());
	qputenv("KORVOLIVE_ENDPOINTS", (state.path() + "/endpoints.ini").toUtf8());
}

OwnLocalService::~OwnLocalService()
{
	// Runs in the destructor's body, before the state member is destroyed, as the script still
	// needs its path.
	if (running)
		QProcess::execute(tools + "/stop.sh", {state.path()});
}
