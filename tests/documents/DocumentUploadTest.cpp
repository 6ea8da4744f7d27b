/*
 * Each test runs real uploads through the document store and checks them from three sides: the
 * events the recorder collected, the requests the service logged, and the record the store holds.
 * A test sets service rules or settings first, uploads a generated PDF, waits for an event count
 * and then, in most cases, for the record to go idle. Event and request counts add up over a test,
 * so a test that uploads more than once either clears them between rounds or expects the running
 * total.
 */
#include "DocumentFixture.h"

#include "DocumentFile.h"
#include "DocumentStore.h"
#include "LogCapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QThread>

#include <enginekit/EngineHelpers.h>

#include <sys/stat.h>

namespace
{

const qint64 MiB = 1024 * 1024;

// Upload, conversion polling and their events, against the local service.
class DocumentUploadTest : public DocumentFixture
{
protected:
	std::string Upload(const QString &path, const char *type = "common")
	{
		// The id joins the file's digest, a fixed number and the type, giving
		// "<digest>100003common" by default. The same file and type therefore name the same record
		// again, which the tests that upload twice rely on.
		const std::string fileId =
		    GetFileMd5(path.toStdString(), true) + "100003" + std::string(type);
		store->UploadDocument(path.toStdString(), fileId, type);
		return fileId;
	}
	std::shared_ptr<DocumentFile> Record(const std::string &fileId) const
	{
		return store->FindDocument(fileId);
	}
	// The record is looked up afresh on each check and used without a null test, so it must stay
	// in the store for the whole wait.
	bool WaitForIdle(const std::string &fileId, int timeoutMs = 20000)
	{
		return WaitFor([&] { return !Record(fileId)->IsUploadRunning(); }, timeoutMs);
	}
	// The part numbers of the successful part uploads.
	std::set<int> PartsSent() const
	{
		// A set, so a part sent twice counts once. Parts answered with anything but 200 are left
		// out, which lets a test tell a refused part from a stored one.
		std::set<int> parts;
		for (const QJsonValue &record : Requests("storage:/")) {
			for (const QJsonValue &pair : record["query"].toArray()) {
				if (pair[0] == "partNumber" && record["status"].toInt() == 200)
					parts.insert(pair[1].toString().toInt());
			}
		}
		return parts;
	}
	// The last upload's result code.
	int UploadCode() const
	{
		// Recorded arguments carry a two-character type mark, so "i:6" becomes 6. With no event
		// yet the result is -1, which cannot be mistaken for the success code 0.
		QVector<QStringList> done = Args("OnUploadComplete");
		return done.isEmpty() ? -1 : done.last().at(1).mid(2).toInt();
	}
};

TEST_F(DocumentUploadTest, PdfIsUploadedAndConvertedWithItsEventsInOrder)
{
	const QString path = MakePdf("lesson.pdf", 3 * MiB, 4);
	const std::string fileId = Upload(path);
	ASSERT_TRUE(WaitFor([&] { return Count("OnTranfromComplete") > 0; }, 20000));
	ASSERT_TRUE(WaitForIdle(fileId));

	const QString id = QString::fromStdString(fileId);
	// The number of progress events varies, so the order is checked from the end: conversion last,
	// upload completion just before it. The size check above zero also keeps the index size() - 2
	// valid.
	QStringList sequence =
	    Sequence({"OnUploadProcess", "OnUploadComplete", "OnTranfromComplete"});
	ASSERT_GE(sequence.size(), 3);
	EXPECT_TRUE(sequence.last().startsWith("OnTranfromComplete s:" + id + " i:0 s:{"));
	EXPECT_TRUE(sequence[sequence.size() - 2].startsWith("OnUploadComplete s:" + id + " i:0 s:{"));
	// Starting from 0 with a strict comparison means the first report must be above zero and no
	// later one may repeat or fall back. The last must equal the file size.
	qlonglong previous = 0;
	for (const QStringList &args : Args("OnUploadProcess")) {
		EXPECT_EQ(args[0], "s:" + id);
		EXPECT_GT(args[1].mid(2).toLongLong(), previous);
		previous = args[1].mid(2).toLongLong();
		EXPECT_EQ(args[2], "l:" + QString::number(QFile(path).size()));
	}
	EXPECT_EQ(previous, QFile(path).size());

	std::shared_ptr<DocumentFile> record = Record(fileId);
	EXPECT_EQ(record->TotalPages(), 4);
	EXPECT_EQ(record->Images().size(), 4u);
	EXPECT_EQ(record->SmallImages().size(), 4u);
	EXPECT_EQ(record->AutoId(), ServiceDocument(id)["autoId"].toInt());
	EXPECT_EQ(StoredMd5(id), Md5(path));
	// 3 MiB go up as three 1 MiB parts.
	EXPECT_EQ(PartsSent(), (std::set<int>{1, 2, 3}));
}

TEST_F(DocumentUploadTest, TokenFailuresAreReportedOnceWithoutPolling)
{
	// One row for each way the token request fails: an HTTP error gives 2, a body that does not
	// parse gives 3, and a well-formed refusal gives 4 with the service's own message as text.
	struct Case {
		QJsonObject rule;
		int code;
		QString text;
	} cases[] = {
	    {{{"status", 500}}, 2, "s:[HTTP]:3100000-response:500()"},
	    {{{"action", "bad_json"}}, 3, "s:{\"code\":200,\"data\":{bad"},
	    {{{"json", QJsonObject{{"status", "fail"}, {"message", "quota reached"}}}}, 4,
	     "s:quota reached"},
	};
	const QString path = MakePdf("small.pdf", 2000, 1);
	for (const Case &c : cases) {
		service.Reset();
		// Without this the event of the case before would satisfy the wait for a count of 1 at
		// once.
		recorder->clear();
		QJsonObject rule = c.rule;
		rule["path"] = "/ali/oss/upload/token";
		service.AddRule(rule);
		const std::string fileId = Upload(path);
		ASSERT_TRUE(WaitFor([&] { return Count("OnUploadComplete") == 1; }));
		ASSERT_TRUE(WaitForIdle(fileId));
		EXPECT_EQ(UploadCode(), c.code);
		EXPECT_EQ(Args("OnUploadComplete")[0][2], c.text);
		EXPECT_EQ(Requests("/api/convert/status").size(), 0);
		EXPECT_EQ(Count("OnTranfromComplete"), 0);
		EXPECT_TRUE(Record(fileId)) << "the record stays for a retry";
	}
}

TEST_F(DocumentUploadTest, StorageFailureIsCodeSixWithItsLogLine)
{
	LogCapture log;
	// The code, message and request id in this XML body must come back in the log line checked
	// below, which shows that the reply was parsed and not just its 403 noticed.
	service.AddRule({{"listener", "storage"}, {"path_regex", ".*"}, {"status", 403},
			 {"body", "<Error><Code>AccessDenied</Code><Message>no</Message>"
				  "<RequestId>R1</RequestId></Error>"}});
	const std::string fileId = Upload(MakePdf("denied.pdf", 5000, 1));
	ASSERT_TRUE(WaitFor([&] { return Count("OnUploadComplete") == 1; }));
	ASSERT_TRUE(WaitForIdle(fileId));
	EXPECT_EQ(UploadCode(), 6);
	EXPECT_TRUE(log.Contains("[OSS]: upload failed info: error_code :AccessDenied, error_msg "
				 ":no, req_id :R1"));
	EXPECT_EQ(Count("OnTranfromComplete"), 0);
}

TEST_F(DocumentUploadTest, FileTheServiceHasIsNotUploadedAgain)
{
	const QString path = MakePdf("again.pdf", 4000, 2);
	const std::string fileId = Upload(path);
	ASSERT_TRUE(WaitFor([&] { return Count("OnTranfromComplete") == 1; }));
	ASSERT_TRUE(WaitForIdle(fileId));
	// The first upload's part requests are dropped here, so a count of zero storage requests below
	// speaks for the second upload alone.
	service.Admin("DELETE", "/admin/requests");
	recorder->clear();

	store->UploadDocument(path.toStdString(), fileId, "common");
	ASSERT_TRUE(WaitFor([&] { return Count("OnTranfromComplete") == 1; }));
	EXPECT_EQ(UploadCode(), 0);
	EXPECT_EQ(Requests("storage:/").size(), 0);
	EXPECT_EQ(Args("OnTranfromComplete")[0][1], "i:0");
	EXPECT_EQ(Record(fileId)->Images().size(), 2u) << "pages are not counted twice";
}

TEST_F(DocumentUploadTest, ConversionIsPolledEveryFiveSecondsUntilItEnds)
{
	// Four seconds is shorter than the polling pause: the first poll finds the conversion running
	// (7) and the second, about five seconds later, finds it done (0).
	DocumentSettings({{"convert_delay_ms", 4000}});
	const std::string fileId = Upload(MakePdf("slow.pdf", 4000, 2));
	ASSERT_TRUE(WaitFor([&] { return Count("OnTranfromComplete") == 2; }, 15000));
	QVector<QStringList> states = Args("OnTranfromComplete");
	EXPECT_EQ(states[0][1], "i:7");
	EXPECT_EQ(states[1][1], "i:0");
	QJsonArray polls = Requests("/api/convert/status");
	ASSERT_EQ(polls.size(), 2);
	const double pause = polls.at(1)["time"].toDouble() - polls.at(0)["time"].toDouble();
	EXPECT_GT(pause, 4.8);
	EXPECT_LT(pause, 7.0);
	ASSERT_TRUE(WaitForIdle(fileId));
}

TEST_F(DocumentUploadTest, FailedOrUnreadableConversionEndsThePolling)
{
	DocumentSettings({{"conversion", "failConvert"}});
	const std::string failed = Upload(MakePdf("fails.pdf", 3000, 1));
	ASSERT_TRUE(WaitFor([&] { return Count("OnTranfromComplete") == 1; }));
	ASSERT_TRUE(WaitForIdle(failed));
	EXPECT_EQ(Args("OnTranfromComplete")[0][1], "i:8");

	// A status reply that is not JSON is a failed conversion, not one that never ends.
	DocumentSettings({{"conversion", "normal"}});
	service.AddRule({{"path", "/api/convert/status"}, {"action", "bad_json"}});
	const std::string unreadable = Upload(MakePdf("unreadable.pdf", 3000, 1));
	ASSERT_TRUE(WaitFor([&] { return Count("OnTranfromComplete") == 2; }));
	ASSERT_TRUE(WaitForIdle(unreadable));
	EXPECT_EQ(Args("OnTranfromComplete")[1][1], "i:8");
	EXPECT_EQ(Requests("/api/convert/status").size(), 2);
}

TEST_F(DocumentUploadTest, CutUploadResumesWithOnlyTheMissingPartsFromProgramData)
{
	// A read-only folder: the checkpoint must not be written beside the file.
	QDir(files.path()).mkdir("readonly");
	const QString path = MakePdf("readonly/big.pdf", 5 * MiB, 3);
	// The folder is locked only after the PDF has been made in it, and unlocked at the end so that
	// its contents can be removed.
	chmod(QFile::encodeName(files.path() + "/readonly").constData(), 0555);
	// Part 2 fails for as long as the rule stands: curl may send a request again on its own
	// after a reset on a connection it reused, so a count of resets would not match ours.
	service.AddRule({{"listener", "storage"}, {"path_regex", ".*"}, {"method", "PUT"},
			 {"query", QJsonObject{{"partNumber", "2"}}}, {"action", "reset"}});
	const std::string fileId = Upload(path);
	ASSERT_TRUE(WaitFor([&] { return Count("OnUploadComplete") == 1; }, 20000));
	ASSERT_TRUE(WaitForIdle(fileId));
	ASSERT_EQ(UploadCode(), 6);
	EXPECT_EQ(QDir(DataPath("upload")).entryList({"*.ucp"}, QDir::Files).size(), 1);
	// Which other parts got through before the failure depends on timing, so they are read from
	// the log instead of assumed. This has to happen before the log is cleared below.
	const std::set<int> before = PartsSent();
	EXPECT_FALSE(before.count(2));

	service.ClearRules();
	service.Admin("DELETE", "/admin/requests");
	store->UploadDocument(path.toStdString(), fileId, "common");
	ASSERT_TRUE(WaitFor([&] { return Count("OnTranfromComplete") == 1; }, 20000));
	EXPECT_EQ(UploadCode(), 0);
	// If parts 1, 3, 4 and 5 went up the first time, the second run must send exactly {2}. The
	// digest check then shows that old and new parts were joined into the whole file.
	std::set<int> missing;
	for (int part = 1; part <= 5; part++) {
		if (!before.count(part))
			missing.insert(part);
	}
	EXPECT_EQ(PartsSent(), missing);
	EXPECT_EQ(StoredMd5(QString::fromStdString(fileId)), Md5(path));
	EXPECT_EQ(QDir(DataPath("upload")).entryList({"*.ucp"}, QDir::Files).size(), 0);
	chmod(QFile::encodeName(files.path() + "/readonly").constData(), 0755);
}

// Destroying a record never waits for the network or the pause between polls.
TEST_F(DocumentUploadTest, DroppingABusyRecordReturnsAtOnce)
{
	// Each row names a stage of the work, the rule that makes it last, and the event that shows
	// the stage has been reached. The first needs no rule, since the pause between polls is long
	// enough by itself.
	struct Case {
		const char *what;
		QJsonObject rule;
		const char *waitFor;
	} cases[] = {
	    {"pausing between polls", QJsonObject(), "OnTranfromComplete"},
	    {"asking for the status",
	     {{"path", "/api/convert/status"}, {"action", "pass"}, {"delay_ms", 3000}},
	     "OnUploadComplete"},
	    {"uploading", {{"listener", "storage"}, {"path_regex", ".*"}, {"method", "PUT"},
			   {"action", "pass"}, {"delay_ms", 3000}},
	     "OnUploadProcess"},
	};
	// A conversion of a minute keeps every round from finishing by itself while it is being
	// measured.
	DocumentSettings({{"convert_delay_ms", 60000}});
	int round = 0;
	for (const Case &c : cases) {
		recorder->clear();
		if (!c.rule.isEmpty())
			service.AddRule(c.rule);
		const std::string fileId = Upload(MakePdf(QString("busy%1.pdf").arg(round++), 3 * MiB, 1));
		ASSERT_TRUE(WaitFor([&] { return Count(c.waitFor) > 0; }, 20000)) << c.what;
		// The event may come slightly before the worker enters the pause or the delayed request,
		// so it gets a moment to be truly busy there.
		QThread::msleep(300);
		ASSERT_TRUE(Record(fileId)->IsUploadRunning()) << c.what;

		QElapsedTimer timer;
		timer.start();
		store->ClearDocuments();
		// Half a second is far below both the 3000 ms delays and the five-second pause, so waiting
		// out either would fail here.
		EXPECT_LT(timer.elapsed(), 500) << c.what;
		service.ClearRules();
	}
}

} // namespace
