/*
 * Drives a signed-in room client against a local test service and checks the outcome from three
 * sides: the requests the service received, the events the recorder holds and the engine calls
 * EngineProbe noted. SignIn comes first in a test and wipes recorded calls and events, so what is
 * checked later stems from the step under test. StartLive gets its answer asynchronously, so tests
 * wait with NotificationAnswered and then Drain before they look. Other tests skip StartLive and
 * hand the engine's reports straight to OnStreamingStart, OnStreamingStop or
 * OnQueryStreamComplete. The upload tests add a real log file to the same setup.
 */
#include "EngineEventObserve.h"
#include "HttpManager.h"
#include "LogCapture.h"
#include "LogUpload.h"
#include "RoomFixture.h"
#include "RoomHelpers.h"
#include "RoomManager.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <enginekit/EngineHelpers.h>
#include <enginekit/EngineInitParams.h>
#include <enginekit/EngineLog.h>
#include <enginekit/EnginePaths.h>
#include <enginekit/testing/EngineProbe.h>
#include <jansson.h>

#include <fstream>

namespace
{

// The room client's side of going live against the local service: the role table, the
// stream notification, the engine's start and stop reports, the guest following the live
// status and the log upload.
class RoomLiveTest : public RoomServiceFixture
{
protected:
	void TearDown() override
	{
		// The forced state is set through a static call and would outlast the test, so a 0 or 1
		// left by one test is replaced before the next.
		EngineProbe::ForceActive(-1);
		RoomServiceFixture::TearDown();
	}

