/*
 * Checks the builders of service URLs, above all their signs, in two ways: against fixed expected
 * texts and by sending the requests to a local service that verifies them. The kGolden table feeds
 * the comparison, acceptance and tampering tests. Its texts hold only while the fixture's fixed
 * clock is installed, which SetUp does and TearDown undoes. Further tests cover the endpoint each
 * builder picks, the client names of scenes and what is logged.
 */
#include "HttpTask.h"
#include "HttpTestSupport.h"
#include "SignedRequests.h"

#include <enginekit/EngineHelpers.h>
#include <util/base.h>

#include <QJsonArray>
#include <QJsonObject>

#include <cstdarg>
#include <functional>

namespace {

const char *const kSecret = "korvo-test-secret"; // application "korvo-test-app" in fixtures.json
const char *const kApp = "korvo-test-app";
const char *const kTs = "1700000000123";

// Has to return the same number as kTs. The time stamps in kGolden and the signs made over them
// depend on it, so another value needs new expected texts.
int64_t FixedClock()
{
	return 1700000000123LL;
}

// One builder call with the request it should produce. build receives the chat host; builders that
// choose their host from the endpoints ignore it.
struct Golden {
	const char *name;
	std::function<std::string(const std::string &chatHost)> build;
	// Without the origin, which the test puts in front from the address of the running service.
	const char *pathAndQuery;
	// Tells whether the service should find a valid sign, and selects the entries for the
	// tampering test.
	bool signedRequest;
	HttpMethod method;
};

// Computed independently of the builders (Python's hashlib and urllib) for the time
// stamp 1700000000123.
const Golden kGolden[] = {
	{"teacher login",
	 [](auto &) {
		 // The nickname travels as Base64 of its UTF-8 bytes, and the closing "==" is then
		 // percent-encoded to %3D%3D. The password is not sent as given: passwd holds 32 hex
		 // digits.
		 return MakeTeacherLoginUrl("100003", "ppt-t", "4.3.1", "Teacher \xc3\x87");
	 },
	 "/live/client/teacher_login.json?number=100003&account=&passwd=6624022ba47d0ffc9cc0efd4569b2f66&timestamp=1700000000123&sign=4c39afd8f573e04e63c9533514487fb5&version=4.3.1&nickname=VGVhY2hlciDDhw%3D%3D",
	 true, HttpMethod::Get},
	{"teacher login without nickname",
	 [](auto &) {
		 // An empty nickname drops the whole parameter. The sign equals that of the entry above,
		 // so the nickname is not part of what is signed.
		 return MakeTeacherLoginUrl("100003", "ppt-t", "4.3.1", "");
	 },
	 "/live/client/teacher_login.json?number=100003&account=&passwd=6624022ba47d0ffc9cc0efd4569b2f66&timestamp=1700000000123&sign=4c39afd8f573e04e63c9533514487fb5&version=4.3.1",
	 true, HttpMethod::Get},
	{"live status query",
	 [](auto &) {
		 return MakeLiveStatusQueryUrl("s100003");
	 },
	 "/live_status/query?stream=s100003", false, HttpMethod::Get},
	{"live status end",
	 [](auto &) {
		 return MakeLiveStatusEndUrl("100003", "s100003", "4.3.1");
	 },
	 "/live/client/livestatus/end?number=100003&stream=s100003&timestamp=1700000000123&sign=43f1c7ef7bb078ac12117eda99391467&version=4.3.1",
	 true, HttpMethod::Get},
	{"live status end, values to encode",
	 [](auto &) {
		 // A space becomes %20, not '+', and '&' and '=' are encoded so that a value cannot start
		 // a new parameter.
		 return MakeLiveStatusEndUrl("100 003&x=1", "s&1", "4.3.1");
	 },
	 "/live/client/livestatus/end?number=100%20003%26x%3D1&stream=s%261&timestamp=1700000000123&sign=c88872cd5460091926d026c374ab13c2&version=4.3.1",
	 true, HttpMethod::Get},
	{"notify stream",
	 [](auto &) {
		 // The sign is the one of "live status end" for the same number and stream: rate, picture
		 // size and recording are sent but not signed.
		 return MakeNotifyStreamUrl("100003", "s100003", 1500, 1280, 720, true, "4.3.1");
	 },
	 "/api/v2/notify_stream2.json?number=100003&stream=s100003&timestamp=1700000000123&sign=43f1c7ef7bb078ac12117eda99391467&rate=1500&videowidth=1280&videoheight=720&rtcEnabled=Y&rtcRecordEnabled=Y&version=4.3.1",
	 true, HttpMethod::Get},
	{"notify stream without recording",
	 [](auto &) {
		 // Numbers go out unchecked, -1 and 0 included. The last flag sets only rtcRecordEnabled;
		 // rtcEnabled stays Y.
		 return MakeNotifyStreamUrl("100003", "s100003", -1, 0, 360, false, "4.3.1");
	 },
	 "/api/v2/notify_stream2.json?number=100003&stream=s100003&timestamp=1700000000123&sign=43f1c7ef7bb078ac12117eda99391467&rate=-1&videowidth=0&videoheight=360&rtcEnabled=Y&rtcRecordEnabled=N&version=4.3.1",
	 true, HttpMethod::Get},
	{"mic auth",
	 [](auto &) {
		 // The channel is part of the path here and has no parameter of its own. The scene "alone"
		 // gives client=Assistant.
		 return MakeMicAuthUrl(kSecret, kApp, "alone", "c100001", "30001", "teacher", "4.3.1");
	 },
	 "/live/v2/channels/c100001/mic-auth?appId=korvo-test-app&timestamp=1700000000123&sign=8DB9F7D06351174CE86300EF6D541E61&scene=alone&uid=30001&userType=teacher&client=Assistant&deviceType=pc&clientTs=1700000000123&clientVersion=4.3.1",
	 true, HttpMethod::Get},
	{"trtc auth",
	 [](auto &) {
		 return MakeTrtcAuthUrl(kSecret, kApp, "topclass", "c100002", "30002", "teacher", "4.3.1");
	 },
	 "/live/v3/trtc/auth?appId=korvo-test-app&channelId=c100002&userId=30002&timestamp=1700000000123&sign=0729F621219BBD74AA27631C79ED643E&scene=topclass&uid=30002&userType=teacher&client=Topclass&deviceType=pc&clientTs=1700000000123&clientVersion=4.3.1",
	 true, HttpMethod::Get},
	{"ucloud auth, scene in other case",
	 [](auto &) {
		 // Scene names are compared with regard to case: "Alone" is sent unchanged, but it has no
		 // client name, so client stays in the URL with an empty value.
		 return MakeUcloudAuthUrl(kSecret, kApp, "Alone", "c100003", "30003", "student", "4.3.1");
	 },
	 "/live/v3/ucloud/auth?appId=korvo-test-app&channelId=c100003&userId=30003&timestamp=1700000000123&sign=53189F7DEA4615138E5C2D59F6CBB4FB&scene=Alone&uid=30003&userType=student&client=&deviceType=pc&clientTs=1700000000123&clientVersion=4.3.1",
	 true, HttpMethod::Get},
	{"chat token",
	 [](auto &) {
		 // Application first, then secret: the reverse of the three auth builders above. Both are
		 // plain strings, so a swap compiles and shows up only as a wrong URL.
		 return MakeChatTokenUrl(kApp, kSecret, "c100003", "100003", "teacher");
	 },
	 "/live/v3/channel/common/get-chat-token?appId=korvo-test-app&channelId=c100003&origin=client&role=teacher&sign=E43631B2DD982F39CA5281A3667D1DD2&timestamp=1700000000123&userId=100003",
	 true, HttpMethod::Get},
	{"chat token, values to encode",
	 [](auto &) {
		 return MakeChatTokenUrl(kApp, kSecret, "c100003", "a b+c", "teacher");
	 },
	 "/live/v3/channel/common/get-chat-token?appId=korvo-test-app&channelId=c100003&origin=client&role=teacher&sign=824518B769F2009D9C2E2C8FC24C8726&timestamp=1700000000123&userId=a%20b%2Bc",
	 true, HttpMethod::Get},
	{"interact status",
	 [](auto &host) {
		 return MakeInteractStatusUrl(host, "c100003", "sess-1");
	 },
	 "/front/getInteractStatus?roomId=c100003&getStatus=1&sessionId=sess-1", false, HttpMethod::Get},
	{"interact status without session",
	 [](auto &host) {
		 // An empty session is still sent as "sessionId=", whereas the user list below leaves the
		 // parameter out.
		 return MakeInteractStatusUrl(host, "c100003", "");
	 },
	 "/front/getInteractStatus?roomId=c100003&getStatus=1&sessionId=", false, HttpMethod::Get},
	{"users, nothing optional",
	 [](auto &host) {
		 return MakeListUsersUrl(host, "c100003", "", 1, 200, false, false);
	 },
	 "/front/listUsers?roomId=c100003&page=1&len=200&hide=0&getStatus=1", false, HttpMethod::Get},
	{"users, everything optional",
	 [](auto &host) {
		 // Each optional argument adds its own parameter at the end: a session that is not empty,
		 // then the two flags.
		 return MakeListUsersUrl(host, "c100003", "sess-1", 2, 50, true, true);
	 },
	 "/front/listUsers?roomId=c100003&page=2&len=50&hide=0&getStatus=1&sessionId=sess-1&toGetSubRooms=1&getCup=1",
	 false, HttpMethod::Get},
	{"user search",
	 [](auto &host) {
		 return MakeSearchUserListUrl(host, "c100003", "Guest One&2");
	 },
	 "/front/searchUserList?roomId=c100003&getStatus=1&nick=Guest%20One%262", false, HttpMethod::Get},
	{"document status",
	 [](auto &host) {
		 return MakeGetPPTStatusUrl(host, "c100003");
	 },
	 "/front/getPPTStatus?roomId=c100003&timestamp=1700000000123&sign=30FD66D6B09C1C38052F617A1AAB62BB",
	 true, HttpMethod::Get},
	{"document status, room to encode",
	 [](auto &host) {
		 return MakeGetPPTStatusUrl(host, "c1&c2");
	 },
	 "/front/getPPTStatus?roomId=c1%26c2&timestamp=1700000000123&sign=1C0E613C8E9B472890690CC1FBEA9A0B",
	 true, HttpMethod::Get},
	{"document list",
	 [](auto &) {
		 // The signed document list and delete URLs carry no time stamp, so their signs do not
		 // change with the clock.
		 return MakeDocumentListUrl("c100003");
	 },
	 "/api/channel/c100003/file?channelId=c100003&sign=98A82D63B63AF7FA7CBCF73AD7110CC0&withConvert=Y",
	 true, HttpMethod::Get},
	{"document list, channel to encode",
	 [](auto &) {
		 // The '/' in the channel becomes %2F, which keeps the channel one segment of the path.
		 return MakeDocumentListUrl("c 1/2");
	 },
	 "/api/channel/c%201%2F2/file?channelId=c%201%2F2&sign=CBE609A9C1D5AE579ADD7188E5325408&withConvert=Y",
	 true, HttpMethod::Get},
	{"document delete",
	 [](auto &) {
		 return MakeDeleteDocumentUrl("c100003", "100003_1700000000000");
	 },
	 "/api/channel/c100003/file/100003_1700000000000?channelId=c100003&fileId=100003_1700000000000&sign=EE3E167F7735EEF63F0DB40219A2C10A",
	 true, HttpMethod::Delete},
	{"upload token",
	 [](auto &) {
		 // Only the last part of the local path is sent as fileName; the folders stay out of the
		 // URL.
		 return MakeUploadTokenUrl("/home/u/Docs/lesson plan.pptx", "c100003", "100003_1700000000000", "ppt");
	 },
	 "/ali/oss/upload/token?fileName=lesson%20plan.pptx&fileId=100003_1700000000000&channelId=c100003&type=ppt&timestamp=1700000000123&sign=c3d11dd412fdd4a88296d7b88da90845",
	 true, HttpMethod::Get},
	{"convert status",
	 [](auto &) {
		 return MakeConvertStatusUrl("100003_1700000000000", 42);
	 },
	 "/api/convert/status?fileId=100003_1700000000000&autoId=42", false, HttpMethod::Get},
	{"module list",
	 [](auto &) {
		 // The caller passes no version, yet 4.3.1 is in the URL, so this text has to follow when
		 // the version used by the builder changes.
		 return MakeModuleListUrl("c100003");
	 },
	 "/client/module/list?channelId=c100003&version=4.3.1", false, HttpMethod::Get},
};

// Adds the fixed clock to the local service fixture, and Send to pass one request through it.
class SignedRequestsTest : public LocalServiceTest {
protected:
	void SetUp() override
	{
		LocalServiceTest::SetUp();
		SetSignedRequestClock(FixedClock);
	}
	void TearDown() override
	{
		// The clock is shared by the whole process; nullptr returns to the system time, so later
		// tests do not see the fixed one.
		SetSignedRequestClock(nullptr);
		LocalServiceTest::TearDown();
	}

