// bench_documents: the document upload through the object-storage SDK against curl -T of
// the same 100 MiB file to the same local service (curl's process start taken out),
// GetFileMd5 against md5sum on that file, and the upload progress events a second: at most
// so many on a fast upload, at least so many all through an upload that a slow line
// stretches. Medians of 5 alternating runs. Starts a local service of its own.
#include "DocumentStore.h"
#include "EngineEventObserve.h"
#include "EventLoopWait.h"
#include "HttpTask.h"
#include "LocalService.h"
#include "ScopedXdgRoots.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <enginekit/EngineHelpers.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace
{

const qint64 kFileSize = 100 * 1024 * 1024;
const int kRuns = 5;

// Counts the upload events the hub delivers.
class UploadWatcher : public QObject
{
	Q_OBJECT

public:
	int progressEvents = 0;
	bool complete = false;
	int code = -1;
	// Seconds since the upload started at each progress event and at the completion.
	QElapsedTimer clock;
	std::vector<double> eventTimes;

public slots:
	void OnUploadProcess(const QString &, qlonglong, qlonglong)
	{
		++progressEvents;
		eventTimes.push_back(clock.nsecsElapsed() / 1e9);
	}
	void OnUploadComplete(const QString &, int result, const QString &)
	{
		complete = true;
		code = result;
		eventTimes.push_back(clock.nsecsElapsed() / 1e9);
	}
};

double Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
}

// The GUI thread sleeps in its event loop meanwhile, as the program's does, so it takes no
// processor from the upload.
bool Spin(const std::function<bool()> &done, int timeoutMs = 120000)
{
	return WaitInEventLoop(done, timeoutMs);
}

bool WriteFile(const QString &path)
{
	QFile file(path);
	if (!file.open(QIODevice::WriteOnly))
		return false;
	std::mt19937_64 random(5);
	std::vector<quint64> block(1 << 17);
	for (qint64 written = 0; written < kFileSize; written += qint64(block.size() * 8)) {
		for (quint64 &word : block)
			word = random();
		file.write(reinterpret_cast<const char *>(block.data()), qint64(block.size() * 8));
	}
	return true;
}

// Seconds for one upload through the document store, or -1.
double UploadThroughStore(const QString &path, int run, UploadWatcher &watcher)
{
	DocumentStore store(EngineEventObserve::Instance());
	store.SetRoom("c100003", 1);
	watcher.complete = false;
	watcher.eventTimes.clear();
	watcher.clock.start();
	store.UploadDocument(path.toStdString(), "bench-upload-" + std::to_string(run), "common");
	if (!Spin([&] { return watcher.complete; }) || watcher.code != 0)
		return -1;
	return watcher.clock.nsecsElapsed() / 1e9;
}

// The longest time in seconds without a progress event during an upload that a slow line
// stretches to a few seconds (the storage answers each part after a pause), from the start
// to the completion; -1 when the upload failed.
double LongestProgressGap(const LocalService &service, const QString &path,
			  UploadWatcher &watcher)
{
	service.AddRule(QJsonObject{{"listener", "storage"},
				    {"method", "PUT"},
				    {"path_regex", "/.*"},
				    {"action", "pass"},
				    {"delay_ms", 50}});
	const double seconds = UploadThroughStore(path, kRuns, watcher);
	service.ClearRules();
	if (seconds < 0)
		return -1;
	double longest = 0;
	double last = 0;
	for (double at : watcher.eventTimes) {
		longest = std::max(longest, at - last);
		last = at;
	}
	return longest;
}

// Seconds for curl -T of the file to a signed storage address, or -1.
double UploadWithCurl(const LocalService &service, const QString &path, int run)
{
	const QString url = service
				.Admin("GET", QString("/admin/documents/signed-url?key=bench/curl-%1")
						  .arg(run))
				.toObject()["url"]
				.toString();
	QElapsedTimer clock;
	clock.start();
	int result = QProcess::execute("curl", {"-sS", "--fail", "--cacert",
						QString::fromStdString(service.CaPath()), "-T", path,
						"-o", "/dev/null", url});
	return result == 0 ? clock.nsecsElapsed() / 1e9 : -1;
}

double Timed(const std::function<bool()> &work)
{
	QElapsedTimer clock;
	clock.start();
	return work() ? clock.nsecsElapsed() / 1e9 : -1;
}

