/*
 * Runs HttpTask over real connections and checks results, retries, cancelling, downloads,
 * redirects, size limits, certificates and what is sent. A typical case gives the local service a
 * rule, sets up a task, calls Perform, which blocks until the task is over, and then compares the
 * text, the files and the requests the service recorded. Error texts carry 3100000 plus the curl
 * code and then the HTTP status, so 3100042 is curl's code 42; failures of the local file use
 * 3100100. The language and the CA bundle are static in HttpTask and so shared by all tasks, while
 * cancelling comes from a second thread.
 */
#include "HttpTask.h"
#include "HttpTestSupport.h"
#include "SmallDisk.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using Clock = std::chrono::steady_clock;

namespace {

class HttpTaskTest : public LocalServiceTest {
protected:
	bool Get(const std::string &pathAndQuery, std::string &text, int timeoutSeconds = 30)
	{
		HttpTask task(service.ApiUrl(pathAndQuery), HttpMethod::Get);
		task.timeoutSeconds = timeoutSeconds;
		return task.Perform(text);
	}

	// A wrong count is recorded as a failure but does not stop the case. With no request the
	// result is an empty object, so later lookups give empty values instead of reading past the
	// array.
	QJsonObject OnlyRequest(const QString &path)
	{
		QJsonArray requests = service.Requests(path);
		EXPECT_EQ(requests.size(), 1) << path.toStdString();
		return requests.isEmpty() ? QJsonObject() : requests.first().toObject();
	}

	// Cancels task from another thread once its request has reached the service.
	std::thread CancelWhenRequested(HttpTask &task, const QString &path)
	{
		// The thread holds a reference to task, so the caller has to join it before task goes out
		// of scope. path is copied, because the argument may be a temporary QString that is gone
		// when this returns.
		return std::thread([this, &task, path] {
			service.WaitForRequest(path, 10000);
			task.Cancel();
		});
	}
};

// The -1 values show that no progress was reported, as 0 is a possible count of bytes.
struct ProgressLog {
	int calls = 0;
	double lastNow = -1;
	double lastTotal = -1;
};

void RecordProgress(double now, double total, void *user)
{
	// user is the pointer that was handed to SetDownloadFile together with this callback.
	ProgressLog *log = static_cast<ProgressLog *>(user);
	log->calls++;
	log->lastNow = now;
	log->lastTotal = total;
}

} // namespace

TEST_F(HttpTaskTest, SuccessHandsOverTheBodyAsItIs)
{
	std::string text;
	EXPECT_TRUE(Get("/test/bytes?size=40", text));
	// The service repeats a pattern of 16 characters: 40 bytes are two full rounds and the first
	// 8.
	EXPECT_EQ(text, "0123456789abcdef0123456789abcdef01234567");
}

TEST_F(HttpTaskTest, RefusedPortGivesCurlCodeAndStatusZero)
{
	HttpTask task("https://127.0.0.1:" + std::to_string(UnusedPort()) + "/x", HttpMethod::Get);
	std::string text;
	EXPECT_FALSE(task.Perform(text));
	// rfind with position 0 can match only at the start, so this tests for a prefix. Nothing
	// answered, so the status is 0.
	EXPECT_EQ(text.rfind("[HTTP]:3100007-response:0(", 0), 0u) << text;
	EXPECT_NE(text.find("Couldn't connect to server"), std::string::npos) << text;
	EXPECT_EQ(text.back(), ')');
	EXPECT_FALSE(task.IsRunning());
}