	// Sends url the way its caller does and returns what the service recorded of it.
	QJsonObject Send(const std::string &url, HttpMethod method, std::string &text,
			 const std::string &body = "")
	{
		// Forgets earlier requests, so that the one record expected below belongs to this call.
		service.Reset();
		HttpTask task(url, method);
		if (!body.empty()) {
			task.body = body;
			// The body is a form, whatever the name of the method used to send it suggests.
			task.headers = {"Content-Type:application/x-www-form-urlencoded;charset=UTF-8"};
		}
		task.Perform(text);
		QJsonArray requests = service.Requests();
		EXPECT_EQ(requests.size(), 1);
		// A failed EXPECT does not stop the function, so an empty list has to be handled before
		// first() is called.
		return requests.isEmpty() ? QJsonObject() : requests.first().toObject();
	}
};

} // namespace

TEST_F(SignedRequestsTest, BuildersGiveTheGoldenUrls)
{
	const std::string origin = "https://" + service.ApiHost();
	for (const Golden &g : kGolden)
		EXPECT_EQ(g.build(service.ApiHost()), origin + g.pathAndQuery) << g.name;
	EXPECT_EQ(MakeSimpleHostUrl("127.0.0.1:8443"), "https://127.0.0.1:8443");
}

TEST_F(SignedRequestsTest, ServiceAcceptsEverySign)
{
	for (const Golden &g : kGolden) {
		SCOPED_TRACE(g.name);
		std::string text;
		QJsonObject record = Send(g.build(service.ApiHost()), g.method, text);
		if (g.signedRequest) {
			EXPECT_EQ(record["sign"].toString(), "ok")
				<< record["sign_detail"].toString().toStdString();
		} else {
			EXPECT_TRUE(record["sign"].isNull());
		}
		// Applies to unsigned requests as well: none may be refused with 403.
		EXPECT_NE(record["status"].toInt(), 403) << text;
	}
}

