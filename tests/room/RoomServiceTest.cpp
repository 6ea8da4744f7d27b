#include "DocumentStore.h"
#include "InteractionsManager.h"
#include "LogCapture.h"
#include "HttpTask.h"
#include "RoomManager.h"
#include "RoomFixture.h"
#include "RoomHelpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QThread>
#include <QTimer>

#include <enginekit/EngineHelpers.h>
#include <jansson.h>
#include <enginekit/testing/EngineProbe.h>

#include <algorithm>

namespace
{

// The room client against the local service's sign-in, credentials and chat token.
class RoomServiceTest : public RoomServiceFixture
{
protected:
	// The asynchronous sign-in through to its "OnLoginResult".
	QStringList SignInAsync(const char *channel, const char *password)
	{
		recorder->clear();
		room->RequestTeacherLogin(channel, password, "");
		EXPECT_TRUE(WaitFor([&] { return Count("OnLoginResult") > 0; }, 10000));
		for (const EventRecorder::Call &call : recorder->calls()) {
			if (call.event == "OnLoginResult")
				return call.args;
		}
		return {};
	}

	int Requests(const QString &path) const { return service.Requests(path).size(); }
	QJsonObject Credentials(const char *vendor, const std::string &channelId,
				const std::string &uid) const
	{
		return service
		    .Admin("GET", QString("/admin/signin/credentials?vendor=%1&channelId=%2&uid=%3")
				      .arg(vendor, QString::fromStdString(channelId),
					   QString::fromStdString(uid)))
		    .toObject();
	}
	std::string RtcValue(const char *key) const
	{
		const char *value =
		    config_get_string(LiveCoreEngine::GetEngine()->Config(), "RtcOutput", key);
		return value ? value : "<none>";
	}
	// Runs the status timer's slot until the tick count is one short of a multiple of
	// period, with the users list going nowhere (a refused port) meanwhile.
	void AdvanceToBefore(int period)
	{
		std::string message;
		ASSERT_EQ(
		    room->ParseLoginData(Text(LoginReply({{"InteractNumLimit", 0}})), message), 0);
		while ((RoomUpdateTick() + 1) % period != 0)
			room->OnUpdateUsersStatus();
	}
	// Signs in one tick before a multiple of period, then clears what the service
	// recorded so far.
	void SignInBefore(int period, const char *channel, const char *password)
	{
		AdvanceToBefore(period);
		std::string message;
		ASSERT_EQ(room->SyncLogin(channel, password, "", message), 0);
		service.Reset();
	}
	// The next request on path gets its reply only after 1.5 s.
	void AnswerOnceSlowly(const char *path)
	{
		service.AddRule({{"path", path},
				 {"json", QJsonObject{{"code", 200}}},
				 {"delay_ms", 1500},
				 {"times", 1}});
	}
};

} // namespace

TEST_F(RoomServiceTest, SignInResultCodes)
{
	struct Case {
		const char *channel;
		const char *password;
		QStringList event;
	} cases[] = {
	    {"100001", "alone-t", {"i:0", "s:"}},
	    {"100002", "top-t", {"i:0", "s:"}},
	    {"100002", "ppt-t", {"i:4", "s:密码错误 / wrong password"}},
	    {"100009", "fault-pw", {"i:4", "s:密码错误 / wrong password"}},
	    {"100404", "fault-pw", {"i:4", "s:频道不存在 / no such channel"}},
	    {"100010", "fault-pw", {"i:2", "s:"}},
	    {"100011", "fault-pw", {"i:3", "s:"}},
	    {"100012", "fault-pw", {"i:5", "s:"}},
	    {"100013", "fault-pw", {"i:3", "s:"}},
	    {"100014", "fault-pw", {"i:5", "s:"}},
	};
	for (const Case &c : cases) {
		LogCapture log;
		EXPECT_EQ(SignInAsync(c.channel, c.password), c.event) << c.channel;
		EXPECT_EQ(room->GetLoginResult(), c.event[0].mid(2).toInt());

		std::string message = "unchanged";
		int code = room->SyncLogin(c.channel, c.password, "", message);
		EXPECT_EQ(code, c.event[0].mid(2).toInt()) << c.channel;
		if (code == 4) {
			EXPECT_EQ("s:" + QString::fromStdString(message), c.event[1]);
		}
		EXPECT_FALSE(log.ContainsAny({c.password, GenerateMd5(c.password, false)}))
		    << "a log line shows the password of " << c.channel;
	}
	// Every signed request carried a valid sign; a missing sign is as wrong as a bad one.
	int signedRequests = 0;
	for (const QJsonValue &request : service.Requests()) {
		QJsonValue sign = request.toObject().value("sign");
		if (sign.isNull() || sign.isUndefined())
			continue;
		signedRequests++;
		EXPECT_EQ(sign.toString(), "ok")
		    << request.toObject().value("path").toString().toStdString();
	}
	EXPECT_GT(signedRequests, 0);
}