// Every fault the admin API can inject ends in an error text with its code, or, for a
// reply with status 200, in the reply handed over unparsed.
TEST_F(HttpTaskTest, InjectedFaultsEndInTheirErrorTexts)
{
	struct Case {
		const char *name;
		QJsonObject rule;
		bool ok;
		// Compared in full when ok is true. For failures it is only the beginning, since curl's
		// message goes on with details that vary.
		std::string textStart;
	} cases[] = {
		{"404", {{"status", 404}, {"body", "gone"}}, false,
		 "[HTTP]:3100000-response:404()"},
		{"500", {{"status", 500}}, false, "[HTTP]:3100000-response:500()"},
		{"302", {{"status", 302}, {"headers", QJsonObject{{"Location", "/test/echo"}}}},
		 false, "[HTTP]:3100000-response:302()"},
		{"bad json", {{"action", "bad_json"}}, true, "{\"code\":200,\"data\":{bad"},
		{"wrong types", {{"json", QJsonObject{{"code", "200"}, {"data", 5}}}}, true,
		 "{\"code\": \"200\", \"data\": 5}"},
		{"empty body", {{"body", ""}}, true, ""},
		{"reset", {{"action", "reset"}}, false, "[HTTP]:3100056-response:0("},
		{"truncated", {{"action", "truncate"}, {"body", "partial body"}}, false,
		 "[HTTP]:3100018-response:200(transfer closed with"},
		{"delay beyond the timeout", {{"delay_ms", 4000}}, false,
		 "[HTTP]:3100028-response:0(Operation timed out after"},
	};
	for (Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Drops the rule and the recorded requests of the turn before, as all turns share one
		// path.
		service.Reset();
		c.rule["path"] = "/fault";
		service.AddRule(c.rule);
		std::string text;
		auto start = Clock::now();
		// The limit of 2 s lies below the 4 s delay of the last rule, so that case ends by the
		// timeout and not by a late reply.
		EXPECT_EQ(Get("/fault", text, 2), c.ok);
		EXPECT_LT(SecondsSince(start), 4.0);
		if (c.ok) {
			EXPECT_EQ(text, c.textStart);
		} else {
			EXPECT_EQ(text.rfind(c.textStart, 0), 0u) << text;
		}
	}
}

TEST_F(HttpTaskTest, AttemptsThreeWaitsBetweenTriesAndKeepsTheLastReply)
{
	// This rule is used up after two replies, and the third try then falls to the next rule.
	service.AddRule({{"path", "/flaky"}, {"status", 503}, {"body", "busy"}, {"times", 2}});
	service.AddRule({{"path", "/flaky"}, {"body", "third"}});
	HttpTask task(service.ApiUrl("/flaky"), HttpMethod::Get);
	task.attempts = 3;
	std::string text;
	auto start = Clock::now();
	EXPECT_TRUE(task.Perform(text));
	// Three tries have two pauses of 3 s between them, so less than 6 s would mean that a pause
	// was left out.
	EXPECT_GE(SecondsSince(start), 6.0);
	// The "busy" bodies of the failed tries must not be left in front of the last reply.
	EXPECT_EQ(text, "third");
	EXPECT_EQ(service.Requests("/flaky").size(), 3);
}

TEST_F(HttpTaskTest, AttemptsZeroStillMakesOneTry)
{
	service.AddRule({{"path", "/down"}, {"status", 500}});
	HttpTask task(service.ApiUrl("/down"), HttpMethod::Get);
	task.attempts = 0;
	std::string text;
	EXPECT_FALSE(task.Perform(text));
	// The parentheses are empty because the transfer itself worked and curl had no error to
	// describe.
	EXPECT_EQ(text, "[HTTP]:3100000-response:500()");
	EXPECT_EQ(service.Requests("/down").size(), 1);
}

TEST_F(HttpTaskTest, CancelBeforeTheFirstTrySendsNothing)
{
	HttpTask task(service.ApiUrl("/test/echo"), HttpMethod::Get);
	task.Cancel();
	// Filled beforehand to show that Perform clears the text even when it makes no try.
	std::string text = "untouched";
	EXPECT_FALSE(task.Perform(text));
	EXPECT_EQ(text, "");
	EXPECT_FALSE(task.IsRunning());
	EXPECT_TRUE(service.Requests("/test/echo").isEmpty());
}

TEST_F(HttpTaskTest, CancelDuringATransferEndsItPromptly)
{
	// The delay is far beyond the 8 s allowed below, so a prompt end can only come from the
	// cancel.
	service.AddRule({{"path", "/slow"}, {"delay_ms", 20000}});
	HttpTask task(service.ApiUrl("/slow"), HttpMethod::Get);
	std::thread canceller = CancelWhenRequested(task, "/slow");
	std::string text;
	auto start = Clock::now();
	EXPECT_FALSE(task.Perform(text));
	canceller.join();
	EXPECT_LT(SecondsSince(start), 8.0);
	EXPECT_EQ(text, "[HTTP]:3100042-response:0(Callback aborted)");
}