	// Signs in as userType in a room of the live scene, then sets the output mode.
	void SignIn(const char *userType, int mode, const char *scene = "topclass",
		    const QJsonObject &more = QJsonObject())
	{
		// The default login is a user with the id "self" in the given scene, whose chat requests
		// go to the local service.
		QJsonObject changes{{"role", userType},
				    {"InteractUid", "self"},
				    {"teacherNickname", "Self"},
				    {"liveScene", scene},
				    {"chatApiDomain", QString::fromStdString(service.ApiHost())},
				    {"appId", "korvo-test-app"},
				    {"appSecret", "korvo-test-secret"}};
		// Entries of more are written last, so they replace a default with the same key and
		// otherwise add one: {"rtcType", "trtc"} adds a key, while a "role" entry would override
		// userType.
		for (auto it = more.begin(); it != more.end(); ++it)
			changes[it.key()] = it.value();
		std::string message;
		// A failed ASSERT here returns from this helper only. The calling test goes on, with the
		// mode not set and the earlier calls and events still recorded.
		ASSERT_EQ(room->ParseLoginData(Text(LoginReply(changes)), message), 0) << message;
		LiveCoreEngine::GetEngine()->ResetOutputMode(mode);
		// Cleared after the login and the mode change, so that nothing these two cause is counted
		// in the test's expectations.
		EngineProbe::ClearCalls();
		recorder->clear();
	}
	int Requests(const QString &path) const { return service.Requests(path).size(); }
	// Waits until the stream notification's reply has reached the room client.
	bool NotificationAnswered() const
	{
		// Polls until RemoveTask returns true for the notification's task. The task is read again
		// on each pass, and the result is false if WaitFor gives up.
		return WaitFor([this] {
			return HttpManager::Instance()->RemoveTask(
			    Helpers(*room).live.NotifyStartTask(), false);
		});
	}
	// Turns each recorded call into one text, its arguments joined by commas with their type
	// prefix, as in "OnRoomStart(b:true,l:0)".
	std::vector<QString> Events() const
	{
		std::vector<QString> names;
		for (const EventRecorder::Call &call : recorder->calls())
			names.push_back(call.event + "(" + call.args.join(",") + ")");
		return names;
	}
	// Compares the whole text, so a differing argument is no match: "OnRoomStop(i:0)" does not
	// stand for "OnRoomStop(i:-4)". Order and repetition are not checked.
	bool HasEvent(const QString &text) const
	{
		for (const QString &event : Events())
			if (event == text)
				return true;
		return false;
	}
};

// One row of the role table. starts covers both the engine's start and its later stop; notifies is
// separate, because a teacher who records starts the engine without telling the service.
struct RoleCase {
	const char *userType;
	int mode;
	bool starts;
	bool notifies;
};

TEST_F(RoomLiveTest, RoleAndModeTableDecidesWhoStartsAndHow)
{
	const RoleCase cases[] = {
	    {"teacher", OutputModeCDN, true, true},
	    {"assistant", OutputModeCDN, true, true},
	    {"guest", OutputModeCDN, false, false},
	    {"teacher", OutputModeRTC, true, true},
	    {"assistant", OutputModeRTC, false, false},
	    {"guest", OutputModeRTC, false, false},
	    {"teacher", OutputModeRecord, true, false},
	    {"assistant", OutputModeRecord, false, false},
	};
	// One room client serves all rows, so the service is reset and the user signed in again for
	// each; otherwise the request and event counts would add up.
	for (const RoleCase &c : cases) {
		SCOPED_TRACE(std::string(c.userType) + " in mode " + std::to_string(c.mode));
		service.Reset();
		SignIn(c.userType, c.mode);
		room->StartLive();
		// Where a notification is sent, the engine's start depends on its reply, so the checks
		// wait for it. Rows without one would wait in vain.
		if (c.notifies) {
			ASSERT_TRUE(NotificationAnswered());
			Drain();
		}
		EXPECT_EQ(Requests("/api/v2/notify_stream2.json"), c.notifies ? 1 : 0);
		EXPECT_EQ(EngineProbe::WasCalled("StartStreamOutput"), c.starts);
		// A refused role, or an engine that cannot start, ends as a stop: the output
		// control's button never stays disabled.
		Drain();
		EXPECT_EQ(Count("OnRoomStop"), 1);

		// Clears the calls of the start, so the check below sees only what StopLive itself does: a
		// role that may not start in this mode does not stop the output either.
		EngineProbe::ClearCalls();
		room->StopLive();
		EXPECT_EQ(EngineProbe::WasCalled("StopStreamOutput"), c.starts);
	}
}

TEST_F(RoomLiveTest, NotificationCarriesTheProfileAndItsReplyIsTheSession)
{
	SignIn("teacher", OutputModeCDN, "topclass", {{"rtcRecordFileEnabled", "Y"}});
	ASSERT_TRUE(LiveCoreEngine::GetEngine()->OpenProfile("live-test"));
	config_t *profile = LiveCoreEngine::GetEngine()->Config();
	ASSERT_NE(profile, nullptr);
	// These values go into the profile before StartLive, because the notification takes its width,
	// height and rate from there.
	config_set_uint(profile, "SimpleOutput", "OutputCX", 1280);
	config_set_uint(profile, "SimpleOutput", "OutputCY", 720);
	config_set_uint(profile, "SimpleOutput", "VBitrate", 1800);
	room->StartLive();
	ASSERT_TRUE(NotificationAnswered());
	Drain();

	QJsonArray sent = service.Requests("/api/v2/notify_stream2.json");
	ASSERT_EQ(sent.size(), 1);
	QJsonObject request = sent[0].toObject();
	EXPECT_EQ(request["sign"].toString(), "ok");
	QUrlQuery query(request["raw_query"].toString());
	EXPECT_EQ(query.queryItemValue("videowidth"), "1280");
	EXPECT_EQ(query.queryItemValue("videoheight"), "720");
	EXPECT_EQ(query.queryItemValue("rate"), "1800");
	EXPECT_EQ(query.queryItemValue("rtcRecordEnabled"), "Y");
	EXPECT_EQ(query.queryItemValue("stream"), "s100002");

	const std::string session = Helpers(*room).shared.sessionId;
	// The session id is 32 lowercase hexadecimal digits, and the service must hold the same text
	// for the stream.
	EXPECT_EQ(session.size(), 32u);
	EXPECT_EQ(session.find_first_not_of("0123456789abcdef"), std::string::npos) << session;
	// The stream path is looked up among the profile's defaults, not among its set values.
	EXPECT_STREQ(config_get_default_string(profile, "SimpleOutput", "CDNStreamPath"),
		     "rtmp://127.0.0.1/live/s100002");
	// The service holds that session for the stream (this test's engine never starts, so
	// the service hears the stream's end at once).
	QJsonObject status = service.Admin("GET", "/admin/stream/status").toObject();
	EXPECT_EQ(status["s100002"].toObject()["sessionId"].toString().toStdString(), session);
}

// In the "ppt" scene a failed notification ends the start with OnRoomStop(i:0). In "topclass" and
// "alone" the engine is started all the same, only without a session id.
TEST_F(RoomLiveTest, FailedNotificationStopsOnlyTheClassScene)
{
	struct {
		const char *scene;
		bool starts;
	} cases[] = {{"ppt", false}, {"topclass", true}, {"alone", true}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.scene);
		service.Reset();
		// The rule is added after the reset, and before StartLive sends the request it has to
		// answer with 500.
		service.AddRule({{"path", "/api/v2/notify_stream2.json"}, {"status", 500}});
		SignIn("teacher", OutputModeCDN, c.scene);
		room->StartLive();
		ASSERT_TRUE(NotificationAnswered());
		Drain();
		EXPECT_EQ(EngineProbe::WasCalled("StartStreamOutput"), c.starts);
		// This says something for "ppt" only; where starts is true the condition holds whatever
		// events came.
		EXPECT_TRUE(HasEvent("OnRoomStop(i:0)") || c.starts);
		EXPECT_EQ(Helpers(*room).shared.sessionId, "");
	}
}

