/*
 * Sets up and takes down a room client for each test and gives tests short ways to drive it and
 * read back what it did. The base fixture starts the process services and records hub events; the
 * state variant feeds the client directly, and the service and socket variants run it against the
 * local service. What the client fired is read from the recorder, what the room received is asked
 * of the service over its admin API. Results posted to the GUI thread show only after its event
 * loop has run, through WaitFor or Drain.
 */
#include "RoomFixture.h"
#include "EventLoopWait.h"
#include "EngineEventObserve.h"
#include "HttpManager.h"
#include "HttpTask.h"
#include "ProcessServices.h"
#include "RoomHelpers.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <enginekit/testing/EngineProbe.h>
#include <jansson.h>

#include <algorithm>

void RoomFixture::SetUp()
{
	// The folders are in place before the services start and go last in TearDown, so the client
	// spends its whole life in them.
	roots = std::make_unique<ScopedXdgRoots>();
	RegisterEngineMetaTypes();
	EngineProbe::StartRecording();
	// Drops calls that earlier tests in the same process may have left in the probe.
	EngineProbe::ClearCalls();
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeCDN);
	ProcessServices::Start();
	room = RoomManager::GetInstance();
	recorder = std::make_unique<EventRecorder>();
	recorder->SubscribeAll(EngineEventObserve::Instance());
}

void RoomFixture::TearDown()
{
	// The recorder outlives the services, so an event fired while they stop still finds it.
	ProcessServices::Stop();
	room = nullptr;
	recorder.reset();
	roots.reset();
}

QJsonObject RoomFixture::LoginReply(const QJsonObject &changes, const QStringList &removed)
{
	// The chat hosts here are placeholders; RoomSocketFixture replaces them with the local
	// service's.
	QJsonObject reply{
	    {"status", "ok"},
	    {"needUpdate", "N"},
	    {"liveScene", "topclass"},
	    {"account", "100002"},
	    {"channelId", "c100002"},
	    {"nickname", "Demo Class"},
	    {"appId", "korvo-demo-topclass"},
	    {"appSecret", "demo-secret-topclass"},
	    {"chatDomain", "127.0.0.1:1"},
	    {"chatApiDomain", "127.0.0.1:1"},
	    {"rtcType", "trtc"},
	    {"InteractNumLimit", 4},
	    {"bakUrl", "rtmp://127.0.0.1/live/"},
	    {"stream", "s100002"},
	    {"currentStream", "s100002"},
	    {"suffix", ""},
	    {"maxRate", "1500"},
	    {"rtcMaxResolution", 720},
	    {"InteractUid", "20001"},
	    {"role", "teacher"},
	    {"teacherNickname", "Teacher B"},
	    {"teacherAvatar", ""},
	    {"teacherActor", "teacher"},
	};
	// Changes may also add members. Removal comes second, so a key given in both is left out.
	for (auto it = changes.begin(); it != changes.end(); ++it)
		reply[it.key()] = it.value();
	for (const QString &key : removed)
		reply.remove(key);
	return reply;
}

