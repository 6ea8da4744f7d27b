#include "HttpTask.h"
#include "PeerServer.h"
#include "RoomHelpers.h"
#include "RoomFixture.h"
#include "TestCa.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <fstream>
#include <set>

namespace
{

class RoomReliabilityTest : public RoomSocketFixture
{
};

// Every kind of drop, 50 times each, while requests wait in the queue: afterwards every
// request has been acknowledged exactly once, in push order, and none is lost. Shutting
// down while the client waits to reconnect returns at once.
TEST_F(RoomReliabilityTest, DropsWhileRequestsAreQueued)
{
	// A connection cut right after its login has not become established: reconnects back
	// off, here quickly.
	SetReconnectDelays(20, 100);
	StartSender();
	room->RequestSocketToken();
	ASSERT_TRUE(WaitLoggedIn());

	std::vector<std::string> pushed;
	int logins = Count("OnClientLogin");
	for (const char *how : {"cut", "close", "namespace"}) {
		for (int i = 0; i < 50; ++i) {
			SCOPED_TRACE(std::string(how) + " #" + std::to_string(i));
			for (int k = 0; k < 2; ++k) {
				std::string id = std::string(how) + "-" + std::to_string(i) + "-" +
						 std::to_string(k);
				pushed.push_back(id);
				room->PushRequest("message", "\"" + id + "\"", Recording(id));
			}
			Drop(how);
			ASSERT_TRUE(WaitLoggedIn(++logins, 30000));
		}
	}
	ASSERT_TRUE(WaitFor([&] { return AckCalls().size() >= pushed.size(); }, 120000))
	    << AckCalls().size() << " of " << pushed.size() << " acknowledged";
	// A second acknowledgement of one request can only be ruled out over a while.
	QThread::msleep(300);

	std::vector<std::pair<std::string, std::string>> calls = AckCalls();
	std::vector<std::string> acknowledged;
	for (const auto &call : calls)
		acknowledged.push_back(call.first);
	EXPECT_EQ(acknowledged, pushed);
	EXPECT_EQ(Helpers(*room).queue.Length(), 0u);

	// The room saw each request at least once, first sightings in push order.
	std::vector<std::string> firstSeen;
	std::set<std::string> seen;
	for (const std::string &data : ReceivedData()) {
		QJsonDocument text =
		    QJsonDocument::fromJson(QByteArray::fromStdString("[" + data + "]"));
		std::string id = text.array().at(0).toString().toStdString();
		if (id.empty() || !seen.insert(id).second)
			continue;
		firstSeen.push_back(id);
	}
	EXPECT_EQ(firstSeen, pushed);
	// A cut connection reconnects with its client; a closed one or a disconnected
	// namespace gets a new token and a new client.
	EXPECT_EQ(service.Requests("/live/v3/channel/common/get-chat-token").size(), 1 + 50 + 50);

	// Shutdown while the client waits to reconnect, with a request the room has seen but
	// never acknowledges: the shutdown does not wait for it, nor call its acknowledgement.
	SetAckPolicy(QJsonObject{{"mode", "none"}});
	room->PushRequest("message", "\"last\"", Recording("last"));
	ASSERT_TRUE(WaitFor([&] {
		std::vector<std::string> data = ReceivedData();
		return std::find(data.begin(), data.end(), "\"last\"") != data.end();
	}));
	log->Clear();
	Drop("cut");
	ASSERT_TRUE(WaitFor([&] { return log->Contains("client on reconnecting"); }));
	QElapsedTimer clock;
	clock.start();
	RoomManager::DestroyInstance();
	room = nullptr;
	EXPECT_LT(clock.elapsed(), 2000);
	calls = AckCalls();
	ASSERT_GE(calls.size(), pushed.size());
	EXPECT_EQ(calls.size(), pushed.size()) << "then acknowledged: " << calls.back().first;
}

// The room link against our own misbehaving server (and the service's chat token): each
// fault reaches the host, the log says why, reconnects back off, and the queued requests
// are all acknowledged once, in order, when a good server is back.
class RoomLinkFaultTest : public RoomSocketFixture
{
protected:
	void SetUp() override
	{
		RoomSocketFixture::SetUp();
		if (HasFatalFailure())
			return;
		// The service's HTTPS and the hostile server's WSS under one bundle.
		const std::string bundle = TestCa::Shared().dir + "/room-bundle.pem";
		std::ofstream out(bundle);
		for (const std::string &ca : {service.CaPath(), TestCa::Shared().caFile})
			out << std::ifstream(ca).rdbuf();
		out.close();
		HttpTask::SetCaBundlePath(bundle);
		SetReconnectDelays(20, 160);
	}