// The checker recomputes each kind of sign on its own: a sign with one digit changed is
// refused for every signed request, whatever its rule.
TEST_F(SignedRequestsTest, ServiceRejectsEveryTamperedSign)
{
	for (const Golden &g : kGolden) {
		if (!g.signedRequest)
			continue;
		SCOPED_TRACE(g.name);
		std::string url = g.build(service.ApiHost());
		// "sign=" is five characters long, so the first digit of the sign is at + 5.
		const size_t at = url.find("sign=");
		ASSERT_NE(at, std::string::npos);
		char &digit = url[at + 5];
		// The new digit always differs from the old one and is still a hex digit, so the sign
		// keeps its form and has only a wrong value.
		digit = digit == '0' ? '1' : '0';
		std::string text;
		QJsonObject record = Send(url, g.method, text);
		EXPECT_EQ(record["sign"].toString(), "bad");
		EXPECT_EQ(text, "[HTTP]:3100000-response:403()");
	}
}

TEST_F(SignedRequestsTest, ServiceRejectsAChangedSign)
{
	// Each case changes this one valid URL in a different way. The sign has 32 digits, so "&sign="
	// and its value are the 38 characters removed in the last case.
	std::string url = MakeChatTokenUrl(kApp, kSecret, "c100003", "100003", "teacher");
	struct Case {
		const char *name;
		std::string url;
	} cases[] = {
		{"one digit changed", std::string(url).replace(url.find("sign=") + 5, 1, "0")},
		{"lower case for an upper-case sign",
		 [&] {
			 // Works on a copy and lowers just the 32 digits. The sign would be the same number in
			 // hex, yet the service compares the case too.
			 std::string lower = url;
			 size_t at = lower.find("sign=") + 5;
			 for (size_t i = at; i < at + 32; i++)
				 lower[i] = static_cast<char>(tolower(lower[i]));
			 return lower;
		 }()},
		{"value changed after signing",
		 std::string(url).replace(url.find("role=teacher"), 12, "role=student")},
		{"no sign", std::string(url).replace(url.find("&sign="), 38, "")},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Guards the table: a replacement that happened to leave the URL as it was would test
		// nothing.
		ASSERT_NE(c.url, url);
		std::string text;
		QJsonObject record = Send(c.url, HttpMethod::Get, text);
		EXPECT_NE(record["sign"].toString(), "ok");
		EXPECT_EQ(text, "[HTTP]:3100000-response:403()");
	}
}

