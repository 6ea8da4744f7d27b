/*
 * Runs resumable uploads through the OSS SDK against a local service and checks both ends: the
 * outcome the SDK returns, and the requests and object hashes the service recorded. Each test
 * starts from a reset service and a fresh key, writes a file of pseudo-random bytes and uploads it
 * through a newly built client. Faults are injected as service rules that match on method and
 * query. An upload can be resumed by another client because its state lies in checkpoint files in
 * the test's temporary folder.
 */
#include "LocalService.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <alibabacloud/oss/OssClient.h>
#include <alibabacloud/oss/Sdk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <utime.h>
#include <vector>

using namespace AlibabaCloud::OSS;

namespace
{

const uint64_t MiB = 1024 * 1024;

// Collects progress callbacks, which may arrive from several upload threads at once, so Record
// takes the mutex for every write. Tests read the fields without it after the upload has returned.
struct ProgressLog {
	std::mutex mutex;
	std::vector<int64_t> transferred;
	std::set<std::thread::id> threads;
	int64_t total = -1;

	// Static so that it can be handed to the SDK as a plain function pointer; the log itself
	// travels through the user data pointer.
	static void Record(size_t, int64_t transfered, int64_t total, void *data)
	{
		ProgressLog *log = static_cast<ProgressLog *>(data);
		std::lock_guard<std::mutex> lock(log->mutex);
		log->transferred.push_back(transfered);
		log->threads.insert(std::this_thread::get_id());
		log->total = total;
	}
};

// The SDK against the local service's object storage, with an access key the admin API
// hands out.
class ObjectStorageTest : public ::testing::Test
{
protected:
	// The SDK is initialised once for the whole suite, before a client exists, and shut down after
	// the last test.
	static void SetUpTestSuite() { InitializeSdk(); }
	static void TearDownTestSuite() { ShutdownSdk(); }

	void SetUp() override
	{
		ASSERT_TRUE(service.IsAvailable()) << service.Problem().toStdString();
		service.Reset();
		// Fetched after the reset, so that the key belongs to the state the test will run against.
		// A test that resets again has to call NewKey() again too.
		NewKey();
		checkpoints = folder.path() + "/checkpoints";
	}

	void NewKey() { key = service.Admin("GET", "/admin/documents/storage-key").toObject(); }

	// Empty arguments mean the service's own secret and CA, so a test overrides just the one it
	// wants to be wrong. Each call makes a separate client; what carries over between two uploads
	// is the checkpoint folder.
	std::unique_ptr<OssClient> Client(const std::string &secret = std::string(),
					  const std::string &caFile = std::string())
	{
		ClientConfiguration conf;
		conf.caFile = caFile.empty() ? service.CaPath() : caFile;
		return std::make_unique<OssClient>(
		    "https://" + key["endpoint"].toString().toStdString(),
		    key["accessId"].toString().toStdString(),
		    secret.empty() ? key["accessKey"].toString().toStdString() : secret, conf);
	}

	// The part size of 1 MiB fixes the part numbers the tests expect: 5 MiB gives parts 1 to 5,
	// and 3.5 MiB gives four parts with the last one half full.
	UploadObjectRequest Request(const QString &file, const std::string &object,
				    uint32_t threads = 2)
	{
		UploadObjectRequest request(key["bucket"].toString().toStdString(), object,
					    file.toStdString(), checkpoints.toStdString());
		request.setPartSize(MiB);
		request.setThreadNum(threads);
		return request;
	}

	// The same size and seed give the same bytes, so a test changes the content by passing another
	// seed. An existing file of that name is overwritten. The size passes through int, so it must
	// stay below 2 GiB.
	QString MakeFile(const QString &name, qint64 size, unsigned seed = 7)
	{
		std::mt19937 random(seed);
		QByteArray bytes(int(size), '\0');
		for (char &byte : bytes)
			byte = char(random());
		QString path = folder.path() + "/" + name;
		QFile file(path);
		EXPECT_TRUE(file.open(QIODevice::WriteOnly));
		file.write(bytes);
		return path;
	}