TEST_F(RoomServiceTest, TransportFailuresGiveCodeTwoWithTheErrorText)
{
	service.AddRule(
	    {{"path", "/live/client/teacher_login.json"}, {"status", 500}, {"times", 2}});
	LogCapture log;
	EXPECT_EQ(SignInAsync("100002", "top-t"),
		  (QStringList{"i:2", "s:[HTTP]:3100000-response:500()"}));
	EXPECT_TRUE(
	    log.Contains("[login]:client async login failed-[HTTP]:3100000-response:500()"));
	std::string message;
	EXPECT_EQ(room->SyncLogin("100002", "top-t", "", message), 2);
	EXPECT_TRUE(log.Contains("[login]:client sync login failed-[HTTP]:3100000-response:500()"));

	// The credential request of an RTC sign-in fails in transport.
	service.AddRule({{"path", "/live/v3/trtc/auth"}, {"status", 404}, {"times", 2}});
	EXPECT_EQ(SignInAsync("100002", "top-t"),
		  (QStringList{"i:2", "s:[HTTP]:3100000-response:404()"}));
	EXPECT_EQ(room->SyncLogin("100002", "top-t", "", message), 2);

	// An unreadable credential reply: duplicate keys, code as text.
	service.AddRule({{"path", "/live/v3/trtc/auth"},
			 {"body", R"({"code":200,"code":200,"data":""})"},
			 {"times", 1}});
	EXPECT_EQ(SignInAsync("100002", "top-t"), (QStringList{"i:5", "s:"}));
	service.AddRule({{"path", "/live/v3/trtc/auth"},
			 {"json", QJsonObject{{"code", "200"}, {"data", ""}}},
			 {"times", 1}});
	EXPECT_EQ(room->SyncLogin("100002", "top-t", "", message), 5);
	EXPECT_EQ(SignInAsync("100002", "top-t"), (QStringList{"i:0", "s:"}));
}

TEST_F(RoomServiceTest, ASecondSignInWhileOneRunsIsIgnored)
{
	service.AddRule({{"path", "/live/client/teacher_login.json"},
			 {"status", 200},
			 {"body", "{\"status\":\"fail\",\"msg\":\"slow\"}"},
			 {"delay_ms", 600}});
	room->RequestTeacherLogin("100001", "alone-t", "");
	room->RequestTeacherLogin("100001", "alone-t", "");
	ASSERT_TRUE(WaitFor([&] { return Count("OnLoginResult") > 0; }, 5000));
	WaitFor([] { return false; }, 300);
	EXPECT_EQ(Count("OnLoginResult"), 1);
	EXPECT_EQ(Requests("/live/client/teacher_login.json"), 1);
}

// A credential request while one runs is ignored, whichever slot each names.
TEST_F(RoomServiceTest, ASecondCredentialRequestWhileOneRunsIsIgnored)
{
	std::string message;
	ASSERT_EQ(room->SyncLogin("100002", "top-t", "", message), 0);
	service.Reset();
	service.AddRule({{"path", "/live/v3/trtc/auth"},
			 {"json", QJsonObject{{"code", 500}}},
			 {"delay_ms", 600},
			 {"times", 1}});
	recorder->clear();
	room->RequestRtcToken("OnRTCTokenComplete");
	room->RequestRtcToken("OnUpdateRTCToken");
	room->RequestRtcToken("OnRTCTokenComplete");
	ASSERT_TRUE(WaitFor([&] { return Count("OnLoginResult") > 0; }, 5000));
	WaitFor([] { return false; }, 300);
	EXPECT_EQ(Count("OnLoginResult"), 1);
	auto results = [&] {
		QList<QStringList> args;
		for (const EventRecorder::Call &call : recorder->calls()) {
			if (call.event == "OnLoginResult")
				args += call.args;
		}
		return args;
	};
	EXPECT_EQ(results().first(), (QStringList{"i:5", "s:"}));
	EXPECT_EQ(Requests("/live/v3/trtc/auth"), 1);

	// Once it has finished, the next one goes out.
	room->RequestRtcToken("OnRTCTokenComplete");
	ASSERT_TRUE(WaitFor([&] { return Count("OnLoginResult") == 2; }, 5000));
	EXPECT_EQ(results().last(), (QStringList{"i:0", "s:"}));
	EXPECT_EQ(Requests("/live/v3/trtc/auth"), 2);
}