TEST_F(RoomLiveTest, TeacherStartAndStopInCdnMode)
{
	SignIn("teacher", OutputModeCDN);
	// Reports the engine's start directly, without StartLive, so no notification goes out in this
	// test.
	room->OnStreamingStart();
	EXPECT_TRUE(HasEvent("OnRoomStart(b:true,l:0)")) << Events().size();
	EXPECT_EQ(room->GetElapsedTimeMs(), uint64_t(room->GetLiveDuration()));

	recorder->clear();
	// The engine's code reaches the event unchanged. Even with a negative code, a live that had
	// started is ended at the service.
	room->OnStreamingStop(-5);
	EXPECT_TRUE(HasEvent("OnRoomStop(i:-5)"));
	QJsonObject end = service.WaitForRequest("/live/client/livestatus/end", 5000);
	EXPECT_EQ(end["sign"].toString(), "ok");
	EXPECT_TRUE(service.WaitForRequest("/front/deletePermission", 5000).size() > 0);
	QJsonObject status = service.Admin("GET", "/admin/stream/status").toObject();
	EXPECT_EQ(status["s100002"].toObject()["status"].toString(), "end");
}

TEST_F(RoomLiveTest, AStreamThatNeverStartedEndsNoClass)
{
	// Every vendor's output, and the CDN output, failing before the stream began.
	const struct {
		const char *rtcType;
		int mode;
		int code;
	} cases[] = {{"trtc", OutputModeRTC, -2}, {"agora", OutputModeRTC, -2},
		     {"urtc", OutputModeRTC, -3}, {"", OutputModeCDN, -4}};
	// The output's code is passed on in each case, so -2 gives "OnRoomStop(i:-2)", and the log
	// says why no end was sent.
	for (const auto &c : cases) {
		SCOPED_TRACE(c.rtcType);
		service.Reset();
		SignIn("teacher", c.mode, "topclass", {{"rtcType", c.rtcType}});
		LogCapture log;
		room->OnStreamingStop(c.code);
		EXPECT_TRUE(HasEvent(QString("OnRoomStop(i:%1)").arg(c.code)));
		EXPECT_TRUE(log.Contains("the stream never started"));

		// A live that did start ends as before: its one end is the only one the service
		// hears, after the failed one.
		room->OnStreamingStart();
		room->OnStreamingStop(0);
		// Waits for an end to arrive before counting. Two stops were reported in this case, so an
		// end sent for the failed one would make the count 2.
		ASSERT_FALSE(service.WaitForRequest("/live/client/livestatus/end", 5000).isEmpty());
		EXPECT_EQ(Requests("/live/client/livestatus/end"), 1);
	}
}