TEST_F(SignedRequestsTest, DeletePermissionCarriesEverythingInTheBody)
{
	// Filled by the builder: the URL is the return value, and the form to post comes back through
	// this argument.
	std::string body;
	std::string url = MakeDeletePermissionUrl(service.ApiHost(), "c100003", body);
	EXPECT_EQ(url, "https://" + service.ApiHost() + "/front/deletePermission");
	// The sign equals that of "document status" for the same room and time, so both requests
	// follow one signing rule.
	EXPECT_EQ(body, std::string("roomId=c100003&sign=30FD66D6B09C1C38052F617A1AAB62BB&timestamp=") + kTs);

	std::string text;
	QJsonObject record = Send(url, HttpMethod::PostJson, text, body);
	// An empty query shows that the parameters went in the body alone, where the service also
	// finds the sign.
	EXPECT_EQ(record["raw_query"].toString(), "");
	EXPECT_EQ(record["sign"].toString(), "ok") << record["sign_detail"].toString().toStdString();
}

TEST_F(SignedRequestsTest, OneTimeStampPerUrlFromTheSystemClock)
{
	// SetUp has installed the fixed clock; this test needs the real one.
	SetSignedRequestClock(nullptr);
	const int64_t before = GetCurrentTimestampMS();
	std::string url = MakeTrtcAuthUrl(kSecret, kApp, "ppt", "c100003", "30003", "teacher", "4.3.1");
	const int64_t after = GetCurrentTimestampMS();

	// Returns the text between "&key=" and the next '&'. The 2 covers the '&' and the '='. The key
	// has to be present and must not be the first parameter, which follows '?' instead. For the
	// last parameter the length is huge, and substr stops at the end of the URL.
	auto valueOf = [&url](const std::string &key) {
		size_t at = url.find("&" + key + "=") + key.size() + 2;
		return url.substr(at, url.find('&', at) - at);
	};
	const int64_t ts = std::stoll(valueOf("timestamp"));
	EXPECT_GE(ts, before);
	EXPECT_LE(ts, after);
	// Two readings of the clock could differ by a millisecond, so equal values are what a single
	// reading gives.
	EXPECT_EQ(valueOf("clientTs"), valueOf("timestamp"));

	std::string text;
	EXPECT_EQ(Send(url, HttpMethod::Get, text)["sign"].toString(), "ok");
}