// Closing the sign-in dialog removes the pending sign-in and credential requests by
// force: they deliver no result, not even one whose reply was already on its way.
TEST_F(RoomServiceTest, CancelledSignInDeliversNoResult)
{
	struct Case {
		const char *what;
		const char *channel;
		const char *password;
		const char *slowPath; // null: the reply comes at once
		QJsonObject slowReply;
	} cases[] = {
	    {"sign-in running", "100001", "alone-t", "/live/client/teacher_login.json",
	     QJsonObject{{"status", "fail"}, {"msg", "slow"}}},
	    {"credentials running", "100002", "top-t", "/live/v3/trtc/auth",
	     QJsonObject{{"code", 500}}},
	    {"sign-in reply queued", "100009", "fault-pw", nullptr, QJsonObject()},
	};
	for (const Case &c : cases) {
		service.Reset();
		if (c.slowPath) {
			service.AddRule({{"path", c.slowPath},
					 {"json", c.slowReply},
					 {"delay_ms", 800},
					 {"times", 1}});
		}
		recorder->clear();
		room->RequestTeacherLogin(c.channel, c.password, "");
		if (c.slowPath) {
			ASSERT_TRUE(WaitFor([&] { return Requests(c.slowPath) == 1; })) << c.what;
		} else {
			// The reply arrives while the GUI thread is busy: its result waits in the
			// queue when the dialog closes. No event is handled while waiting for it.
			QElapsedTimer clock;
			clock.start();
			while (!SignInRequestEnded() && clock.elapsed() < 5000)
				QThread::msleep(5);
			ASSERT_TRUE(SignInRequestEnded()) << c.what;
			EXPECT_EQ(Count("OnLoginResult"), 0) << c.what;
		}
		room->CancelPendingRequests();
		WaitFor([] { return false; }, 300);
		EXPECT_EQ(Count("OnLoginResult"), 0) << c.what;
	}
	// The next sign-in delivers its result as usual.
	EXPECT_EQ(SignInAsync("100002", "top-t"), (QStringList{"i:0", "s:"}));
	EXPECT_EQ(SignInAsync("100009", "fault-pw"),
		  (QStringList{"i:4", "s:密码错误 / wrong password"}));
}

// The client asks for the user's language, and a refused sign-in's words come in it: an
// English interface shows no Chinese text.
TEST_F(RoomServiceTest, RefusalsComeInTheUsersLanguage)
{
	struct Case {
		const char *language;
		const char *channel;
		const char *words;
	} cases[] = {
	    {"en-US", "100009", "Wrong password"},
	    {"en-US", "100404", "No such channel"},
	    {"zh-CN", "100009", "密码错误"},
	    {"zh-CN", "100404", "频道不存在"},
	};
	for (const Case &c : cases) {
		HttpTask::SetLanguage(c.language);
		std::string message;
		EXPECT_EQ(room->SyncLogin(c.channel, "fault-pw", "", message), 4) << c.channel;
		EXPECT_EQ(message, c.words) << c.language;
	}
	HttpTask::SetLanguage("");
	const QJsonObject last = service.Requests("/live/client/teacher_login.json").last().toObject();
	EXPECT_EQ(last["headers"].toObject()["accept-language"].toString(), "zh-CN");
}