// The service marks the stream live when it takes the notification: a start that never goes
// live ends there too.
TEST_F(RoomLiveTest, TheServiceHearsTheEndOfAStartThatNeverWentLive)
{
	for (int mode : {OutputModeCDN, OutputModeRTC}) {
		SCOPED_TRACE(mode);
		service.Reset();
		SignIn("teacher", mode);
		// The engine of this test never started: the output cannot start.
		room->StartLive();
		ASSERT_TRUE(NotificationAnswered());
		Drain();
		EXPECT_TRUE(HasEvent("OnRoomStop(i:-4)"));
		// The status is read only after the end request has arrived; read earlier, it could still
		// be the one set by the notification.
		ASSERT_FALSE(service.WaitForRequest("/live/client/livestatus/end", 5000).isEmpty());
		QJsonObject status = service.Admin("GET", "/admin/stream/status").toObject();
		EXPECT_EQ(status["s100002"].toObject()["status"].toString(), "end");
	}
}

TEST_F(RoomLiveTest, RtcStartSetsUpTheStageByRole)
{
	SignIn("teacher", OutputModeRTC);
	// A participant as the users list gives it.
	json_t *entry =
	    json_pack("{s:s,s:s,s:s}", "userId", "g1", "userType", "guest", "nick", "G");
	SharedUserPtr guest = room->ParseUser("g1", entry);
	// json_pack returned a reference that this test owns, so it is released once ParseUser has
	// read the entry.
	json_decref(entry);
	ASSERT_TRUE(guest);
	// The guest is waiting when the live starts. The start must connect it, taking its status to
	// 1, and clear the wait; the stop takes the status back to 0.
	guest->SetGuestWait(true);
	room->OnStreamingStart();
	EXPECT_TRUE(HasEvent("OnRoomStart(b:true,l:0)"));
	EXPECT_TRUE(HasEvent("OnAVConnectMode(i:1)"));
	EXPECT_EQ(guest->UserConnectStatus(), 1);
	EXPECT_FALSE(guest->GuestWait());
	EXPECT_TRUE(HasEvent("OnPlaybackMuted(b:false)"));

	recorder->clear();
	room->OnStreamingStop(0);
	EXPECT_EQ(guest->UserConnectStatus(), 0);
	EXPECT_TRUE(HasEvent("OnRoomStop(i:0)"));
}

TEST_F(RoomLiveTest, RtcGuestStartFollowsItsMicrophoneMode)
{
	for (bool automatic : {true, false}) {
		SCOPED_TRACE(automatic ? "auto" : "manual");
		SignIn("guest", OutputModeRTC, "topclass",
		       {{"colinMicType", automatic ? "auto" : "manual"}});
		room->OnStreamingStart();
		// Both checks compare with the mode, so they also prove the absence: a manual guest gets
		// the role event and no invitation, an automatic one the invitation and no role event.
		EXPECT_EQ(HasEvent("OnLocalRtcRole(i:2)"), !automatic);
		EXPECT_EQ(room->GetLocalUser()->UserConnectStatus() == ConnectInvited, automatic);
		// A guest's clock starts at the time the live had run before it joined.
		EXPECT_TRUE(
		    HasEvent(QString("OnRoomStart(b:true,l:%1)").arg(room->GetLiveDuration())));
		room->OnStreamingStop(0);
		// The same room serves both rounds. An invited status left from the automatic round would
		// break the manual one, which expects the user not to be invited.
		room->GetLocalUser()->SetConnectStaus(0);
	}
}

// One reply to the live status query. active is the engine state forced before the reply, and text
// is the service's answer or, where success is false, an error message.
struct QueryCase {
	const char *name;
	bool success;
	const char *text;
	bool active;
	const char *userType;
	bool starts;
	bool stops;
};