// A server that accepts the connection and then never answers the TLS handshake.
TEST_F(HttpTaskTest, CancelWhileTheHandshakeStalls)
{
	// The address is zeroed, so the port is 0 and the system picks a free one, which getsockname
	// reads back. accept is never called: the system completes the TCP connection from the listen
	// queue, and the client then waits for a TLS answer.
	int listener = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
	ASSERT_EQ(listen(listener, 4), 0);
	socklen_t length = sizeof(address);
	getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);

	HttpTask task("https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/",
		      HttpMethod::Get);
	// The service sees nothing of this connection, so there is no request to wait for, and a short
	// sleep has to give the client time to reach the handshake.
	std::thread canceller([&task] {
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		task.Cancel();
	});
	std::string text;
	auto start = Clock::now();
	EXPECT_FALSE(task.Perform(text));
	canceller.join();
	// Closed only after Perform has returned; closing it earlier could end the connection and so
	// the stall under test.
	close(listener);
	EXPECT_LT(SecondsSince(start), 5.0);
	EXPECT_EQ(text, "[HTTP]:3100042-response:0(Callback aborted)");
}

TEST_F(HttpTaskTest, CancelDuringThePauseEndsWithTheLastError)
{
	service.AddRule({{"path", "/down"}, {"status", 500}});
	HttpTask task(service.ApiUrl("/down"), HttpMethod::Get);
	task.attempts = 3;
	// The service records the request before it answers: give the answer time to arrive,
	// so the cancel lands in the 3 s pause and not in the transfer.
	std::thread canceller([this, &task] {
		service.WaitForRequest("/down", 10000);
		std::this_thread::sleep_for(std::chrono::milliseconds(800));
		task.Cancel();
	});
	std::string text;
	auto start = Clock::now();
	EXPECT_FALSE(task.Perform(text));
	canceller.join();
	EXPECT_LT(SecondsSince(start), 2.9) << "the 3 s pause was slept out";
	// A cancel in the pause keeps the reply of the finished try; code 42 would mean that the
	// cancel had hit a transfer.
	EXPECT_EQ(text, "[HTTP]:3100000-response:500()");
	EXPECT_EQ(service.Requests("/down").size(), 1);
}

TEST_F(HttpTaskTest, DownloadWritesTheFileAndReportsProgress)
{
	const std::string path = temp.filePath("download.bin").toStdString();
	HttpTask task(service.ApiUrl("/test/bytes?size=100000"), HttpMethod::Download);
	ProgressLog progress;
	task.SetDownloadFile(path, RecordProgress, &progress);
	std::string text;
	EXPECT_TRUE(task.Perform(text));
	EXPECT_EQ(text, "") << "the body went into the file";
	std::string content = ReadFile(path);
	ASSERT_EQ(content.size(), 100000u);
	EXPECT_EQ(content.substr(0, 20), "0123456789abcdef0123");
	EXPECT_GT(progress.calls, 0);
	// The last report has to cover the whole body, so a progress display ends at its full length.
	EXPECT_EQ(progress.lastNow, 100000.0);
	EXPECT_EQ(progress.lastTotal, 100000.0);
}

// A failed download leaves nothing of its own; a file it would have replaced (an installer
// downloaded before under the same name) stays as it was until a download completes.
TEST_F(HttpTaskTest, FailedDownloadLeavesNoFileOfItsOwnAndKeepsTheEarlierOne)
{
	const std::string fresh = temp.filePath("new.bin").toStdString();
	const std::string path = temp.filePath("old.bin").toStdString();
	FILE *old = fopen(path.c_str(), "wb");
	fputs("an earlier file", old);
	fclose(old);

	service.AddRule({{"path", "/file"}, {"status", 500}, {"body", "error page"}});
	// The same failure is run against a name that does not exist yet and against one that holds an
	// earlier file.
	for (const std::string &target : {fresh, path}) {
		HttpTask task(service.ApiUrl("/file"), HttpMethod::Download);
		task.SetDownloadFile(target, nullptr, nullptr);
		std::string text;
		EXPECT_FALSE(task.Perform(text));
		EXPECT_EQ(text, "[HTTP]:3100000-response:500()");
		// The .part file next to the target must not outlive a failed download.
		EXPECT_FALSE(FileExists(target + ".part"));
	}
	EXPECT_FALSE(FileExists(fresh));
	EXPECT_EQ(ReadFile(path), "an earlier file");

	// The new body has 10 bytes and the earlier file 15, so an exact match also shows that no tail
	// of the old file remains.
	HttpTask task(service.ApiUrl("/test/bytes?size=10"), HttpMethod::Download);
	task.SetDownloadFile(path, nullptr, nullptr);
	std::string text;
	EXPECT_TRUE(task.Perform(text)) << text;
	EXPECT_EQ(ReadFile(path), "0123456789");
	EXPECT_FALSE(FileExists(path + ".part"));
}