	static PeerServer::Options Hostile()
	{
		PeerServer::Options o;
		o.kind = PeerServer::Kind::Hostile;
		o.pingInterval = 200;
		return o;
	}
	void UseHostileServer()
	{
		std::string message;
		std::string host = "127.0.0.1:" + std::to_string(hostile.port());
		ASSERT_EQ(room->ParseLoginData(
			      Text(LoginReply({{"chatDomain", QString::fromStdString(host)},
					       {"chatApiDomain", QString::fromStdString(service.ApiHost())}})),
			      message),
			  0);
	}
	void Command(const std::string &line) { ASSERT_EQ(hostile.Command(line), "OK") << line; }
	QJsonObject Stats()
	{
		return QJsonDocument::fromJson(QByteArray::fromStdString(hostile.Command("stats")))
		    .object();
	}
	// Pushes three requests; the room sees nothing of them until it is logged in.
	void PushThree()
	{
		pushed.clear();
		ackBase = AckCalls().size();
		seenBase = QueuedSeen().size();
		for (const char *id : {"q1", "q2", "q3"}) {
			pushed.push_back(id);
			room->PushRequest("message", std::string("\"") + id + "\"", Recording(id));
		}
	}
	// The queued requests as the hostile server received them, in order.
	std::vector<std::string> QueuedSeen()
	{
		std::vector<std::string> seen;
		for (const QJsonValue &event : Stats().value("events").toArray()) {
			QString data = event.toArray().at(1).toString();
			if (data.startsWith("\"q"))
				seen.push_back(data.mid(1, data.size() - 2).toStdString());
		}
		return seen;
	}
	// Once logged in, every queued request is acknowledged once, in push order, and the
	// hostile server saw each once.
	void ExpectQueueDelivered()
	{
		ASSERT_TRUE(
		    WaitFor([&] { return AckCalls().size() >= ackBase + pushed.size(); }, 10000));
		// A second acknowledgement of one request can only be ruled out over a while.
		QThread::msleep(100);
		std::vector<std::string> acknowledged;
		for (size_t i = ackBase; i < AckCalls().size(); ++i)
			acknowledged.push_back(AckCalls()[i].first);
		EXPECT_EQ(acknowledged, pushed);
		std::vector<std::string> seen = QueuedSeen();
		seen.erase(seen.begin(), seen.begin() + int(seenBase));
		EXPECT_EQ(seen, pushed);
		EXPECT_EQ(Helpers(*room).queue.Length(), 0u);
	}
	// The texts the hub's events of that name carried, in order.
	std::vector<std::string> EventTexts(const char *event) const
	{
		std::vector<std::string> texts;
		for (const EventRecorder::Call &call : recorder->calls())
			if (call.event == event)
				texts.push_back(call.args.value(0).mid(2).toStdString());
		return texts;
	}
	std::vector<std::string> Notices() const { return EventTexts("OnClientDisconnect"); }

	std::vector<std::string> Failures() const { return EventTexts("OnClientFailed"); }
	static std::string Notice(int attempt, int delay)
	{
		return "[Socket.IO]:3090004-client on reconnecting : try " + std::to_string(attempt) +
		       " times, delay " + std::to_string(delay);
	}