TEST_F(RoomServiceTest, LoginDataOfEachDemoChannel)
{
	struct Case {
		const char *channel;
		const char *password;
		int scene;
		const char *outputId;
		int mode;
		const char *uid;
		int role;
	} cases[] = {
	    {"100001", "alone-t", 0, "brisk_link", OutputModeCDN, "10001", RoleMaster},
	    {"100001", "alone-g", 0, "brisk_link", OutputModeCDN, "10002", RoleGuest},
	    {"100002", "top-t", 1, "quill_link", OutputModeRTC, "20001", RoleMaster},
	    {"100002", "top-g", 1, "quill_link", OutputModeRTC, "20002", RoleGuest},
	    {"100003", "ppt-t", 2, "zephyr_link", OutputModeRTC, "30001", RoleMaster},
	    {"100003", "ppt-g", 2, "zephyr_link", OutputModeRTC, "30002", RoleGuest},
	};
	// The CDN address is the service's own RTMP server.
	QJsonValue rtmp = service.Admin("GET", "/admin/stream/rtmp").toObject()["url"];
	std::string cdnBase = rtmp.isString() ? rtmp.toString().toStdString()
					      : "rtmp://127.0.0.1:1935/live/";
	for (const Case &c : cases) {
		std::string message;
		ASSERT_EQ(room->SyncLogin(c.channel, c.password, "Nick", message), 0) << c.password;
		const LoginData &d = room->GetLoginData();
		EXPECT_EQ(room->GetLiveScene(), c.scene) << c.password;
		EXPECT_EQ(d.account, c.channel);
		EXPECT_EQ(d.channelId, std::string("c") + c.channel);
		EXPECT_EQ(d.rtcOutputId, c.outputId);
		EXPECT_EQ(d.chatApiDomain, service.ApiHost());
		EXPECT_EQ(d.streamPath, cdnBase + "s" + c.channel);
		EXPECT_EQ(LiveCoreEngine::GetEngine()->GetOutputMode(), c.mode) << c.password;
		EXPECT_EQ(room->GetLocalUser()->UserUniqueId(), c.uid);
		EXPECT_EQ(room->GetLocalUser()->GetUserRole(), c.role);
	}
	EXPECT_TRUE(room->GetLoginData().colinMicAuto == false);
	EXPECT_TRUE(room->GetLoginData().pptAnimationEnabled);
	EXPECT_TRUE(room->GetLoginData().multiplexingEnabled);
}

// Each vendor's reply decrypted and written to "RtcOutput" as defaults.
TEST_F(RoomServiceTest, CredentialsOfEachVendorReachTheProfile)
{
	struct Case {
		const char *channel;
		const char *password;
		const char *vendor;
		const char *outputId;
		std::vector<std::pair<const char *, const char *>> keys; // profile key, reply key
	} cases[] = {
	    {"100001",
	     "alone-t",
	     "brisk",
	     "brisk_link",
	     {{"AppId", "connect_appId"}, {"ChannelKey", "connect_channel_key"}}},
	    {"100002",
	     "top-t",
	     "quill",
	     "quill_link",
	     {{"AppId", "sdkAppId"},
	      {"ChannelKey", "userSign"},
	      {"CdnAppId", "appId"},
	      {"CdnBizId", "bizId"}}},
	    {"100003",
	     "ppt-t",
	     "zephyr",
	     "zephyr_link",
	     {{"AppId", "appId"}, {"AppKey", "appToken"}, {"ChannelKey", "token"}}},
	};
	for (const Case &c : cases) {
		ASSERT_TRUE(
		    LiveCoreEngine::GetEngine()->OpenProfile(std::string(c.vendor) + ".ini"));
		std::string message;
		ASSERT_EQ(room->SyncLogin(c.channel, c.password, "", message), 0);
		// The broadcast channel signs in for the CDN: fetch its credentials anyway.
		if (LiveCoreEngine::GetEngine()->GetOutputMode() != OutputModeRTC) {
			room->RequestRtcToken();
			ASSERT_EQ(room->GetLoginResult(), 0);
			LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeRTC);
		}
		room->ApplyRtcConfig();

		const LoginData &d = room->GetLoginData();
		QJsonObject expected =
		    Credentials(c.vendor, d.channelId, room->GetLocalUser()->GetRtcUid());
		ASSERT_FALSE(expected.isEmpty());
		for (const auto &key : c.keys)
			EXPECT_EQ(RtcValue(key.first),
				  expected.value(key.second).toString().toStdString())
			    << c.vendor << " " << key.first;
		EXPECT_EQ(RtcValue("RTCSupply"), c.outputId);
		EXPECT_EQ(RtcValue("ChannelId"), d.channelId);
		EXPECT_EQ(RtcValue("RTCUid"), room->GetLocalUser()->UserUniqueId());
		EXPECT_EQ(RtcValue("UserType"), "teacher");
		// On the service's picture host, as every host comes from the endpoints.
		EXPECT_EQ(RtcValue("CdnBackground"),
			  "https://" + service.ApiHost() + "/mute/cdn_bg.jpg");
		LiveCoreEngine::GetEngine()->CloseEngine();
	}
}