// A transfer that breaks off after part of the body has gone into the file leaves no file.
TEST_F(HttpTaskTest, DownloadCutShortLeavesNoFile)
{
	struct Case {
		const char *name;
		QJsonObject rule;
		std::string textStart;
	} cases[] = {
		{"reset", {{"action", "reset"}}, "[HTTP]:3100056-response:0("},
		{"truncated", {{"action", "truncate"}, {"body", std::string(4000, 'x').c_str()}},
		 "[HTTP]:3100018-response:200("},
		{"delay beyond the timeout", {{"delay_ms", 4000}}, "[HTTP]:3100028-response:0("},
	};
	for (Case &c : cases) {
		SCOPED_TRACE(c.name);
		service.Reset();
		c.rule["path"] = "/file";
		service.AddRule(c.rule);
		const std::string path = temp.filePath("cut.bin").toStdString();
		HttpTask task(service.ApiUrl("/file"), HttpMethod::Download);
		// Shorter than the 4 s delay of the last rule, to make that case time out.
		task.timeoutSeconds = 2;
		ProgressLog progress;
		task.SetDownloadFile(path, RecordProgress, &progress);
		std::string text;
		EXPECT_FALSE(task.Perform(text));
		EXPECT_EQ(text.rfind(c.textStart, 0), 0u) << text;
		EXPECT_FALSE(FileExists(path));
	}
}

// A small download whose bytes cannot reach a full disk is a failed download, not an empty
// file reported as done.
TEST_F(HttpTaskTest, ADownloadOnAFullDiskFailsAndLeavesNoFile)
{
	// Needs a mounted file system of its own; where that is not possible the case is skipped and
	// not failed.
	SmallDisk disk(temp.filePath("disk"));
	if (!disk.Mounted())
		GTEST_SKIP() << disk.Problem().toStdString();
	// Filled before the download starts, so that even 1000 bytes find no room.
	ASSERT_TRUE(disk.Fill());
	const std::string path = temp.filePath("disk/page_0000_s.jpeg").toStdString();
	HttpTask task(service.ApiUrl("/test/bytes?size=1000"), HttpMethod::Download);
	task.SetDownloadFile(path, nullptr, nullptr);
	std::string text;
	EXPECT_FALSE(task.Perform(text));
	// The status is 200 because the service answered properly; the failure comes from writing the
	// file and must still reach the caller.
	EXPECT_EQ(text.rfind("[HTTP]:3100100-response:200(No space left on device", 0), 0u)
	    << text;
	EXPECT_FALSE(FileExists(path));
	EXPECT_FALSE(FileExists(path + ".part"));
}

TEST_F(HttpTaskTest, DownloadIntoAMissingFolderFailsWithoutARequest)
{
	const std::string path = temp.filePath("no/such/folder/file.bin").toStdString();
	HttpTask task(service.ApiUrl("/test/bytes?size=10"), HttpMethod::Download);
	task.SetDownloadFile(path, nullptr, nullptr);
	std::string text;
	EXPECT_FALSE(task.Perform(text));
	// The target cannot be opened, so the task ends before it connects: the status is 0 and the
	// service has no request on record.
	EXPECT_EQ(text, "[HTTP]:3100100-response:0(No such file or directory(" + path + "))");
	EXPECT_TRUE(service.Requests("/test/bytes").isEmpty());
}