	PeerServer hostile{Hostile()};
	std::vector<std::string> pushed;
	size_t ackBase = 0;
	size_t seenBase = 0;
};

// A server that accepts the connection and drops it at once, 20 times and more: the
// reconnects back off to the longest delay, nothing of the queue goes out meanwhile, and
// the host hears of each reconnect.
TEST_F(RoomLinkFaultTest, FlappingServerBacksOffToTheLongestDelay)
{
	ASSERT_NO_FATAL_FAILURE(UseHostileServer());
	StartSender();
	for (const char *mode : {"flap-close", "flap-reset"}) {
		SCOPED_TRACE(mode);
		// The notices of the last round's client may still be queued: let them arrive
		// before the count starts again.
		room->CloseClient();
		Drain();
		recorder->clear();
		log->Clear();
		ASSERT_NO_FATAL_FAILURE(Command(std::string("mode ") + mode));
		const int connectionsBefore = Stats().value("connections").toArray().size();
		PushThree();
		room->RequestSocketToken();
		ASSERT_TRUE(WaitFor([&] { return Notices().size() >= 21; }, 20000));
		std::vector<std::string> notices = Notices();
		for (int attempt = 1; attempt <= 21; ++attempt)
			EXPECT_EQ(notices[size_t(attempt - 1)],
				  Notice(attempt, std::min(20 << (attempt - 1), 160)));
		EXPECT_TRUE(log->Contains(Notice(21, 160)));
		EXPECT_TRUE(log->Contains("before the connection was established"));
		EXPECT_EQ(Count("OnClientLogin"), 0);
		EXPECT_TRUE(Failures().empty());
		EXPECT_EQ(AckCalls().size(), ackBase);
		EXPECT_EQ(QueuedSeen().size(), seenBase);

		// The server saw the attempts apart by at least the delay announced before each.
		QJsonArray times = Stats().value("connections").toArray();
		ASSERT_GE(times.size(), connectionsBefore + 21);
		for (int attempt = 1; attempt <= 20; ++attempt) {
			int at = connectionsBefore + attempt;
			double gap = times[at].toDouble() - times[at - 1].toDouble();
			EXPECT_GE(gap + 0.005, std::min(20 << (attempt - 1), 160) / 1000.0)
			    << "attempt " << attempt;
		}

		ASSERT_NO_FATAL_FAILURE(Command("mode good"));
		ASSERT_TRUE(WaitLoggedIn(1, 10000));
		ExpectQueueDelivered();
	}
}

// The room refuses the namespace connect as it refuses a token: the host gets a failure
// with the room's message, the log shows the refusal, and a new token is fetched after the
// back-off each time, as the refused one would be refused for ever.
TEST_F(RoomLinkFaultTest, RefusedTokenIsReplacedByANewOne)
{
	ASSERT_NO_FATAL_FAILURE(UseHostileServer());
	ASSERT_NO_FATAL_FAILURE(Command("mode refuse"));
	StartSender();
	PushThree();
	room->RequestSocketToken();
	ASSERT_TRUE(WaitFor([&] { return TokenRequests().size() >= 5; }, 10000));
	EXPECT_EQ(Failures(), std::vector<std::string>{
				  "[Socket.IO]:3090001-client connect faild: token rejected"});
	EXPECT_TRUE(log->Contains("[Socket.IO]:3090004-{\"message\":\"token rejected\"}"));
	ExpectBackOff(TokenRequests(), 20, 160);
	// Each token was tried once.
	EXPECT_LE(Stats().value("connections").toArray().size(), TokenRequests().size());
	EXPECT_TRUE(QueuedSeen().empty());

	ASSERT_NO_FATAL_FAILURE(Command("mode good"));
	ASSERT_TRUE(WaitLoggedIn(1, 10000));
	ExpectQueueDelivered();
	EXPECT_EQ(Failures().size(), 1u);
}

// Connections that open and drop before the room's namespace answers: the room login goes
// out once, on the connection whose namespace opened, not once per attempt.
TEST_F(RoomLinkFaultTest, OneLoginPerOpenedConnection)
{
	ASSERT_NO_FATAL_FAILURE(UseHostileServer());
	ASSERT_NO_FATAL_FAILURE(Command("mode flap-unanswered"));
	StartSender();
	PushThree();
	room->RequestSocketToken();
	ASSERT_TRUE(WaitFor([&] { return Notices().size() >= 5; }, 10000));
	EXPECT_EQ(Count("OnClientLogin"), 0);
	ASSERT_NO_FATAL_FAILURE(Command("mode good"));
	ASSERT_TRUE(WaitLoggedIn(1, 10000));
	ExpectQueueDelivered();
	int logins = 0;
	for (const QJsonValue &event : Stats().value("events").toArray())
		logins += event.toArray().at(1).toString().contains("\"LOGIN\"") ? 1 : 0;
	EXPECT_EQ(logins, 1);
}

// A certificate that does not verify is a failure the host hears of after the first
// attempt, with the verification's reason in the log; the socket keeps trying.
TEST_F(RoomLinkFaultTest, UntrustedCertificateIsReported)
{
	struct Case {
		std::string cert;
		std::string key;
		const char *reason;
	};
	const TestCa &ca = TestCa::Shared();
	const Case cases[] = {
	    {ca.strangerServerCert, ca.strangerServerKey, "unable to get local issuer certificate"},
	    {ca.otherNameCert, ca.otherNameKey, "host name mismatch"},
	};
	ASSERT_NO_FATAL_FAILURE(UseHostileServer());
	StartSender();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.reason);
		recorder->clear();
		log->Clear();
		room->CloseClient();
		ASSERT_NO_FATAL_FAILURE(Command("cert " + c.cert + " " + c.key));
		PushThree();
		room->RequestSocketToken();
		ASSERT_TRUE(WaitFor([&] { return Notices().size() >= 3; }, 10000));
		std::vector<std::string> failures = Failures();
		ASSERT_EQ(failures.size(), 1u);
		EXPECT_NE(failures[0].find("[Socket.IO]:3090001-client connect faild: "),
			  std::string::npos);
		EXPECT_NE(failures[0].find(c.reason), std::string::npos) << failures[0];
		EXPECT_TRUE(log->Contains(c.reason));
		EXPECT_EQ(Notices()[2], Notice(3, 80));