TEST_F(RoomLiveTest, GuestFollowsTheLiveStatusOnlyOnRealReplies)
{
	// The error texts are chosen to contain the keywords: "resolve live.example" holds "live" and
	// "send failure" holds "end". Acting on the text without looking at success would start or
	// stop the output in those rows.
	const QueryCase cases[] = {
	    {"live while idle", true, "live", false, "guest", true, false},
	    {"end while live", true, "end", true, "guest", false, true},
	    {"end while idle", true, "end", false, "guest", false, false},
	    {"teacher ignores end", true, "end", true, "teacher", false, false},
	    {"failed, text says live", false, "Couldn't resolve live.example", false, "guest",
	     false, false},
	    {"failed, text says end", false, "send failure", true, "guest", false, false},
	    {"other reply", true, "none", false, "guest", false, false},
	};
	for (const QueryCase &c : cases) {
		SCOPED_TRACE(c.name);
		service.Reset();
		SignIn(c.userType, OutputModeRTC);
		// The state is forced after the sign-in and before the reply, because the reply acts only
		// on a change: "live" starts an idle guest, "end" stops an active one.
		EngineProbe::ForceActive(c.active ? 1 : 0);
		room->OnQueryStreamComplete(c.success, c.text);
		EXPECT_EQ(EngineProbe::WasCalled("StartStreamOutput"), c.starts);
		EXPECT_EQ(EngineProbe::WasCalled("StopStreamOutput"), c.stops);
		Drain();
	}
}

TEST_F(RoomLiveTest, LiveReplyAsksForTheDocumentStatusWithTheLiveTime)
{
	// The service must already hold the stream as live when the guest asks, so that its reply can
	// carry a live time above zero.
	service.Admin("POST", "/admin/stream/status",
		      QJsonObject{{"stream", "s100002"}, {"number", "100002"}, {"status", "live"}});
	SignIn("guest", OutputModeRTC);
	EngineProbe::ForceActive(0);
	room->OnQueryStreamComplete(true, "live");
	QJsonObject request = service.WaitForRequest("/front/getPPTStatus", 5000);
	EXPECT_EQ(request["sign"].toString(), "ok");
	EXPECT_TRUE(WaitFor([&] { return room->GetLiveDuration() > 0; }));
}

// The log upload runs against the service's log endpoint with the run's log file.
class LogUploadTest : public RoomLiveTest
{
protected:
	void SetUp() override
	{
		RoomLiveTest::SetUp();
		// The file handler writes nothing once its stream is closed; the name stays.
		static std::fstream stream;
		// The stream is static because the log handler goes on referring to it after SetUp has
		// returned.
		SetEngineLogFile(stream, 50);
		stream.close();
		char buffer[512];
		ASSERT_GT(GetProgramDataPath(buffer, sizeof(buffer), "korvolive-studio/logs"), 0);
		// This is the path the upload reads, so a test decides what is sent by rewriting or
		// removing this file.
		logPath = std::string(buffer) + "/" + GetCurrentLog();
		SignIn("teacher", OutputModeCDN);
	}
	void TearDown() override
	{
		// The room client's end would upload the log once more.
		QFile::remove(QString::fromStdString(logPath));
		RoomLiveTest::TearDown();
		// The bounds are set through a static call, so they are put back last, after the room
		// client's end, and do not reach the next test.
		LogUpload::SetBounds(0, 0);
	}
	// Replaces the whole file. The stream is closed on return, so the text is on disk before the
	// upload reads it.
	void WriteLog(const std::string &text)
	{
		std::ofstream out(logPath, std::ios::trunc);
		out << text;
	}
	// Lists the logs the service accepted, whereas Requests also counts refused attempts: the
	// retry test sees 3 requests but 1 upload.
	QJsonArray Uploads() const { return service.Admin("GET", "/admin/stream/logs").toArray(); }

	std::string logPath;
};