TEST_F(HttpTaskTest, OnlyADownloadWithProgressFollowsRedirects)
{
	// The inner ? and = are percent-encoded so that they stay part of the "to" value, which
	// decodes to /test/bytes?size=10.
	const std::string url = service.ApiUrl("/test/redirect?to=/test/bytes%3Fsize%3D10");
	const std::string redirected = "[HTTP]:3100000-response:302()";
	ProgressLog progress;
	struct Case {
		const char *name;
		HttpMethod method;
		bool withProgress;
		bool ok;
	} cases[] = {
		{"get", HttpMethod::Get, false, false},
		{"post", HttpMethod::PostJson, false, false},
		{"download", HttpMethod::Download, false, false},
		{"download with progress", HttpMethod::Download, true, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string path = temp.filePath("redirect.bin").toStdString();
		HttpTask task(url, c.method);
		// Gives the JSON post something to send, as without a body it would go out as GET. The
		// other methods in the table are given it too.
		task.body = "{}";
		// Whether a progress callback is passed is the only difference between the two download
		// rows, and it decides whether the redirect is followed.
		if (c.method == HttpMethod::Download)
			task.SetDownloadFile(path, c.withProgress ? RecordProgress : nullptr,
					     &progress);
		std::string text;
		EXPECT_EQ(task.Perform(text), c.ok);
		if (c.ok) {
			EXPECT_EQ(ReadFile(path), "0123456789");
		} else {
			EXPECT_EQ(text, redirected);
			EXPECT_FALSE(FileExists(path));
		}
		// The path is the same in each turn, so a file left behind would spoil the next check. For
		// a turn without a file the call just fails.
		remove(path.c_str());
	}
}

// A reply kept in memory is bounded like a download: with or without a declared length,
// one larger than the cap fails as too large, and one within it arrives whole.
TEST_F(HttpTaskTest, ARepliesCapHoldsWithOrWithoutItsLength)
{
	// A chunked reply declares no length, so its size shows only while it arrives. The rows with
	// 1000 bytes meet the cap exactly and pass, so the cap itself is still allowed.
	const struct {
		const char *query;
		bool ok;
	} cases[] = {
	    {"size=100000", false},
	    {"size=100000&chunked=1&chunk=1000", false},
	    {"size=1000", true},
	    {"size=1000&chunked=1&chunk=100", true},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.query);
		HttpTask task(service.ApiUrl(std::string("/test/bytes?") + c.query),
			      HttpMethod::Get);
		task.maxDownloadBytes = 1000;
		std::string text;
		EXPECT_EQ(task.Perform(text), c.ok);
		// Lets a caller tell this failure from others without searching the text.
		EXPECT_EQ(task.ReplyTooLarge(), !c.ok);
		if (c.ok)
			EXPECT_EQ(text.size(), 1000u);
		else
			EXPECT_NE(text.find("(larger than 1000 bytes)"), std::string::npos) << text;
	}
}

// A task for HTTPS only fetches nothing over plain HTTP, neither at once nor redirected.
TEST_F(HttpTaskTest, HttpsOnlyRefusesPlainHttp)
{
	const QString plain =
	    service.Admin("GET", "/admin/update").toObject()["plainPackageUrl"].toString();
	// If the service gave an https address here, the checks below would prove nothing about plain
	// HTTP.
	ASSERT_TRUE(plain.startsWith("http://")) << plain.toStdString();
	const std::string urls[] = {
	    plain.toStdString(),
	    service.ApiUrl("/test/redirect?to=" +
			   QString(QUrl::toPercentEncoding(plain)).toStdString()),
	};
	for (const std::string &url : urls) {
		SCOPED_TRACE(url);
		const std::string path = temp.filePath("package.bin").toStdString();
		ProgressLog progress;
		HttpTask task(url, HttpMethod::Download);
		// The progress callback matters: without it the redirect would not be followed, and the
		// second address would fail for that reason instead of the HTTPS rule.
		task.SetDownloadFile(path, RecordProgress, &progress);
		task.httpsOnly = true;
		std::string text;
		EXPECT_FALSE(task.Perform(text));
		EXPECT_FALSE(FileExists(path));
	}
	int plainRequests = 0;
	// Called without a path, Requests returns the requests to all paths, and those below /rc/ are
	// counted. A failed Perform alone would not show that nothing was fetched.
	for (const QJsonValue &request : service.Requests())
		plainRequests += request.toObject()["path"].toString().startsWith("/rc/") ? 1 : 0;
	EXPECT_EQ(plainRequests, 0);
}