		ASSERT_NO_FATAL_FAILURE(Command("cert " + ca.serverCert + " " + ca.serverKey));
		ASSERT_TRUE(WaitLoggedIn(1, 10000));
		ExpectQueueDelivered();
		EXPECT_EQ(Failures().size(), 1u);
	}
}

// In one outage the failure changes from an untrusted certificate to a refused token: the
// host hears of each kind once, not only of the first, and of neither again while it
// repeats.
TEST_F(RoomLinkFaultTest, EachNewKindOfFailureIsReported)
{
	const TestCa &ca = TestCa::Shared();
	ASSERT_NO_FATAL_FAILURE(UseHostileServer());
	StartSender();
	ASSERT_NO_FATAL_FAILURE(Command("cert " + ca.strangerServerCert + " " + ca.strangerServerKey));
	PushThree();
	room->RequestSocketToken();
	ASSERT_TRUE(WaitFor([&] { return Notices().size() >= 2; }, 10000));
	ASSERT_EQ(Failures().size(), 1u);
	EXPECT_NE(Failures()[0].find("unable to get local issuer certificate"), std::string::npos);

	ASSERT_NO_FATAL_FAILURE(Command("cert " + ca.serverCert + " " + ca.serverKey));
	ASSERT_NO_FATAL_FAILURE(Command("mode refuse"));
	const int tokensBefore = TokenRequests().size();
	ASSERT_TRUE(WaitFor([&] { return TokenRequests().size() >= tokensBefore + 3; }, 10000));
	std::vector<std::string> failures = Failures();
	ASSERT_EQ(failures.size(), 2u);
	EXPECT_EQ(failures[1], "[Socket.IO]:3090001-client connect faild: token rejected");

	ASSERT_NO_FATAL_FAILURE(Command("mode good"));
	ASSERT_TRUE(WaitLoggedIn(1, 10000));
	ExpectQueueDelivered();
	EXPECT_EQ(Failures().size(), 2u);
}

// A chat token that is a number is a failed token request: the host hears of it, the log
// says so at the error level, and a new token is asked for after the back-off.
TEST_F(RoomLinkFaultTest, NumericChatTokenIsATokenFailure)
{
	const QString path = "/live/v3/channel/common/get-chat-token";
	service.AddRule(QJsonObject{
	    {"path", path},
	    {"times", 2},
	    {"json", QJsonObject{{"code", 200}, {"data", QJsonObject{{"token", 12345}}}}}});
	StartSender();
	PushThree();
	room->RequestSocketToken();
	ASSERT_TRUE(WaitLoggedIn(1, 10000));
	EXPECT_EQ(Failures(), std::vector<std::string>{
				  "[Socket.IO]:3090001-client connect faild: chat token is not a text"});
	EXPECT_EQ(log->LevelOf("socket token faild-token is not a text"), LOG_ERROR);
	QJsonArray tokens = service.Requests(path);
	ASSERT_EQ(tokens.size(), 3);
	ExpectBackOff(tokens, 20, 160);
	// Only the good token reached the room.
	QJsonArray connections = Connections();
	ASSERT_EQ(connections.size(), 1);
	EXPECT_TRUE(connections[0].toObject().value("accepted").toBool());
	ASSERT_TRUE(WaitFor([&] { return AckCalls().size() == pushed.size(); }));
	std::vector<std::string> acknowledged;
	for (const auto &call : AckCalls())
		acknowledged.push_back(call.first);
	EXPECT_EQ(acknowledged, pushed);
	EXPECT_EQ(ReceivedData(), (std::vector<std::string>{ReceivedData()[0], "\"q1\"",
							    "\"q2\"", "\"q3\""}));
}

} // namespace