std::string RoomFixture::Text(const QJsonObject &object)
{
	return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

bool RoomFixture::WaitFor(const std::function<bool()> &condition, int timeoutMs)
{
	return ProcessEventsUntil(condition, timeoutMs);
}

int RoomFixture::Count(const char *event) const
{
	return int(recorder->events().count(event));
}

RoomParticipants &RoomFixture::Participants() const
{
	return Helpers(*room).participants;
}

bool RoomFixture::StatusRequestsIdle() const
{
	HttpManager *http = HttpManager::Instance();
	RoomHelpers &h = Helpers(*room);
	// The live-status query is looked at only once the users list has ended, so after a false
	// answer a finished query may still wait to be reaped by a later call.
	return http->RemoveTask(h.participants.UsersListTask(), false) &&
	       http->RemoveTask(h.streamQueryTask, false);
}

bool RoomFixture::SignInRequestEnded() const
{
	return HttpManager::Instance()->RemoveTask(Helpers(*room).signIn.Task(), false);
}

void RoomStateFixture::SignIn(const char *userType, int interactLimit)
{
	// Hands the reply straight to the parser, with no request sent. A failed ASSERT leaves only
	// this helper; the test itself goes on unless it checks HasFatalFailure().
	std::string message;
	QJsonObject reply = LoginReply({{"role", userType},
					{"InteractUid", "self"},
					{"teacherNickname", "Self"},
					{"InteractNumLimit", interactLimit}});
	ASSERT_EQ(room->ParseLoginData(Text(reply), message), 0) << message;
	// The sign-in's own events are dropped, so a trace starts with what the test does next.
	ClearTrace();
}

SharedUserPtr RoomStateFixture::AddUser(const std::string &id, const char *userType,
					const std::string &nick)
{
	// The "_new" setters take over the string references, so the single decref below gives up all
	// that was made here. An empty nick falls back to the id.
	json_t *user = json_object();
	json_object_set_new(user, "userId", json_string(id.c_str()));
	json_object_set_new(user, "userType", json_string(userType));
	json_object_set_new(user, "nick", json_string(nick.empty() ? id.c_str() : nick.c_str()));
	SharedUserPtr record = room->ParseUser(id, user);
	json_decref(user);
	return record;
}

std::vector<std::string> RoomStateFixture::Trace() const
{
	std::vector<std::string> trace;
	for (const EventRecorder::Call &call : recorder->calls()) {
		QStringList args;
		for (int i = 0; i < call.values.size(); ++i) {
			const QVariant &value = call.values[i];
			// A participant is shown by its id, and an empty pointer as "null", so that expected
			// traces can be written as plain text.
			if (value.canConvert<SharedUserPtr>()) {
				SharedUserPtr user = value.value<SharedUserPtr>();
				args << (user ? QString::fromStdString(user->UserUniqueId()) : "null");
			} else {
				// Keeps what follows the first colon: "int:1" gives "1". Without a colon indexOf
				// returns -1 and the whole text stays.
				args << call.args[i].mid(call.args[i].indexOf(':') + 1);
			}
		}
		trace.push_back((call.event + "(" + args.join(",").toUtf8() + ")").toStdString());
	}
	return trace;
}

void RoomStateFixture::ClearTrace()
{
	recorder->clear();
}

std::vector<std::string> RoomStateFixture::Sent() const
{
	std::vector<std::string> sent;
	for (const auto &item : Helpers(*room).queue.Requests())
		sent.push_back(item.first + ":" + item.second);
	return sent;
}

bool RoomStateFixture::AckFront(const std::string &text)
{
	bool acked = Helpers(*room).queue.AckFront(text);
	// Acknowledgements post their work to the GUI thread; after this it has run and the test can
	// look at the outcome at once.
	Drain();
	return acked;
}

void RoomFixture::Drain()
{
	// A slot may queue a further call, hence several passes. None of them waits, so work still
	// under way on another thread can arrive later; use WaitFor for that.
	for (int i = 0; i < 3; ++i)
		QCoreApplication::processEvents(QEventLoop::AllEvents);
}

SharedUserPtr RoomStateFixture::Room(const std::string &uniqueId) const
{
	return room->FindUser(uniqueId);
}

void RoomServiceFixture::SetUp()
{
	// On failure this returns before the base SetUp, with room still null. The test body is then
	// skipped, but TearDown runs all the same.
	ASSERT_TRUE(service.IsAvailable()) << service.Problem().toStdString();
	service.Reset();
	HttpTask::SetCaBundlePath(service.CaPath());
	// Comes last, so the client starts with the service already reset and its CA bundle set.
	RoomFixture::SetUp();
}

void RoomSocketFixture::SetUp()
{
	RoomServiceFixture::SetUp();
	// An ASSERT that fails in the called SetUp returns from that function only; without this check
	// the code below would use a null room.
	if (HasFatalFailure())
		return;
	log = std::make_unique<LogCapture>();
	QString roomHost = "127.0.0.1:" + QString::number(service.Port("room"));
	QString apiHost = QString::fromStdString(service.ApiHost());
	std::string message;
	// The demo channel 100002 as the sign-in answers it.
	ASSERT_EQ(
	    room->ParseLoginData(
		Text(LoginReply({{"chatDomain", roomHost}, {"chatApiDomain", apiHost}})), message),
	    0);
}

void RoomSocketFixture::TearDown()
{
	// The capture ends after the base has stopped the services, so lines logged during the
	// shutdown are still in it.
	RoomFixture::TearDown();
	log.reset();
}

void RoomSocketFixture::StartSender()
{
	Helpers(*room).queue.Start();
}

bool RoomSocketFixture::IsConnected() const
{
	return Helpers(*room).connection.IsConnected();
}

bool RoomSocketFixture::WaitLoggedIn(int count, int timeoutMs)
{
	// The count runs from the start of the test or the recorder's last clear, so a login after one
	// reconnect needs 2. The event alone is not enough, as the connection may have dropped again
	// since.
	return WaitFor([&] { return Count("OnClientLogin") >= count && IsConnected(); }, timeoutMs);
}

QJsonArray RoomSocketFixture::Received(const QString &event) const
{
	QString path = "/admin/room/received";
	// With no event name the path has no filter.
	if (!event.isEmpty())
		path += "?event=" + event;
	return service.Admin("GET", path).toArray();
}

QJsonArray RoomSocketFixture::Clients() const
{
	return service.Admin("GET", "/admin/room/clients").toArray();
}

QJsonArray RoomSocketFixture::Connections() const
{
	return service.Admin("GET", "/admin/room/connections").toArray();
}

void RoomSocketFixture::SetAckPolicy(const QJsonObject &policy) const
{
	service.Admin("POST", "/admin/room/ack-policy", policy);
}

void RoomSocketFixture::SetAckSequence(const QJsonArray &policies) const
{
	service.Admin("POST", "/admin/room/ack-policy", QJsonObject{{"sequence", policies}});
}

void RoomSocketFixture::Drop(const QString &how) const
{
	service.Admin("POST", "/admin/room/drop", QJsonObject{{"how", how}});
}

void RoomSocketFixture::Emit(const QString &event, const QJsonValue &data) const
{
	service.Admin("POST", "/admin/room/emit", QJsonObject{{"event", event}, {"data", data}});
}

void RoomSocketFixture::EmitLogin(const QString &userId, const QString &nick, int online) const
{
	Emit("message", QJsonObject{{"EVENT", "LOGIN"},
				    {"onlineUserNumber", online},
				    {"user", QJsonObject{{"userId", userId},
							 {"nick", nick},
							 {"userType", "student"},
							 {"classStatus", QJsonObject{{"banned", 0}}}}}});
}

QJsonArray RoomSocketFixture::TokenRequests() const
{
	return service.Requests("/live/v3/channel/common/get-chat-token");
}

void RoomSocketFixture::ExpectBackOff(const QJsonArray &requests, int delay, int most)
{
	// Checks a lower bound only, so late retries pass, and fewer than two requests check nothing.
	// With delay 100 and most 1000 the gaps must reach 0.1, 0.2, 0.4, 0.8 and then 1 second.
	for (int retry = 1; retry < requests.size(); ++retry) {
		double gap = requests[retry].toObject().value("time").toDouble() -
			     requests[retry - 1].toObject().value("time").toDouble();
		// The times are in seconds, with 5 ms allowed for rounding and timer jitter. The shift
		// stops at 20, as shifting an int by its width or more is undefined.
		EXPECT_GE(gap + 0.005, std::min(delay << std::min(retry - 1, 20), most) / 1000.0)
		    << "retry " << retry;
	}
}

std::vector<std::string> RoomSocketFixture::ReceivedData(const QString &event) const
{
	std::vector<std::string> texts;
	for (const QJsonValue &entry : Received(event))
		texts.push_back(entry.toObject().value("data").toString().toStdString());
	return texts;
}

RoomManager::AckFunction RoomSocketFixture::Recording(const std::string &tag)
{
	// The function holds a pointer to the fixture, so it must not be called once the test object
	// is gone. The tag is copied into it.
	return [this, tag](const std::string &text) {
		std::lock_guard<std::mutex> lock(ackMutex);
		ackCalls.emplace_back(tag, text);
	};
}

std::vector<std::pair<std::string, std::string>> RoomSocketFixture::AckCalls() const
{
	// Returns a copy made under the lock, so the caller can go through it while further
	// acknowledgements arrive.
	std::lock_guard<std::mutex> lock(ackMutex);
	return ackCalls;
}

void RoomSocketFixture::SetReconnectDelays(unsigned delay, unsigned delayMax)
{
	Helpers(*room).connection.SetReconnectDelays(delay, delayMax);
}