namespace {

// The number of builders whose URL does not begin with the origin of its endpoint, each
// named on stderr. Reads the endpoints, so it runs only in a fresh process.
int BuildersOnTheWrongHost()
{
	// Each origin ends with a slash, so a longer host name or an added port does not pass as the
	// same origin.
	const std::string api = "https://api.korvolive.example/";
	const std::string live = "https://live.korvolive.example/";
	const std::string doc = "https://doc.korvolive.example/";
	const std::string chat = "https://chat.example:8443/";
	const std::string host = "chat.example:8443";
	std::string body;
	const std::pair<std::string, std::string> cases[] = {
		{MakeTeacherLoginUrl("1", "p", "4.3.1", "n"), api},
		{MakeLiveStatusQueryUrl("s"), api},
		{MakeLiveStatusEndUrl("1", "s", "4.3.1"), api},
		{MakeNotifyStreamUrl("1", "s", 1, 2, 3, true, "4.3.1"), live},
		{MakeMicAuthUrl(kSecret, kApp, "ppt", "c", "u", "t", "4.3.1"), api},
		{MakeTrtcAuthUrl(kSecret, kApp, "ppt", "c", "u", "t", "4.3.1"), api},
		{MakeUcloudAuthUrl(kSecret, kApp, "ppt", "c", "u", "t", "4.3.1"), api},
		{MakeChatTokenUrl(kApp, kSecret, "c", "u", "teacher"), api},
		{MakeInteractStatusUrl(host, "r", "s"), chat},
		{MakeListUsersUrl(host, "r", "", 1, 2, false, false), chat},
		{MakeSearchUserListUrl(host, "r", "n"), chat},
		{MakeGetPPTStatusUrl(host, "r"), chat},
		{MakeDeletePermissionUrl(host, "r", body), chat},
		{MakeDocumentListUrl("c"), doc},
		{MakeDeleteDocumentUrl("c", "f"), doc},
		{MakeUploadTokenUrl("/tmp/a.pdf", "c", "f", "pdf"), doc},
		{MakeConvertStatusUrl("f", 1), doc},
		{MakeModuleListUrl("c"), live},
	};
	int wrong = 0;
	for (const auto &c : cases) {
		// rfind with position 0 can match only at the start, which makes it a test for a prefix.
		if (c.first.rfind(c.second, 0) != 0) {
			fprintf(stderr, "%s is not below %s\n", c.first.c_str(), c.second.c_str());
			wrong++;
		}
	}
	return wrong;
}

} // namespace