// A service that spells Agora another way still signs the host in, through Agora's output
// with Agora's credentials.
TEST_F(RoomServiceTest, AnotherVendorNameSignsInThroughAgora)
{
	service.Admin(
	    "POST", "/admin/signin/channel",
	    QJsonObject{{"number", "100004"}, {"reply", QJsonObject{{"rtcType", "agora2"}}}});
	ASSERT_TRUE(LiveCoreEngine::GetEngine()->OpenProfile("brisk.ini"));
	LogCapture log;
	std::string message;
	ASSERT_EQ(room->SyncLogin("100004", "agora-t", "", message), 0) << message;
	EXPECT_EQ(LiveCoreEngine::GetEngine()->GetOutputMode(), OutputModeRTC);
	const LoginData &d = room->GetLoginData();
	EXPECT_EQ(d.rtcOutputId, "brisk_link");
	EXPECT_EQ(
	    Requests("/live/v2/channels/" + QString::fromStdString(d.channelId) + "/mic-auth"), 1);
	room->ApplyRtcConfig();
	EXPECT_EQ(RtcValue("RTCSupply"), "brisk_link");
	const QJsonObject expected =
	    Credentials("brisk", d.channelId, room->GetLocalUser()->GetRtcUid());
	EXPECT_EQ(RtcValue("AppId"), expected.value("connect_appId").toString().toStdString());
	EXPECT_TRUE(log.Contains("RTC vendor 'agora2' is not known"));
	LiveCoreEngine::GetEngine()->CloseEngine();
}

TEST_F(RoomServiceTest, UsersListTicks)
{
	ASSERT_NO_FATAL_FAILURE(SignInBefore(20, "100002", "top-t"));
	// The first reply takes long enough to be still running twenty ticks later.
	AnswerOnceSlowly("/front/listUsers");

	struct Tick {
		int offset;
		int usersLists; // requests recorded after this tick
	} ticks[] = {{1, 1}, {21, 1}, {41, 2}};
	int done = 0;
	for (const Tick &t : ticks) {
		while (done < t.offset) {
			room->OnUpdateUsersStatus();
			done++;
		}
		if (t.offset == 41) {
			ASSERT_TRUE(
			    WaitFor([&] { return Requests("/front/listUsers") == 2; }, 5000));
		} else {
			WaitFor([&] { return Requests("/front/listUsers") == t.usersLists; }, 1000);
		}
		EXPECT_EQ(Requests("/front/listUsers"), t.usersLists) << "tick +" << t.offset;
		if (t.offset == 21) {
			// Let the slow reply finish before the next multiple of twenty.
			ASSERT_TRUE(
			    WaitFor([&] { return StatusRequestsIdle(); }));
		}
	}
	QJsonObject request = service.Requests("/front/listUsers").first().toObject();
	EXPECT_EQ(request.value("raw_query").toString(),
		  "roomId=c100002&page=1&len=200&hide=0&getStatus=1&getCup=1");
	// A teacher never queries the live status.
	EXPECT_EQ(Requests("/live_status/query"), 0);
}

