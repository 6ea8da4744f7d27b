#include "RoomHelpers.h"
#include "RoomFixture.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QThread>
#include <QUrlQuery>

namespace
{

class RoomConnectionTest : public RoomSocketFixture
{
protected:
	QUrlQuery QueryOf(const QJsonObject &record) const
	{
		return QUrlQuery(record.value("raw_query").toString());
	}
	int TokenRequests() const
	{
		return service.Requests("/live/v3/channel/common/get-chat-token").size();
	}
};

// Token, connect, login, its acknowledgement and both list requests lead to the hub's
// "OnClientLogin"; the queue may send from then on.
TEST_F(RoomConnectionTest, TokenConnectAndLoginFireOnClientLogin)
{
	Helpers(*room).shared.sessionId = "sess-9";
	room->RequestSocketToken();
	ASSERT_TRUE(WaitLoggedIn());
	EXPECT_EQ(Count("OnClientLogin"), 1);

	QJsonArray tokens = service.Requests("/live/v3/channel/common/get-chat-token");
	ASSERT_EQ(tokens.size(), 1);
	EXPECT_EQ(tokens[0].toObject().value("sign").toString(), "ok");
	QUrlQuery tokenQuery = QueryOf(tokens[0].toObject());
	EXPECT_EQ(tokenQuery.queryItemValue("userId"), "100002");
	EXPECT_EQ(tokenQuery.queryItemValue("channelId"), "c100002");
	EXPECT_EQ(tokenQuery.queryItemValue("role"), "teacher");

	QJsonArray clients = Clients();
	ASSERT_EQ(clients.size(), 1);
	QUrlQuery handshake(clients[0].toObject().value("query").toString());
	EXPECT_EQ(handshake.queryItemValue("version"), "2.0");
	QString token = handshake.queryItemValue("token");
	EXPECT_TRUE(service.Admin("GET", "/admin/signin/chat-tokens").toObject().contains(token));
	EXPECT_TRUE(clients[0].toObject().value("logged_in").toBool());

	std::vector<std::string> messages = ReceivedData();
	ASSERT_EQ(messages.size(), 1u);
	QJsonObject login =
	    QJsonDocument::fromJson(QByteArray::fromStdString(messages[0])).object();
	EXPECT_EQ(login.value("EVENT").toString(), "LOGIN");
	EXPECT_EQ(login.value("roomId").toString(), "c100002");
	EXPECT_EQ(login.value("userId").toString(), "20001");

	QJsonArray users = service.Requests("/front/listUsers");
	ASSERT_EQ(users.size(), 1);
	QUrlQuery usersQuery = QueryOf(users[0].toObject());
	EXPECT_EQ(usersQuery.queryItemValue("roomId"), "c100002");
	EXPECT_EQ(usersQuery.queryItemValue("sessionId"), "sess-9");
	EXPECT_EQ(usersQuery.queryItemValue("page"), "1");
	EXPECT_EQ(usersQuery.queryItemValue("len"), "200");
	EXPECT_EQ(usersQuery.queryItemValue("getCup"), "1");
	EXPECT_FALSE(usersQuery.hasQueryItem("toGetSubRooms"));
	QJsonArray status = service.Requests("/front/getInteractStatus");
	ASSERT_EQ(status.size(), 1);
	EXPECT_EQ(QueryOf(status[0].toObject()).queryItemValue("sessionId"), "sess-9");

	EXPECT_TRUE(log->Contains("[socket.io] send login message-"));
	EXPECT_TRUE(log->Contains("[socket.io] recv login ack success"));
	EXPECT_TRUE(log->Contains("[Socket.IO]:3090005-socket send message ready"));
	EXPECT_FALSE(log->Contains(token.toStdString()));
}

// The list requests after the login acknowledgement do not hold up the socket, and the
// queue stays shut until both have ended.
TEST_F(RoomConnectionTest, LoginWaitsForBothListsWithoutBlockingTheSocket)
{
	service.AddRule(QJsonObject{{"path", "/front/getInteractStatus"},
				    {"delay_ms", 1500},
				    {"json", QJsonObject{{"joinList", QJsonArray()}}}});
	StartSender();
	room->PushRequest("message", "{\"n\":1}", Recording("first"));
	room->RequestSocketToken();
	ASSERT_TRUE(
	    WaitFor([&] { return log->Contains("[socket.io] recv login ack success"); }, 15000));
	// The acknowledgement has returned while the second list request still runs.
	EXPECT_TRUE(service.Requests("/front/getInteractStatus").isEmpty() ||
		    service.Requests("/front/getInteractStatus")[0].toObject().value("outcome") ==
			"pending");
	EXPECT_FALSE(IsConnected());
	EXPECT_EQ(Count("OnClientLogin"), 0);
	EXPECT_EQ(ReceivedData().size(), 1u); // only the login

	ASSERT_TRUE(WaitLoggedIn());
	ASSERT_TRUE(WaitFor([&] { return AckCalls().size() == 1; }));
	EXPECT_EQ(ReceivedData().size(), 2u);
}

// The connection ends while the login's list requests still run: their late replies do not
// mark the room client logged in, and nothing is sent until the next login has ended.
TEST_F(RoomConnectionTest, ListsOfALoginCutShortDoNotLogIn)
{
	const QString tokenPath = "/live/v3/channel/common/get-chat-token";
	service.Admin("POST", "/admin/room/settings", QJsonObject{{"require_token", false}});
	service.AddRule(QJsonObject{{"path", "/front/getInteractStatus"},
				    {"delay_ms", 1500},
				    {"times", 1},
				    {"json", QJsonObject{{"joinList", QJsonArray()}}}});
	StartSender();
	room->PushRequest("message", "\"queued\"", Recording("queued"));
	room->RequestSocketToken();
	ASSERT_TRUE(
	    WaitFor([&] { return log->Contains("[socket.io] recv login ack success"); }, 15000));

	// The server closes the connection; the new token takes longer than the lists.
	service.AddRule(QJsonObject{
	    {"path", tokenPath},
	    {"delay_ms", 4000},
	    {"times", 1},
	    {"json", QJsonObject{{"code", 200}, {"data", QJsonObject{{"token", "second"}}}}}});
	Drop("close");
	ASSERT_TRUE(WaitFor([&] { return log->Contains("close client connect normal"); }));
	WaitFor([&] { return TokenRequests() == 2 && Count("OnClientLogin") > 0; }, 2500);
	EXPECT_EQ(Count("OnClientLogin"), 0);
	EXPECT_FALSE(IsConnected());

	ASSERT_TRUE(WaitLoggedIn(1));
	ASSERT_TRUE(WaitFor([&] { return AckCalls().size() == 1; }));
	EXPECT_EQ(Count("OnClientLogin"), 1);
	std::vector<std::string> sent = ReceivedData();
	ASSERT_EQ(sent.size(), 3u);
	EXPECT_NE(sent[1].find("LOGIN"), std::string::npos) << "sent before the second login";
	EXPECT_EQ(sent[2], "\"queued\"");
}

// The room's "TOKEN_EXPIRED" fetches a token whose reply replaces the client: the old one
// closes without any of its listeners reaching the room client, so no extra token is
// fetched.
TEST_F(RoomConnectionTest, ReplacedClientStaysSilent)
{
	room->RequestSocketToken();
	ASSERT_TRUE(WaitLoggedIn());
	QString firstToken = Clients()[0].toObject().value("token").toString();

	Emit("message", QJsonObject{{"EVENT", "TOKEN_EXPIRED"}});
	ASSERT_TRUE(WaitLoggedIn(2));
	// The room sees the old client go; whatever its close set off has been posted by then.
	ASSERT_TRUE(WaitFor([&] { return Clients().size() == 1; }, 10000))
	    << Clients().size() << " clients";
	QCoreApplication::processEvents();

	EXPECT_EQ(TokenRequests(), 2);
	QJsonArray clients = Clients();
	ASSERT_EQ(clients.size(), 1);
	EXPECT_NE(clients[0].toObject().value("token").toString(), firstToken);
	EXPECT_EQ(Connections().size(), 2);
	EXPECT_FALSE(log->Contains("close client connect"));
	EXPECT_FALSE(log->Contains("3090004"));
	EXPECT_EQ(Count("OnClientDisconnect"), 0);
	EXPECT_EQ(Count("OnClientLogin"), 2);
}

// Token-expired path with a request in flight: the new client logs in before the request
// goes out again, and then sends it.
TEST_F(RoomConnectionTest, TokenExpiredMakesANewClientThatSendsTheQueue)
{
	StartSender();
	room->RequestSocketToken();
	ASSERT_TRUE(WaitLoggedIn());
	QString firstSid = Clients()[0].toObject().value("sid").toString();
	SetAckPolicy(QJsonObject{{"mode", "none"}, {"times", 1}});
	room->PushRequest("message", "{\"n\":1}", Recording("one"));
	ASSERT_TRUE(WaitFor([&] { return ReceivedData().size() == 2; }));

	// The new login takes longer than the request's wait for its acknowledgement.
	service.AddRule(QJsonObject{{"path", "/front/getInteractStatus"},
				    {"delay_ms", 3500},
				    {"json", QJsonObject{{"joinList", QJsonArray()}}}});
	room->RequestSocketToken();
	QString secondSid;
	ASSERT_TRUE(WaitFor([&] {
		for (const QJsonValue &client : Clients()) {
			QString sid = client.toObject().value("sid").toString();
			if (sid != firstSid && client.toObject().value("logged_in").toBool())
				secondSid = sid;
		}
		return !secondSid.isEmpty();
	}));
	WaitFor([] { return false; }, 3000);
	auto fromSecond = [&] {
		QStringList data;
		for (const QJsonValue &entry : Received("message"))
			if (entry.toObject().value("sid").toString() == secondSid)
				data << entry.toObject().value("data").toString();
		return data;
	};
	ASSERT_EQ(fromSecond().size(), 1) << "sent before the new client's login ended";
	EXPECT_TRUE(fromSecond()[0].contains("LOGIN"));

	ASSERT_TRUE(WaitLoggedIn(2));
	ASSERT_TRUE(WaitFor([&] { return AckCalls().size() == 1; }, 10000));
	EXPECT_EQ(AckCalls()[0].first, "one");
	EXPECT_EQ(fromSecond(), (QStringList{fromSecond()[0], "{\"n\":1}"}));
	EXPECT_TRUE(WaitFor([&] { return Clients().size() == 1; }));
}

struct TokenReplyCase {
	const char *name;
	QJsonObject rule;
	bool connects;
	bool withToken;
};

// What the token reply must look like for the client to connect.
TEST_F(RoomConnectionTest, TokenReplies)
{
	const QString path = "/live/v3/channel/common/get-chat-token";
	const TokenReplyCase cases[] = {
	    {"no token member",
	     {{"json", QJsonObject{{"code", 200}, {"data", QJsonObject()}}}},
	     true,
	     false},
	    {"code 500",
	     {{"json", QJsonObject{{"code", 500}, {"data", QJsonObject{{"token", "x"}}}}}},
	     false,
	     false},
	    {"code as text",
	     {{"json", QJsonObject{{"code", "200"}, {"data", QJsonObject{{"token", "x"}}}}}},
	     false,
	     false},
	    {"no data", {{"json", QJsonObject{{"code", 200}}}}, false, false},
	    {"not JSON", {{"action", "bad_json"}}, false, false},
	    {"HTTP failure", {{"status", 500}, {"body", "down"}}, false, false},
	};
	service.Admin("POST", "/admin/room/settings", QJsonObject{{"require_token", false}});
	for (const TokenReplyCase &c : cases) {
		SCOPED_TRACE(c.name);
		service.Admin("DELETE", "/admin/requests");
		log->Clear();
		QJsonObject rule = c.rule;
		rule["path"] = path;
		rule["times"] = 1;
		service.AddRule(rule);
		int before = Connections().size();
		room->RequestSocketToken();
		ASSERT_TRUE(WaitFor([&] {
			return service.Requests(path).size() == 1 &&
			       service.Requests(path)[0].toObject().value("outcome") != "pending";
		}));
		if (c.connects) {
			ASSERT_TRUE(WaitFor([&] { return Connections().size() == before + 1; }));
			QUrlQuery handshake(
			    Connections()[before].toObject().value("query").toString());
			EXPECT_EQ(handshake.hasQueryItem("token"), c.withToken);
			EXPECT_FALSE(handshake.hasQueryItem("version"));
		} else {
			QThread::msleep(300);
			QCoreApplication::processEvents();
			EXPECT_EQ(Connections().size(), before);
		}
		EXPECT_EQ(log->Contains("socket token faild-"), QString(c.name) == "HTTP failure");
		room->CloseClient();
	}
}

// A connection that cannot be made (no chat host) fails and says so through the hub.
TEST_F(RoomConnectionTest, UnusableAddressFails)
{
	std::string message;
	ASSERT_EQ(room->ParseLoginData(Text(LoginReply({{"chatDomain", ""}})), message), 0);
	room->ConnectRoom("t");
	ASSERT_TRUE(WaitFor([&] { return Count("OnClientFailed") == 1; }));
	EXPECT_EQ(recorder->calls().last().args,
		  QStringList{"s:[Socket.IO]:3090001-client connect faild"});
	EXPECT_FALSE(IsConnected());
}

// The connection-state slots as the listeners post them.
TEST_F(RoomConnectionTest, ConnectionStateSlots)
{
	room->OnClientReconnect(3, 5000);
	ASSERT_TRUE(WaitFor([&] { return Count("OnClientDisconnect") == 1; }));
	EXPECT_EQ(
	    recorder->calls().last().args,
	    QStringList{"s:[Socket.IO]:3090004-client on reconnecting : try 3 times, delay 5000"});

	room->OnClientReconnecting();
	EXPECT_TRUE(log->Contains("[Socket.IO]:3090004-client on reconnecting"));

	// A dropped connection never fetches a token; a normal close does, until stopped.
	room->OnClientClose(1);
	EXPECT_TRUE(log->Contains("[Socket.IO]:3090003-close client connect drop"));
	QThread::msleep(200);
	EXPECT_EQ(TokenRequests(), 0);
	room->OnClientClose(0);
	EXPECT_TRUE(log->Contains("[Socket.IO]:3090003-close client connect normal"));
	ASSERT_TRUE(WaitFor([&] { return TokenRequests() == 1; }));

	room->StopSendThread();
	room->OnClientClose(0);
	QThread::msleep(300);
	QCoreApplication::processEvents();
	EXPECT_EQ(TokenRequests(), 1);
}

// A login posted after the client was closed for good sends nothing.
TEST_F(RoomConnectionTest, LoginAfterStopSendsNothing)
{
	room->RequestSocketToken();
	ASSERT_TRUE(WaitLoggedIn());
	room->StopSendThread();
	room->OnClientLogin();
	QThread::msleep(200);
	EXPECT_EQ(ReceivedData().size(), 1u);
	EXPECT_TRUE(Clients().isEmpty());
}

} // namespace