	static QString Md5(const QString &path)
	{
		QFile file(path);
		file.open(QIODevice::ReadOnly);
		QCryptographicHash hash(QCryptographicHash::Md5);
		hash.addData(&file);
		return hash.result().toHex();
	}

	// Returns the hash the service reports for the object, or an empty string if it has no such
	// object. An empty string never equals a hex digest, so a missing object fails the comparison
	// with Md5().
	QString StoredMd5(const QString &object) const
	{
		for (const QJsonValue &entry :
		     service.Admin("GET", "/admin/documents/objects").toArray()) {
			if (entry["key"].toString() == object)
				return entry["md5"].toString();
		}
		return QString();
	}

	QJsonArray StorageRequests(int since = 0) const
	{
		return service
		    .Admin("GET", QString("/admin/requests?listener=storage&since=%1").arg(since))
		    .toArray();
	}
	// Taken just before an upload and passed to StorageRequests() as since, this separates the
	// requests of that upload from earlier ones. It is 0 when nothing has been recorded yet.
	int LastRequestId() const
	{
		QJsonArray all = service.Requests();
		return all.isEmpty() ? 0 : all.last()["id"].toInt();
	}
	static QString QueryValue(const QJsonValue &record, const QString &name)
	{
		for (const QJsonValue &pair : record["query"].toArray()) {
			if (pair[0].toString() == name)
				return pair[1].toString();
		}
		return QString("<none>");
	}
	// Part numbers of the successful part uploads among records.
	static std::set<int> PartsSent(const QJsonArray &records)
	{
		std::set<int> parts;
		for (const QJsonValue &record : records) {
			// Parts that failed are left out, and the set counts a part once however often it was
			// sent.
			if (record["method"] == "PUT" && record["status"].toInt() == 200 &&
			    QueryValue(record, "partNumber") != "<none>")
				parts.insert(QueryValue(record, "partNumber").toInt());
		}
		return parts;
	}
	int CheckpointFiles() const
	{
		return QDir(checkpoints).entryList({"*.ucp"}, QDir::Files).size();
	}
	// Every part-2 upload is cut off, more often than the SDK retries it.
	void CutPartTwo()
	{
		// The query condition limits the rule to part 2, so other parts can still arrive. The
		// tests that upload the changed or resumed file do not clear the rule first: they rely on
		// the failed upload having used up enough of the four cuts.
		service.AddRule({{"listener", "storage"},
				 {"path_regex", ".*"},
				 {"method", "PUT"},
				 {"query", QJsonObject{{"partNumber", "2"}}},
				 {"action", "reset"},
				 {"times", 4}});
	}
	// The callback settings are passed to the SDK as Base64 of compact JSON.
	static std::string Base64(const QJsonObject &object)
	{
		return QJsonDocument(object).toJson(QJsonDocument::Compact).toBase64().toStdString();
	}