// Every fifth tick, only for a guest (role other than 1) in RTC mode.
TEST_F(RoomServiceTest, LiveStatusOnlyForGuestsInRtcMode)
{
	struct Case {
		const char *channel;
		const char *password;
		int mode; // set after the sign-in; -1 keeps the mode the sign-in chose
		bool queries;
	} cases[] = {
	    {"100002", "top-g", -1, true},                // guest, RTC
	    {"100003", "ppt-g", -1, true},                // guest, RTC (pure RTC channel)
	    {"100002", "top-t", -1, false},               // teacher, RTC
	    {"100001", "alone-g", -1, false},             // guest, CDN by sign-in
	    {"100002", "top-g", OutputModeCDN, false},    // guest switched to CDN
	    {"100002", "top-g", OutputModeRecord, false}, // guest switched to Record
	};
	for (const Case &c : cases) {
		AdvanceToBefore(5);
		std::string message;
		ASSERT_EQ(room->SyncLogin(c.channel, c.password, "", message), 0);
		if (c.mode >= 0)
			LiveCoreEngine::GetEngine()->ResetOutputMode(c.mode);
		service.Reset();
		for (int tick = 1; tick <= 10; tick++) {
			room->OnUpdateUsersStatus();
			int expected = c.queries ? (tick >= 6 ? 2 : 1) : 0;
			if (c.queries && (tick == 1 || tick == 6)) {
				WaitFor([&] { return Requests("/live_status/query") == expected; });
				// The reply arrives before the next multiple of five.
				ASSERT_TRUE(WaitFor(
				    [&] { return StatusRequestsIdle(); }));
			}
			EXPECT_EQ(Requests("/live_status/query"), expected)
			    << c.password << " mode " << c.mode << " tick +" << tick;
		}
		if (c.queries) {
			EXPECT_EQ(service.Requests("/live_status/query")
				      .first()
				      .toObject()
				      .value("raw_query")
				      .toString(),
				  "stream=s" + QString(c.channel));
		}
	}
}

// A live-status query still running at the next multiple of five suppresses that tick's
// query; nothing is made up for it later.
TEST_F(RoomServiceTest, RunningLiveStatusQuerySuppressesTheNext)
{
	ASSERT_NO_FATAL_FAILURE(SignInBefore(5, "100002", "top-g"));
	AnswerOnceSlowly("/live_status/query");

	room->OnUpdateUsersStatus();
	ASSERT_TRUE(WaitFor([&] { return Requests("/live_status/query") == 1; }));
	for (int tick = 2; tick <= 6; tick++)
		room->OnUpdateUsersStatus();
	WaitFor([] { return false; }, 200);
	EXPECT_EQ(Requests("/live_status/query"), 1) << "a second query while the first runs";

	ASSERT_TRUE(WaitFor([&] { return StatusRequestsIdle(); }));
	for (int tick = 7; tick <= 10; tick++)
		room->OnUpdateUsersStatus();
	WaitFor([] { return false; }, 200);
	EXPECT_EQ(Requests("/live_status/query"), 1) << "the suppressed query was made up for";
	room->OnUpdateUsersStatus();
	EXPECT_TRUE(WaitFor([&] { return Requests("/live_status/query") == 2; }));
}

TEST_F(RoomServiceTest, CredentialRefreshEveryTwoHoursOfTicks)
{
	ASSERT_NO_FATAL_FAILURE(SignInBefore(7200, "100002", "top-t"));
	std::string signBefore = room->GetLoginData().userSign;
	room->OnUpdateUsersStatus();
	ASSERT_FALSE(service.WaitForRequest("/live/v3/trtc/auth", 5000).isEmpty());
	EXPECT_EQ(
	    service.Requests("/live/v3/trtc/auth").first().toObject().value("sign").toString(),
	    "ok");
	EXPECT_EQ(room->GetLoginData().userSign, signBefore);

	// A failed refresh keeps the credentials and only logs.
	for (int i = 0; i < 7199; i++)
		room->OnUpdateUsersStatus();
	service.AddRule({{"path", "/live/v3/trtc/auth"}, {"status", 500}});
	LogCapture log;
	room->OnUpdateUsersStatus();
	ASSERT_TRUE(WaitFor([&] { return log.Contains("[socoket.io]:OnUpdateRTCToken failed-"); }));
	EXPECT_EQ(room->GetLoginData().userSign, signBefore);
}

// Requests still running when the client is destroyed are cancelled and joined by the
// destruction: none of their completions reaches the next client, which may well be
// built at the same address.
// The service goes away and comes back where it was: the same address and certificate
// answer the sign-in again, and what it had recorded is gone with the old process.
TEST_F(RoomServiceTest, ServiceComesBackOnItsAddressWithItsCertificate)
{
	const QString signIn = "/live/client/teacher_login.json";
	std::string message;
	ASSERT_EQ(room->SyncLogin("100002", "top-t", "", message), 0);
	for (ServiceOutage::How how : {ServiceOutage::How::Kill, ServiceOutage::How::Stop}) {
		ServiceOutage outage(service);
		ASSERT_TRUE(outage.Begin(how));
		EXPECT_EQ(room->SyncLogin("100002", "top-t", "", message), 2);
		ASSERT_TRUE(outage.End());
		EXPECT_TRUE(service.Requests(signIn).isEmpty());
		EXPECT_EQ(room->SyncLogin("100002", "top-t", "", message), 0) << message;
		EXPECT_EQ(service.Requests(signIn).size(), 1);
	}
}