// The local service answers for every endpoint, so only the built-in hosts, which all
// differ, show which endpoint a builder chose.
TEST(SignedRequestHosts, EachBuilderUsesItsEndpoint)
{
	// In this style the child runs the test program anew instead of continuing a fork, so
	// endpoints read by earlier tests are not carried over.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The variable is removed in the child alone, before the first builder runs, and the parent
	// keeps its environment. _exit ends the child at once, without exit handlers, and its status
	// tells whether the count was zero.
	EXPECT_EXIT(
		{
			unsetenv("KORVOLIVE_ENDPOINTS");
			_exit(BuildersOnTheWrongHost() == 0 ? 0 : 1);
		},
		testing::ExitedWithCode(0), "");
}

TEST(SceneToClientName, OnlyTheThreeScenesHaveAClientName)
{
	// The comparison is exact: another case or a trailing space gives an empty name. "class" is
	// the client name of "ppt", not a scene, so it gives nothing either.
	struct Case {
		const char *scene, *client;
	} cases[] = {{"alone", "Assistant"}, {"topclass", "Topclass"}, {"ppt", "class"},
		     {"Alone", ""},          {"PPT", ""},                {"alone ", ""},
		     {"", ""},               {"class", ""}};
	for (const Case &c : cases)
		EXPECT_EQ(SceneToClientName(c.scene), c.client) << c.scene;
}

namespace {

// Filled by CollectLog and shared by the process, so a test clears it before use.
std::string loggedLines;

// Has the signature of a libobs log handler; the level and the user pointer are not used. Each
// message is appended with a line break, and one longer than 4095 characters is cut by vsnprintf.
void CollectLog(int, const char *format, va_list args, void *)
{
	char line[4096];
	vsnprintf(line, sizeof(line), format, args);
	loggedLines += line;
	loggedLines += '\n';
}

} // namespace

TEST(SignedRequestLog, ChatTokenLogsNoSign)
{
	loggedLines.clear();
	// Installed around the one call only. Passing nullptr afterwards brings back the default
	// handler of libobs, so later messages do not land in loggedLines.
	base_set_log_handler(CollectLog, nullptr);
	std::string url = MakeChatTokenUrl(kApp, kSecret, "c100003", "100003", "teacher");
	base_set_log_handler(nullptr, nullptr);

	// Shows that the request was logged at all; with an empty log the two checks below would pass
	// without proving anything.
	EXPECT_NE(loggedLines.find("/live/v3/channel/common/get-chat-token"), std::string::npos);
	// Taken from the URL because this test runs on the system clock, where the sign differs from
	// run to run. Its digits are searched for apart from "sign=", in case they are logged under
	// another name.
	const std::string sign = url.substr(url.find("sign=") + 5, 32);
	EXPECT_EQ(loggedLines.find(sign), std::string::npos) << loggedLines;
	EXPECT_EQ(loggedLines.find("sign="), std::string::npos) << loggedLines;
}