	LocalService service;
	QTemporaryDir folder;
	QString checkpoints;
	QJsonObject key;
};

TEST_F(ObjectStorageTest, SmallFileGoesUpInOnePutAndTheServiceCallsBack)
{
	// 300 KiB is below the 1 MiB part size, which is why a single PUT without a multipart upload
	// is expected.
	QString file = MakeFile("small.bin", 300 * 1024);
	UploadObjectRequest request = Request(file, "uploads/small.bin");
	request.setCallback(Base64({{"callbackUrl", QString::fromStdString(service.ApiUrl("/test/echo"))},
				    {"callbackBody", "object=${object}&size=${size}&who=${x:who}"}}),
			    Base64({{"x:who", "tester one"}}));

	PutObjectOutcome outcome = Client()->ResumableUploadObject(request);

	ASSERT_TRUE(outcome.isSuccess()) << outcome.error().Code() << " " << outcome.error().Message();
	QJsonObject echoed = QJsonDocument::fromJson(QByteArray::fromStdString(outcome.result().Content())).object();
	EXPECT_EQ(echoed["method"].toString(), "POST");
	// The service fills in the placeholders and form-encodes the values: the slash becomes %2F,
	// the space in "tester one" becomes a plus, and 300 * 1024 gives 307200.
	EXPECT_EQ(echoed["body"].toString(), "object=uploads%2Fsmall.bin&size=307200&who=tester+one");
	QJsonArray sent = StorageRequests();
	ASSERT_EQ(sent.size(), 1);
	EXPECT_EQ(sent.at(0)["method"].toString(), "PUT");
	EXPECT_TRUE(sent.at(0)["headers"].toObject().contains("x-oss-callback"));
	EXPECT_EQ(StoredMd5("uploads/small.bin"), Md5(file));
}

TEST_F(ObjectStorageTest, LargeFileGoesUpInPartsWithProgressFromWorkerThreads)
{
	// 3.5 MiB is 3670016 bytes, the size the callback body must report, and needs four parts.
	const qint64 size = 3 * MiB + MiB / 2;
	QString file = MakeFile("large.bin", size);
	ProgressLog progress;
	UploadObjectRequest request = Request(file, "uploads/large.bin", 2);
	request.setTransferProgress({&ProgressLog::Record, &progress});
	request.setCallback(Base64({{"callbackUrl", QString::fromStdString(service.ApiUrl("/test/echo"))},
				    {"callbackBody", "size=${size}"}}));

	PutObjectOutcome outcome = Client()->ResumableUploadObject(request);

	ASSERT_TRUE(outcome.isSuccess()) << outcome.error().Code() << " " << outcome.error().Message();
	EXPECT_NE(outcome.result().Content().find("size=3670016"), std::string::npos);
	QJsonArray sent = StorageRequests();
	// One POST to start the upload, four part PUTs and one POST to complete it. More than six
	// would mean a retry. The parts are compared as a set because two threads may send them in
	// either order.
	ASSERT_EQ(sent.size(), 6);
	EXPECT_EQ(sent.at(0)["method"].toString(), "POST");
	EXPECT_EQ(QueryValue(sent.at(0), "uploads"), "");
	EXPECT_EQ(PartsSent(sent), (std::set<int>{1, 2, 3, 4}));
	QJsonValue complete = sent.at(5);
	EXPECT_EQ(complete["method"].toString(), "POST");
	EXPECT_NE(QueryValue(complete, "uploadId"), "<none>");
	// The callback header belongs on the completing request alone, since the object does not exist
	// before that.
	for (int i = 0; i < 5; i++)
		EXPECT_FALSE(sent.at(i)["headers"].toObject().contains("x-oss-callback")) << i;
	EXPECT_TRUE(complete["headers"].toObject().contains("x-oss-callback"));

	EXPECT_EQ(StoredMd5("uploads/large.bin"), Md5(file));
	EXPECT_EQ(progress.total, size);
	// max_element on an empty vector returns end(), which must not be dereferenced, hence the
	// ASSERT.
	ASSERT_FALSE(progress.transferred.empty());
	// The maximum is compared rather than the last entry, because calls from two threads need not
	// be recorded in rising order.
	EXPECT_EQ(*std::max_element(progress.transferred.begin(), progress.transferred.end()), size);
	EXPECT_FALSE(progress.threads.count(std::this_thread::get_id()));
	// A finished upload leaves no checkpoint behind.
	EXPECT_EQ(CheckpointFiles(), 0);
}

TEST_F(ObjectStorageTest, InterruptedUploadResumesWithOnlyTheMissingParts)
{
	QString file = MakeFile("resume.bin", 5 * MiB);
	CutPartTwo();
	PutObjectOutcome first = Client()->ResumableUploadObject(Request(file, "uploads/resume.bin"));
	ASSERT_FALSE(first.isSuccess());
	// rfind with position 0 is a prefix test: the failure has to come from the client side, not as
	// an error code from the service.
	EXPECT_EQ(first.error().Code().rfind("ClientError:", 0), 0u) << first.error().Code();
	EXPECT_EQ(CheckpointFiles(), 1);
	// Which other parts got through before the failure depends on how the two threads ran, so the
	// test reads them from the record and derives the expected remainder from that.
	std::set<int> sentBefore = PartsSent(StorageRequests());
	EXPECT_FALSE(sentBefore.count(2));

	int since = LastRequestId();
	PutObjectOutcome second = Client()->ResumableUploadObject(Request(file, "uploads/resume.bin"));

	ASSERT_TRUE(second.isSuccess()) << second.error().Code() << " " << second.error().Message();
	QJsonArray sent = StorageRequests(since);
	std::set<int> sentAfter = PartsSent(sent);
	std::set<int> expected;
	for (int part = 1; part <= 5; part++) {
		if (!sentBefore.count(part))
			expected.insert(part);
	}
	EXPECT_EQ(sentAfter, expected);
	EXPECT_EQ(sent.at(0)["method"].toString(), "GET"); // the list of parts, no new upload
	// No request of the second run may start a new multipart upload.
	for (const QJsonValue &record : sent)
		EXPECT_EQ(QueryValue(record, "uploads"), "<none>");
	EXPECT_EQ(StoredMd5("uploads/resume.bin"), Md5(file));
	EXPECT_EQ(CheckpointFiles(), 0);
}

TEST_F(ObjectStorageTest, ChangedFileOrForgottenUploadStartsAnew)
{
	QString file = MakeFile("change.bin", 3 * MiB);
	CutPartTwo();
	ASSERT_FALSE(Client()->ResumableUploadObject(Request(file, "uploads/change.bin")).isSuccess());
	ASSERT_EQ(CheckpointFiles(), 1);

	// Same size, other content and time: the recorded parts are not this file's.
	MakeFile("change.bin", 3 * MiB, 99);
	// The time is moved a minute ahead because rewriting the file within the same second could
	// leave a timestamp that looks unchanged.
	struct utimbuf times = {time(nullptr) + 60, time(nullptr) + 60};
	utime(file.toUtf8().constData(), &times);
	int since = LastRequestId();
	ASSERT_TRUE(Client()->ResumableUploadObject(Request(file, "uploads/change.bin")).isSuccess());
	QJsonArray sent = StorageRequests(since);
	// An "uploads" parameter on the first request shows a new multipart upload instead of a
	// resumed one, so all three parts are sent again.
	EXPECT_EQ(QueryValue(sent.at(0), "uploads"), "");
	EXPECT_EQ(PartsSent(sent), (std::set<int>{1, 2, 3}));
	EXPECT_EQ(StoredMd5("uploads/change.bin"), Md5(file));

	// The service forgot the upload the checkpoint names.
	CutPartTwo();
	ASSERT_FALSE(Client()->ResumableUploadObject(Request(file, "uploads/again.bin")).isSuccess());
	// The reset makes the service forget the upload while the checkpoint file stays on disk. It
	// also clears the remaining part-2 rule, and the key has to be fetched anew.
	service.Reset();
	NewKey();
	PutObjectOutcome outcome = Client()->ResumableUploadObject(Request(file, "uploads/again.bin"));
	ASSERT_TRUE(outcome.isSuccess()) << outcome.error().Code();
	EXPECT_EQ(StoredMd5("uploads/again.bin"), Md5(file));
}

TEST_F(ObjectStorageTest, DisableRequestEndsAnUploadInFlightAtOnce)
{
	QString file = MakeFile("slow.bin", 4 * MiB);
	// The action lets each PUT through but holds it for three seconds, which leaves a request in
	// flight to interrupt.
	service.AddRule({{"listener", "storage"},
			 {"path_regex", ".*"},
			 {"method", "PUT"},
			 {"action", "pass"},
			 {"delay_ms", 3000}});
	// Kept in a variable because DisableRequest() has to act on the same client that is uploading
	// in the other thread.
	std::unique_ptr<OssClient> client = Client();
	UploadObjectRequest request = Request(file, "uploads/slow.bin");
	auto upload = std::async(std::launch::async,
				 [&] { return client->ResumableUploadObject(request); });
	// Disabling before a request is under way would test a refusal to start instead of an
	// interruption.
	service.WaitForRequest("/korvo-docs/uploads/slow.bin", 5000);
	std::this_thread::sleep_for(std::chrono::milliseconds(200));

	QElapsedTimer timer;
	timer.start();
	client->DisableRequest();
	ASSERT_EQ(upload.wait_for(std::chrono::seconds(5)), std::future_status::ready);
	// Well before the server's three-second pause would have ended.
	EXPECT_LT(timer.elapsed(), 1500);
	PutObjectOutcome outcome = upload.get();
	EXPECT_FALSE(outcome.isSuccess());
	EXPECT_EQ(outcome.error().Code(), "ClientError:RequestDisabled");

	service.ClearRules();
	// The switch stays off until EnableRequest(): even with the delay rule gone, the same client
	// refuses a new upload.
	EXPECT_EQ(client->ResumableUploadObject(request).error().Code(), "ClientError:RequestDisabled");
	client->EnableRequest();
	EXPECT_TRUE(client->ResumableUploadObject(request).isSuccess());
}

TEST_F(ObjectStorageTest, FailuresComeBackWithTheServicesCodeAndRequestId)
{
	QString file = MakeFile("small.bin", 1000);

	PutObjectOutcome wrongKey =
	    Client("not-the-secret")->ResumableUploadObject(Request(file, "uploads/a.bin"));
	EXPECT_EQ(wrongKey.error().Code(), "SignatureDoesNotMatch");
	EXPECT_FALSE(wrongKey.error().Message().empty());
	EXPECT_FALSE(wrongKey.error().RequestId().empty());

	UploadObjectRequest request = Request(file, "uploads/b.bin");
	// The object upload itself is accepted; the callback target answers 500, and that alone turns
	// the outcome into a failure.
	request.setCallback(Base64({{"callbackUrl", QString::fromStdString(service.ApiUrl("/test/status/500"))},
				    {"callbackBody", "x=1"}}));
	PutObjectOutcome callback = Client()->ResumableUploadObject(request);
	EXPECT_EQ(callback.error().Code(), "CallbackFailed");

	// A peer the CA file does not vouch for is refused.
	QString otherCa = MakeFile("other-ca.pem", 0);
	// MakeFile() is used here just for the path. QFile::copy does not overwrite an existing file,
	// so the empty one has to go first.
	QFile::remove(otherCa);
	QFile::copy("/etc/ssl/certs/ca-certificates.crt", otherCa);
	PutObjectOutcome untrusted = Client(std::string(), otherCa.toStdString())
					 ->ResumableUploadObject(Request(file, "uploads/c.bin"));
	EXPECT_EQ(untrusted.error().Code(), "ClientError:200060");
	// One request from the wrong key and one from the failed callback. The untrusted connection
	// ends in the TLS handshake, before an HTTP request can be recorded.
	EXPECT_TRUE(StorageRequests().size() == 2);
}

TEST_F(ObjectStorageTest, ServerErrorsAreTriedAgain)
{
	QString file = MakeFile("retry.bin", 2 * MiB);
	// The rule answers the first two tries of part 1 with 500 and then expires, so the third try
	// succeeds and the count below must be 3.
	service.AddRule({{"listener", "storage"},
			 {"path_regex", ".*"},
			 {"method", "PUT"},
			 {"query", QJsonObject{{"partNumber", "1"}}},
			 {"status", 500},
			 {"times", 2}});
	PutObjectOutcome outcome = Client()->ResumableUploadObject(Request(file, "uploads/retry.bin"));
	ASSERT_TRUE(outcome.isSuccess()) << outcome.error().Code();
	int triesOfPartOne = 0;
	for (const QJsonValue &record : StorageRequests())
		triesOfPartOne += QueryValue(record, "partNumber") == "1";
	EXPECT_EQ(triesOfPartOne, 3);
	EXPECT_EQ(StoredMd5("uploads/retry.bin"), Md5(file));
}

} // namespace