TEST_F(RoomServiceTest, DestructionDropsRunningRequests)
{
	std::string message;
	ASSERT_EQ(room->SyncLogin("100002", "top-t", "", message), 0);
	service.Reset();
	for (const char *path : {"/live/client/teacher_login.json", "/live/v3/trtc/auth"})
		service.AddRule({{"path", path},
				 {"json", QJsonObject{{"status", "ok"}, {"code", 200}}},
				 {"delay_ms", 800}});
	room->RequestTeacherLogin("100002", "top-t", "");
	room->RequestRtcToken("OnRTCTokenComplete");
	ASSERT_FALSE(service.WaitForRequest("/live/client/teacher_login.json", 5000).isEmpty());
	ASSERT_FALSE(service.WaitForRequest("/live/v3/trtc/auth", 5000).isEmpty());

	recorder->clear();
	RoomManager::DestroyInstance();
	room = RoomManager::CreateInstance();
	WaitFor([] { return false; }, 1500);
	EXPECT_EQ(Count("OnLoginResult"), 0);
	EXPECT_EQ(room->GetLocalUser(), nullptr);
}

TEST_F(RoomServiceTest, RoomStartAndTeardown)
{
	std::string message;
	ASSERT_EQ(room->SyncLogin("100002", "top-t", "", message), 0);
	ASSERT_TRUE(LiveCoreEngine::GetEngine()->OpenProfile("ZovodaRidud.ini"));
	EngineProbe::ClearCalls();
	recorder->clear();

	// The module list fails every time: it is tried three times before it gives up.
	service.AddRule({{"path", "/client/module/list"}, {"status", 503}});
	LogCapture log;
	room->InitRoom(nullptr, nullptr);
	EXPECT_TRUE(room->IsRoomStarted());
	ASSERT_NE(room->GetDocuments(), nullptr);
	ASSERT_NE(room->GetInteractionsManager(), nullptr);
	EXPECT_EQ(RtcValue("RTCSupply"), "quill_link");
	EXPECT_EQ(Count("OnOutputModeChanged"), 1);

	// The status timer: a child of the client, every second, driving its slot.
	QList<QTimer *> timers = room->findChildren<QTimer *>();
	ASSERT_EQ(timers.size(), 1);
	EXPECT_TRUE(timers.first()->isActive());
	EXPECT_EQ(timers.first()->interval(), 1000);
	int32_t tick = RoomUpdateTick();
	EXPECT_TRUE(WaitFor([&] { return RoomUpdateTick() > tick; }, 5000));

	QJsonObject token = service.WaitForRequest("/live/v3/channel/common/get-chat-token", 5000);
	EXPECT_EQ(token.value("sign").toString(), "ok");
	EXPECT_FALSE(service.WaitForRequest("/api/channel/c100002/file", 5000).isEmpty());
	EXPECT_FALSE(service.WaitForRequest("/client/module/list", 5000).isEmpty());

	std::vector<std::string> calls = EngineProbe::Calls();
	std::vector<std::string> start(calls.begin(), calls.begin() + 3);
	EXPECT_EQ(start, (std::vector<std::string>{"LoadAudioSources", "LoadSceneSources",
						   "RemoveNlsSpeechFilter"}));
	EXPECT_TRUE(EngineProbe::WasCalled("ResetOutput(1,callback)"));

	// The room message for page 0 of the whiteboard opens it without the list.
	json_error_t error;
	json_t *page = json_loads(R"({"autoId":0,"pageId":2,"step":0})", 0, &error);
	room->RecvOpenDocuemt(page);
	json_decref(page);
	EXPECT_EQ(Count("OnLoadDocument"), 1);

	ASSERT_TRUE(WaitFor(
	    [&] { return log.Contains("[Interaction]:interactions module list failed-"); },
	    10000));
	EXPECT_EQ(Requests("/client/module/list"), 3);

	EngineProbe::ClearCalls();
	RoomManager::DestroyInstance();
	room = nullptr;
	EXPECT_TRUE(EngineProbe::WasCalled("CloseEngine"));
	EXPECT_FALSE(EngineProbe::WasCalled("RemoveNlsSpeechFilter"));
}