// A language that is no language list is not sent: a header of megabytes, or one that
// would end its line, would make every request fail.
TEST_F(HttpTaskTest, ALanguageThatIsNoLanguageListIsNotSent)
{
	// 10 << 20 is 10485760 characters. The second value would end its header line and add X-Other
	// as another header.
	const std::string languages[] = {std::string(10 << 20, 'x'), "zh-CN\r\nX-Other: 1"};
	for (const std::string &language : languages) {
		service.Reset();
		HttpTask::SetLanguage(language);
		std::string text;
		// The request has to succeed without the header; a bad language must not make it fail.
		EXPECT_TRUE(Get("/test/echo", text)) << text.substr(0, 200);
		const QJsonObject headers = OnlyRequest("/test/echo")["headers"].toObject();
		EXPECT_FALSE(headers.contains("accept-language"));
		EXPECT_FALSE(headers.contains("x-other"));
	}
	// A proper value shows that the header is sent at all, so the checks above cannot pass just
	// because it never is.
	HttpTask::SetLanguage("zh-CN");
	std::string text;
	service.Reset();
	EXPECT_TRUE(Get("/test/echo", text));
	EXPECT_EQ(OnlyRequest("/test/echo")["headers"].toObject()["accept-language"].toString(),
		  "zh-CN");
	// The language is shared by all tasks, so zh-CN must not stay set for the cases that follow.
	HttpTask::SetLanguage("");
}

TEST_F(HttpTaskTest, RedirectLoopEndsAfterAFewHops)
{
	const std::string path = temp.filePath("loop.bin").toStdString();
	ProgressLog progress;
	HttpTask task(service.ApiUrl("/test/redirect?loop=1"), HttpMethod::Download);
	// A progress callback is needed for redirects to be followed; without one the first 302 would
	// already end the task.
	task.SetDownloadFile(path, RecordProgress, &progress);
	std::string text;
	EXPECT_FALSE(task.Perform(text));
	// Code 47 is curl's limit on redirects, and 302 is the status of the last reply it received.
	EXPECT_EQ(text.rfind("[HTTP]:3100047-response:302(", 0), 0u) << text;
	EXPECT_FALSE(FileExists(path));
	EXPECT_LE(service.Requests("/test/redirect").size(), 12);
}