TEST_F(LogUploadTest, OneRequestWithTheSignedFieldsInOrder)
{
	WriteLog("line one\nline two\n");
	QElapsedTimer clock;
	clock.start();
	// The upload is finished when this returns, so the requests are read below without waiting.
	room->UploadLog();
	EXPECT_LT(clock.elapsed(), 900);

	QJsonArray sent = service.Requests("/live/v2/channels/c100002/elog");
	ASSERT_EQ(sent.size(), 1);
	EXPECT_EQ(sent[0].toObject()["sign"].toString(), "ok");
	QJsonArray uploads = Uploads();
	ASSERT_EQ(uploads.size(), 1);
	// The fields come as name and value pairs. The list keeps their order for the check, which the
	// JSON object, being sorted by key, would lose.
	QStringList names;
	QJsonObject fields;
	for (const QJsonValue &field : uploads[0].toObject()["fields"].toArray()) {
		names << field.toArray()[0].toString();
		fields[field.toArray()[0].toString()] = field.toArray()[1];
	}
	EXPECT_EQ(names, QStringList({"log", "timestamp", "sign", "ltype", "appId"}));
	QJsonObject log = QJsonDocument::fromJson(fields["log"].toString().toUtf8()).object();
	EXPECT_EQ(log["content"].toString(), "line one\nline two\n");
	// Only the start of the description is compared, since the time that follows differs on each
	// run.
	EXPECT_TRUE(log["description"].toString().startsWith("version=4.3.1timeStampe="));
	// keys() returns the names sorted, so this proves which keys exist, not the order in which
	// they were sent.
	EXPECT_EQ(log.keys(), QStringList({"content", "description"}));
	// The secret travels only inside the sign: not in a field, nor anywhere else in the
	// request (its address, its headers, its body as sent).
	const QJsonObject request = sent[0].toObject();
	const QString secret = "korvo-test-secret";
	for (const char *part : {"raw_path", "raw_query", "body"})
		EXPECT_FALSE(request[part].toString().contains(secret)) << part;
	QStringList headerNames;
	for (const QJsonValue &line : request["header_lines"].toArray()) {
		headerNames << line.toArray()[0].toString().toLower();
		EXPECT_FALSE(line.toArray()[1].toString().contains(secret))
		    << line.toArray()[0].toString().toStdString();
	}
	// Nothing rides along in a header of its own, whatever it is encoded as.
	headerNames.sort();
	// Names are in lower case and sorted, so the match does not depend on order or spelling, yet
	// an extra or repeated header fails it.
	EXPECT_EQ(headerNames.join(' ').toStdString(), "accept content-length content-type host");
}

TEST_F(LogUploadTest, RetriedUntilTheServiceAnswers200)
{
	WriteLog("retry me\n");
	// Two refusals come before the real answer: first a reply whose code is the text "200" instead
	// of the number, then a 502. The third attempt reaches the service's own handler, which gives
	// 3 requests and 1 stored log.
	service.AddRule({{"path", "/live/v2/channels/c100002/elog"},
			 {"json", QJsonObject{{"code", "200"}}},
			 {"times", 1}});
	service.AddRule(
	    {{"path", "/live/v2/channels/c100002/elog"}, {"status", 502}, {"times", 1}});
	LogCapture log;
	room->UploadLog();
	EXPECT_EQ(service.Requests("/live/v2/channels/c100002/elog").size(), 3);
	EXPECT_EQ(Uploads().size(), 1);
	EXPECT_TRUE(log.Contains("upload log result: {\"code\": 200"));
}

TEST_F(LogUploadTest, EmptyOrMissingLogSendsNothing)
{
	WriteLog("");
	room->UploadLog();
	QFile::remove(QString::fromStdString(logPath));
	// Capturing starts after the empty file's upload, so the logged line can only come from the
	// missing file.
	LogCapture log;
	room->UploadLog();
	EXPECT_TRUE(log.Contains("Failed to read log file"));
	EXPECT_EQ(service.Requests("/live/v2/channels/c100002/elog").size(), 0);
}

TEST_F(LogUploadTest, HangingServiceCannotHoldExitPastTheBound)
{
	WriteLog("slow\n");
	// A reply takes 60 seconds, so two or more requests in under 5 seconds show that a hanging
	// attempt is given up and repeated, while the upload as a whole still ends in time.
	service.AddRule({{"path", "/live/v2/channels/c100002/elog"}, {"delay_ms", 60000}});
	LogUpload::SetBounds(3000, 1000);
	QElapsedTimer clock;
	clock.start();
	room->UploadLog();
	EXPECT_LT(clock.elapsed(), 5000);
	EXPECT_GE(service.Requests("/live/v2/channels/c100002/elog").size(), 2);
}

TEST_F(LogUploadTest, UnreachableServiceGetsTenAttempts)
{
	WriteLog("nobody listens\n");
	// The service records a request even though it resets the connection, so its count equals the
	// attempts made. With no success, they stop at maxAttempts.
	service.AddRule({{"path", "/live/v2/channels/c100002/elog"}, {"action", "reset"}});
	room->UploadLog();
	EXPECT_EQ(service.Requests("/live/v2/channels/c100002/elog").size(),
		  LogUpload::maxAttempts);
}

} // namespace