// Seconds for a process to run to its end, its output dropped; -1 when it failed.
double TimedProcess(const QString &program, const QStringList &arguments)
{
	return Timed([&] {
		QProcess process;
		process.setStandardOutputFile(QProcess::nullDevice());
		process.start(program, arguments);
		return process.waitForFinished(60000) && process.exitCode() == 0;
	});
}

} // namespace

int main(int argc, char *argv[])
{
	QTemporaryDir state;
	QTemporaryDir files;
	const QString tools = QStringLiteral(KORVO_SOURCE_PATH "/tools/local-service");
	if (QProcess::execute(tools + "/start.sh", {state.path()}) != 0) {
		std::fprintf(stderr, "the local service did not start\n");
		return 1;
	}
	qputenv("KORVO_LOCAL_SERVICE_DIR", state.path().toUtf8());
	qputenv("KORVOLIVE_ENDPOINTS", (state.path() + "/endpoints.ini").toUtf8());
	int result = 1;
	{
		QCoreApplication app(argc, argv);
		ScopedXdgRoots roots;
		LocalService service;
		service.Admin("POST", "/admin/documents/settings",
			      QJsonObject{{"convert_delay_ms", 600000}});
		HttpTask::SetCaBundlePath(service.CaPath());
		const QString path = files.path() + "/upload.bin";
		UploadWatcher watcher;
		EngineEventObserve::Instance()->Subscribe("OnUploadProcess", &watcher);
		EngineEventObserve::Instance()->Subscribe("OnUploadComplete", &watcher);

		std::vector<double> ours, curl, md5, md5sum, curlStart;
		double progressRate = 0;
		bool ok = WriteFile(path);
		for (int run = 0; ok && run < kRuns; run++) {
			watcher.progressEvents = 0;
			const double seconds = UploadThroughStore(path, run, watcher);
			progressRate = std::max(progressRate, watcher.progressEvents / seconds);
			ours.push_back(seconds);
			curl.push_back(UploadWithCurl(service, path, run));
			md5.push_back(Timed([&] { return !GetFileMd5(path.toStdString(), false).empty(); }));
			md5sum.push_back(TimedProcess("md5sum", {path}));
			curlStart.push_back(TimedProcess("curl", {"--version"}));
			ok = ours.back() > 0 && curl.back() > 0 && md5.back() > 0 &&
			     md5sum.back() > 0 && curlStart.back() > 0;
			service.Reset();
			service.Admin("POST", "/admin/documents/settings",
				      QJsonObject{{"convert_delay_ms", 600000}});
		}
		const double longestGap = ok ? LongestProgressGap(service, path, watcher) : -1;
		ok = ok && longestGap > 0;
		if (!ok) {
			std::fprintf(stderr, "a run failed\n");
		} else {
			const double mib = kFileSize / 1048576.0;
			// curl's own process start is no part of the upload.
			const double curlUpload = Median(curl) - Median(curlStart);
			std::printf("upload through the store: median %.3f s (%.1f MiB/s)\n",
				    Median(ours), mib / Median(ours));
			std::printf("curl -T: median %.3f s less its start %.3f s (%.1f MiB/s)\n",
				    Median(curl), Median(curlStart), mib / curlUpload);
			std::printf("GetFileMd5: median %.3f s, md5sum: median %.3f s\n", Median(md5),
				    Median(md5sum));
			std::printf("ratio upload throughput to curl: %.3f (goal >= 0.7)\n",
				    curlUpload / Median(ours));
			std::printf("ratio GetFileMd5 time to md5sum: %.3f (goal <= 1.2)\n",
				    Median(md5) / Median(md5sum));
			std::printf("ratio upload progress events a second: %.1f (goal <= 10)\n",
				    progressRate);
			std::printf("ratio upload progress events a second at the sparsest, one over "
				    "the longest gap of a slow upload: %.1f (goal >= 2)\n",
				    1 / longestGap);
			result = 0;
		}
		EngineEventObserve::Instance()->Unsubscribe("OnUploadProcess", &watcher);
		EngineEventObserve::Instance()->Unsubscribe("OnUploadComplete", &watcher);
		EngineEventObserve::Release();
	}
	QProcess::execute(tools + "/stop.sh", {state.path()});
	return result;
}

#include "BenchDocuments.moc"