TEST_F(HttpTaskTest, HeaderLinesAndBodiesByMethod)
{
	const char *formType = "application/x-www-form-urlencoded;charset=UTF-8";
	struct Case {
		const char *name;
		HttpMethod method;
		std::vector<std::string> headers;
		std::string body;
		const char *wireMethod;
		const char *contentType;
	} cases[] = {
		{"get", HttpMethod::Get, {}, "", "GET", formType},
		{"delete", HttpMethod::Delete, {}, "", "DELETE", formType},
		{"json", HttpMethod::PostJson, {}, "{\"a\":1}", "POST",
		 "application/json;charset=UTF-8"},
		{"json with own headers", HttpMethod::PostJson,
		 {"Content-Type:application/x-www-form-urlencoded;charset=UTF-8", "X-Extra: 1"},
		 "roomId=1&sign=2", "POST", formType},
		{"json without body", HttpMethod::PostJson, {}, "", "GET",
		 "application/json;charset=UTF-8"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		service.Reset();
		HttpTask task(service.ApiUrl("/test/echo"), c.method);
		task.headers = c.headers;
		task.body = c.body;
		std::string text;
		EXPECT_TRUE(task.Perform(text)) << text;
		QJsonObject request = OnlyRequest("/test/echo");
		QJsonObject headers = request["headers"].toObject();
		EXPECT_EQ(request["method"].toString().toStdString(), c.wireMethod);
		EXPECT_EQ(headers["content-type"].toString().toStdString(), c.contentType);
		EXPECT_EQ(request["body"].toString().toStdString(), c.body);
		QStringList contentTypes;
		// header_lines lists each line as it was sent, so a repeated Content-Type shows up here,
		// while the headers object holds one value per name.
		for (const QJsonValue &line : request["header_lines"].toArray()) {
			if (line.toArray().at(0).toString().compare("Content-Type",
								    Qt::CaseInsensitive) == 0)
				contentTypes << line.toArray().at(1).toString();
		}
		EXPECT_EQ(contentTypes.size(), 1) << contentTypes.join(" | ").toStdString();
		if (!c.headers.empty()) {
			EXPECT_EQ(headers["x-extra"].toString(), "1");
		}
	}
}

TEST_F(HttpTaskTest, FormPostSendsItsFieldsInOrder)
{
	HttpTask task(service.ApiUrl("/test/echo"), HttpMethod::PostForm);
	// The doubled backslash puts a backslash and an n into the field, which is JSON's escape and
	// not a real line break. It has to arrive unchanged.
	task.formFields = {{"log", "{\"content\":\"line 1\\nline 2\"}"},
			   {"timestamp", "1700000000123"},
			   {"ltype", "51"}};
	std::string text;
	EXPECT_TRUE(task.Perform(text)) << text;
	QJsonObject request = OnlyRequest("/test/echo");
	EXPECT_TRUE(request["headers"].toObject()["content-type"].toString().startsWith(
		"multipart/form-data; boundary="));
	// curl can add "Expect: 100-continue" to a post and then hold the body back until the server
	// agrees or a wait runs out.
	EXPECT_FALSE(request["headers"].toObject().contains("expect"));
	// Pairs in an array and not an object, so that the comparison covers the order of the fields
	// too.
	QJsonArray expected{QJsonArray{"log", "{\"content\":\"line 1\\nline 2\"}"},
			    QJsonArray{"timestamp", "1700000000123"}, QJsonArray{"ltype", "51"}};
	EXPECT_EQ(request["form"].toArray(), expected);
}

TEST_F(HttpTaskTest, PeerIsVerifiedAgainstTheCaBundle)
{
	struct Case {
		const char *name;
		std::string bundle;
		std::string host;
		// Empty means that the request should succeed. The prefix check below then holds for
		// whatever text comes back, so the result of Perform is what counts.
		std::string textStart;
	} cases[] = {
		{"service CA, address", service.CaPath(), "127.0.0.1", ""},
		{"service CA, name", service.CaPath(), "localhost", ""},
		{"other CAs only", "/etc/ssl/certs/ca-certificates.crt", "127.0.0.1",
		 "[HTTP]:3100060-response:0("},
		{"no bundle", temp.filePath("missing.pem").toStdString(), "127.0.0.1",
		 "[HTTP]:3100077-response:0("},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The path is static and must be set before the task performs; each turn replaces the one
		// before.
		HttpTask::SetCaBundlePath(c.bundle);
		HttpTask task("https://" + c.host + ":" + std::to_string(service.ApiPort()) +
				      "/test/bytes?size=3",
			      HttpMethod::Get);
		std::string text;
		EXPECT_EQ(task.Perform(text), c.textStart.empty());
		EXPECT_EQ(text.rfind(c.textStart, 0), 0u) << text;
		// Both code 60, a peer that could not be verified, and code 77, a bundle that could not be
		// read, count as certificate failures.
		EXPECT_EQ(IsCertificateFailure(text), !c.textStart.empty()) << text;
	}
	EXPECT_FALSE(IsCertificateFailure("[HTTP]:3100007-response:0(Failed to connect)"));
	// The word alone is not enough without an error text around it.
	EXPECT_FALSE(IsCertificateFailure("certificate"));
}

TEST_F(HttpTaskTest, NothingOfTheRequestIsTracedToStderr)
{
	// curl writes its verbose trace to stderr by default, so the capture has to begin before
	// Perform. The address and the header each carry a mark that is searched for afterwards.
	testing::internal::CaptureStderr();
	HttpTask task(service.ApiUrl("/test/echo?sign=A1B2C3secret"), HttpMethod::PostJson);
	task.headers = {"X-Token: token-value-7"};
	task.body = "{\"passwd\":\"digest\"}";
	std::string text;
	EXPECT_TRUE(task.Perform(text));
	const std::string traced = testing::internal::GetCapturedStderr();
	EXPECT_EQ(traced.find("A1B2C3secret"), std::string::npos) << traced;
	EXPECT_EQ(traced.find("token-value-7"), std::string::npos) << traced;
	EXPECT_EQ(traced.find("/test/echo"), std::string::npos) << traced;
}
