#include "RoomHelpers.h"
#include "RoomFixture.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QThread>
#include <QUrlQuery>

#include <algorithm>
#include <iterator>
#include <numeric>

namespace
{

class RoomConnectionTest : public RoomSocketFixture
{
protected:
	QUrlQuery QueryOf(const QJsonObject &record) const
	{
		return QUrlQuery(record.value("raw_query").toString());
	}
	// The pages of the users list asked for since the first count requests, in order.
	std::vector<int> UsersPagesSince(int first) const
	{
		std::vector<int> pages;
		QJsonArray asked = service.Requests("/front/listUsers");
		for (int i = first; i < asked.size(); ++i) {
			QUrlQuery query = QueryOf(asked[i].toObject());
			EXPECT_EQ(query.queryItemValue("len"), "200");
			pages.push_back(query.queryItemValue("page").toInt());
		}
		return pages;
	}
	// Runs the status timer to its next users list and waits until the list has come,
	// with as many pages as it needs; returns the pages asked for. The service's record
	// of requests starts afresh, and is looked at only between pages: a large room's
	// rounds would make it long.
	std::vector<int> StatusRound(int pages)
	{
		service.Admin("DELETE", "/admin/requests");
		do
			room->OnUpdateUsersStatus();
		while (RoomUpdateTick() % 20 != 0);
		EXPECT_TRUE(WaitFor(
		    [&] {
			    if (!StatusRequestsIdle())
				    return false;
			    QJsonArray asked = service.Requests("/front/listUsers");
			    return asked.size() >= pages &&
				   asked.last().toObject().value("outcome") != "pending" &&
				   StatusRequestsIdle();
		    },
		    20000));
		Drain();
		return UsersPagesSince(0);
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
	WaitFor([&] { return TokenRequests().size() == 2 && Count("OnClientLogin") > 0; }, 2500);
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

	EXPECT_EQ(TokenRequests().size(), 2);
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

// A token reply whose data has no "token" connects without one.
TEST_F(RoomConnectionTest, TokenReplyWithoutTokenConnectsWithoutOne)
{
	const QString path = "/live/v3/channel/common/get-chat-token";
	service.Admin("POST", "/admin/room/settings", QJsonObject{{"require_token", false}});
	service.AddRule(QJsonObject{{"path", path},
				    {"times", 1},
				    {"json", QJsonObject{{"code", 200}, {"data", QJsonObject()}}}});
	room->RequestSocketToken();
	ASSERT_TRUE(WaitLoggedIn());
	ASSERT_EQ(Connections().size(), 1);
	QUrlQuery handshake(Connections()[0].toObject().value("query").toString());
	EXPECT_FALSE(handshake.hasQueryItem("token"));
	EXPECT_FALSE(handshake.hasQueryItem("version"));
	EXPECT_EQ(TokenRequests().size(), 1);
	EXPECT_FALSE(log->Contains("socket token faild-"));
}

// No usable chat token, in every way the reply can fail: the host hears once that the room
// cannot be reached, the client asks again after the socket's own back-off, connects with
// the first token it is given, and the host hears that the room is back.
TEST_F(RoomConnectionTest, TokenRefusedUntilGivenThenTheRoomConnects)
{
	const QString path = "/live/v3/channel/common/get-chat-token";
	const char *refusedToken = "token-of-a-refusal";
	const QJsonObject refusals[] = {
	    {{"status", 500}, {"body", "down"}},
	    {{"action", "reset"}},
	    {{"json", QJsonObject{{"code", 500}, {"data", QJsonObject{{"token", refusedToken}}}}}},
	    {{"json", QJsonObject{{"code", "200"}, {"data", QJsonObject{{"token", refusedToken}}}}}},
	    {{"json", QJsonObject{{"code", 200}}}},
	    {{"action", "bad_json"}},
	    {{"json", QJsonObject{{"code", 200}, {"data", QJsonObject{{"token", 12345}}}}}},
	};
	const int refused = int(std::size(refusals));
	for (QJsonObject rule : refusals) {
		rule["path"] = path;
		rule["times"] = 1;
		service.AddRule(rule);
	}
	SetReconnectDelays(20, 160);
	StartSender();
	room->PushRequest("message", "\"waiting\"", Recording("waiting"));
	room->RequestSocketToken();
	ASSERT_TRUE(WaitLoggedIn(1, 20000));

	QJsonArray tokens = service.Requests(path);
	ASSERT_EQ(tokens.size(), refused + 1);
	ExpectBackOff(tokens, 20, 160);
	// Only the token given reached the room.
	ASSERT_EQ(Connections().size(), 1);
	EXPECT_TRUE(Connections()[0].toObject().value("accepted").toBool());
	ASSERT_TRUE(WaitFor([&] { return AckCalls().size() == 1; }));

	// Told once that the room cannot be reached, then that it is back.
	QStringList events;
	QString failure;
	for (const EventRecorder::Call &call : recorder->calls()) {
		if (!call.event.startsWith("OnClient"))
			continue;
		events << QString::fromLatin1(call.event);
		if (call.event == "OnClientFailed")
			failure = call.args.value(0);
	}
	EXPECT_EQ(events, (QStringList{"OnClientFailed", "OnClientLogin"}));
	EXPECT_TRUE(failure.startsWith(
	    "s:[Socket.IO]:3090001-client connect faild: chat token request failed"))
	    << failure.toStdString();
	EXPECT_TRUE(log->Contains("socket token faild-reply's code is not 200"));
	EXPECT_TRUE(log->Contains("socket token faild-reply has no data"));
	EXPECT_TRUE(log->Contains("socket token faild-reply is not JSON"));
	EXPECT_FALSE(log->Contains(refusedToken));
}

// The service is killed (and, the second time, stopped) while the teacher is live and
// logged in to the room, and comes back on the same ports: its room has forgotten the chat
// token. The client fetches a new one, logs in once on the new connection, back in the
// class it is live in, and what was queued meanwhile goes out after that login.
TEST_F(RoomConnectionTest, ServiceRestartFetchesANewTokenAndLogsInOnce)
{
	SetReconnectDelays(100, 800);
	StartSender();
	room->StartLive();
	ASSERT_TRUE(WaitFor([&] { return Helpers(*room).shared.sessionId.size() == 32; }));
	const QString session = QString::fromStdString(Helpers(*room).shared.sessionId);
	room->RequestSocketToken();
	ASSERT_TRUE(WaitLoggedIn());
	int logins = 1;
	QString token = Clients()[0].toObject().value("token").toString();

	for (ServiceOutage::How how : {ServiceOutage::How::Kill, ServiceOutage::How::Stop}) {
		SCOPED_TRACE(how == ServiceOutage::How::Kill ? "killed" : "stopped");
		recorder->clear();
		ServiceOutage outage(service);
		ASSERT_TRUE(outage.Begin(how));
		ASSERT_TRUE(WaitFor([&] { return !IsConnected(); }, 10000));
		const std::string queued = how == ServiceOutage::How::Kill ? "\"after kill\""
									    : "\"after stop\"";
		room->PushRequest("message", queued, Recording(queued));
		// Some attempts meet the service gone.
		WaitFor([] { return false; }, 1500);
		EXPECT_FALSE(IsConnected());
		EXPECT_GE(Count("OnClientDisconnect") + Count("OnClientFailed"), 1)
		    << "the host was not told";
		ASSERT_TRUE(outage.End());

		ASSERT_TRUE(WaitLoggedIn(1, 30000)) << "not logged in again after the restart";
		logins++;
		QJsonArray clients = Clients();
		ASSERT_EQ(clients.size(), 1);
		QString newToken = clients[0].toObject().value("token").toString();
		EXPECT_NE(newToken, token);
		token = newToken;
		ASSERT_TRUE(WaitFor([&] { return AckCalls().size() == size_t(logins - 1); }));
		// The restarted room saw one login, then the request queued meanwhile.
		std::vector<std::string> sent = ReceivedData();
		ASSERT_EQ(sent.size(), 2u);
		EXPECT_NE(sent[0].find("\"LOGIN\""), std::string::npos) << sent[0];
		EXPECT_EQ(sent[1], queued);
		EXPECT_EQ(Count("OnClientLogin"), 1);
		QJsonArray lists = service.Requests("/front/listUsers");
		ASSERT_FALSE(lists.isEmpty());
		EXPECT_EQ(QueryOf(lists.last().toObject()).queryItemValue("sessionId"), session);
	}
}

// A room of 1,000 and more: the users list comes in pages of 200 and every page is asked
// for, at the login and at each status round; nobody is lost over several rounds, not
// those who arrived by a "LOGIN" either. Only someone missing from two complete listings
// in a row goes.
TEST_F(RoomConnectionTest, AThousandPeopleOverSeveralStatusRoundsNoneLost)
{
	service.Admin("POST", "/admin/room/listed", QJsonObject{{"roomId", "c100002"}, {"add", 1000}});
	room->RequestSocketToken();
	ASSERT_TRUE(WaitLoggedIn());
	// The local user is listed too: 1,001 people, six pages.
	ASSERT_TRUE(WaitFor([&] { return Participants().RoomUsers().size() == 1001; }, 20000))
	    << Participants().RoomUsers().size() << " people";
	ASSERT_TRUE(WaitFor([&] { return StatusRequestsIdle(); }));
	EXPECT_EQ(UsersPagesSince(0), (std::vector<int>{1, 2, 3, 4, 5, 6}));
	EXPECT_EQ(room->GetRoomStatus(), 1001);
	EXPECT_EQ(Count("OnAddLiveUser"), 1000);

	// Two arrive: their "LOGIN" comes first, the list names them at its end.
	service.Admin("POST", "/admin/room/listed",
		      QJsonObject{{"roomId", "c100002"}, {"add", 2}, {"prefix", "late-"}});
	EmitLogin("late-1", "Arrived late-1", 1002);
	EmitLogin("late-2", "Arrived late-2", 1003);
	ASSERT_TRUE(WaitFor([&] { return Participants().RoomUsers().size() == 1003; }));
	for (int round = 1; round <= 3; ++round) {
		SCOPED_TRACE("round " + std::to_string(round));
		EXPECT_EQ(StatusRound(6), (std::vector<int>{1, 2, 3, 4, 5, 6}));
		EXPECT_EQ(Participants().RoomUsers().size(), 1003u);
		EXPECT_EQ(Count("OnRemoveLiveUser"), 0);
		EXPECT_TRUE(room->FindUser("crowd-1000"));
		EXPECT_TRUE(room->FindUser("late-2"));
		EXPECT_EQ(room->GetRoomStatus(), 1003);
	}

	// Two leave without a word: the next complete listing keeps them, the one after it
	// takes out exactly them.
	service.Admin("POST", "/admin/room/listed",
		      QJsonObject{{"roomId", "c100002"}, {"remove", QJsonArray{"crowd-7", "crowd-999"}}});
	EXPECT_EQ(StatusRound(6), (std::vector<int>{1, 2, 3, 4, 5, 6}));
	EXPECT_EQ(Count("OnRemoveLiveUser"), 0);
	EXPECT_EQ(room->GetRoomStatus(), 1001);
	EXPECT_EQ(StatusRound(6), (std::vector<int>{1, 2, 3, 4, 5, 6}));
	EXPECT_EQ(Participants().RoomUsers().size(), 1001u);
	EXPECT_EQ(Count("OnRemoveLiveUser"), 2);
	EXPECT_FALSE(room->FindUser("crowd-7"));
	EXPECT_FALSE(room->FindUser("crowd-999"));

	// A page that fails leaves the listing incomplete: it removes nobody, and someone a
	// complete listing did not name goes at the next complete one. (1,000 people now:
	// five pages.)
	service.Admin("POST", "/admin/room/listed",
		      QJsonObject{{"roomId", "c100002"}, {"remove", QJsonArray{"crowd-500"}}});
	EXPECT_EQ(StatusRound(5), (std::vector<int>{1, 2, 3, 4, 5}));
	service.AddRule(QJsonObject{{"path", "/front/listUsers"},
				    {"query", QJsonObject{{"page", "4"}}},
				    {"status", 500},
				    {"times", 1}});
	EXPECT_EQ(StatusRound(4), (std::vector<int>{1, 2, 3, 4}));
	EXPECT_TRUE(room->FindUser("crowd-500"));
	EXPECT_EQ(StatusRound(5), (std::vector<int>{1, 2, 3, 4, 5}));
	EXPECT_FALSE(room->FindUser("crowd-500"));
	EXPECT_EQ(Count("OnRemoveLiveUser"), 3);

	// Someone whose "LOGIN" comes while a listing is on its way cannot be in its pages:
	// that listing keeps them, and so does the next, the first complete one without them;
	// the one after it does not.
	service.AddRule(QJsonObject{{"path", "/front/listUsers"},
				    {"query", QJsonObject{{"page", "1"}}},
				    {"action", "pass"},
				    {"delay_ms", 1500},
				    {"times", 1}});
	const int before = service.Requests("/front/listUsers").size();
	do
		room->OnUpdateUsersStatus();
	while (RoomUpdateTick() % 20 != 0);
	EmitLogin("passing-1", "Passing", 1001);
	ASSERT_TRUE(WaitFor([&] { return room->FindUser("passing-1") != nullptr; }));
	ASSERT_TRUE(WaitFor(
	    [&] { return UsersPagesSince(before).size() == 5 && StatusRequestsIdle(); }, 20000));
	Drain();
	EXPECT_TRUE(room->FindUser("passing-1"));
	EXPECT_EQ(Count("OnRemoveLiveUser"), 3);
	EXPECT_EQ(StatusRound(5), (std::vector<int>{1, 2, 3, 4, 5}));
	EXPECT_TRUE(room->FindUser("passing-1"));
	EXPECT_EQ(StatusRound(5), (std::vector<int>{1, 2, 3, 4, 5}));
	EXPECT_FALSE(room->FindUser("passing-1"));
	EXPECT_EQ(Count("OnRemoveLiveUser"), 4);
}

// A room of 20,000 where people come and go while a listing is on its way, as many each
// way, so that every page gives the same count. Those who leave from page 1 after it came
// move everyone behind them forward: the pages after the change begin five people later,
// and five who are there, at the start of page 3 as pages 1 and 2 knew it, are on no page.
// Nobody present is removed, by that listing or any after it, not when the room changes
// so during the next listing too; those who left go once two complete listings in a row
// have not named them.
TEST_F(RoomConnectionTest, TwentyThousandPeopleComingAndGoingMidListingNobodyPresentRemoved)
{
	const QString roomId = "c100002";
	service.Admin("POST", "/admin/room/listed", QJsonObject{{"roomId", roomId}, {"add", 20000}});
	room->RequestSocketToken();
	ASSERT_TRUE(WaitLoggedIn());
	// The local user is listed first: 20,001 people, 101 pages.
	ASSERT_TRUE(WaitFor([&] { return Participants().RoomUsers().size() == 20001; }, 60000))
	    << Participants().RoomUsers().size() << " people";
	ASSERT_TRUE(WaitFor([&] { return StatusRequestsIdle(); }));
	std::vector<int> allPages(101);
	std::iota(allPages.begin(), allPages.end(), 1);
	auto crowd = [](int first, int count) {
		QStringList ids;
		for (int n = first; n < first + count; ++n)
			ids << QString("crowd-%1").arg(n);
		return ids;
	};
	auto expectPresent = [&](const QStringList &ids, bool present) {
		for (const QString &id : ids)
			EXPECT_EQ(room->FindUser(id.toStdString()) != nullptr, present)
			    << id.toStdString();
	};
	// Five of the crowd, from firstLeaving on, leave and five more "new-" arrive just
	// before page 3 is answered: the listing passes over five who are there, and with
	// those who left and are still known it does not name unnamed known people.
	auto comeAndGoMidListing = [&](int firstLeaving, int unnamed) {
		service.Admin("POST", "/admin/room/listed",
			      QJsonObject{{"roomId", roomId},
					  {"at_page", 3},
					  {"remove", QJsonArray::fromStringList(crowd(firstLeaving, 5))},
					  {"add", 5},
					  {"prefix", "new-"}});
		log->Clear();
		EXPECT_EQ(StatusRound(101), allPages);
		// The count does not move; the client's log says whom it kept.
		EXPECT_EQ(room->GetRoomStatus(), 20001);
		EXPECT_TRUE(log->Contains("users list of 101 pages did not name " +
					  std::to_string(unnamed) + " known people"));
		EXPECT_EQ(Count("OnRemoveLiveUser"), 0);
	};
	recorder->clear();

	// Round 1: crowd-10..14 leave. Pages 1 and 2 named the local user and crowd-1..399;
	// page 3 begins with crowd-405, so crowd-400..404 are on no page.
	comeAndGoMidListing(10, 5);
	expectPresent(crowd(400, 5), true);
	expectPresent(crowd(10, 5), true);
	EXPECT_TRUE(room->FindUser("new-5"));

	// Round 2: it changes so again, now crowd-15..19 leaving: the listing passes over
	// crowd-405..409 and does not name crowd-10..14.
	comeAndGoMidListing(15, 10);
	expectPresent(crowd(400, 10), true);
	EXPECT_TRUE(room->FindUser("new-10"));

	// Round 3, a quiet one: not named twice running, crowd-10..14 go, and nobody else.
	EXPECT_EQ(StatusRound(101), allPages);
	EXPECT_EQ(Count("OnRemoveLiveUser"), 5);
	expectPresent(crowd(10, 5), false);
	expectPresent(crowd(15, 5), true);
	expectPresent(crowd(400, 10), true);

	// Round 4: crowd-15..19 go too; the list is the room.
	EXPECT_EQ(StatusRound(101), allPages);
	EXPECT_EQ(Count("OnRemoveLiveUser"), 10);
	EXPECT_EQ(Participants().RoomUsers().size(), 20001u);
	expectPresent(crowd(15, 5), false);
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
	EXPECT_EQ(TokenRequests().size(), 0);
	room->OnClientClose(0);
	EXPECT_TRUE(log->Contains("[Socket.IO]:3090003-close client connect normal"));
	ASSERT_TRUE(WaitFor([&] { return TokenRequests().size() == 1; }));

	room->StopSendThread();
	room->OnClientClose(0);
	QThread::msleep(300);
	QCoreApplication::processEvents();
	EXPECT_EQ(TokenRequests().size(), 1);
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

// "\u0000" is valid JSON: a participant whose name and id hold one is listed with U+FFFD in
// its place, and everyone on the page with them.
TEST_F(RoomConnectionTest, ANulCharacterInOneNameLosesNobodyFromTheList)
{
	service.Admin("POST", "/admin/room/listed", QJsonObject{{"roomId", "c100002"}, {"add", 3}});
	service.Admin("POST", "/admin/room/listed",
		      QJsonObject{{"roomId", "c100002"},
				  {"add", 1},
				  {"prefix", QStringLiteral("odd") + QChar(0) + QStringLiteral("-")}});
	room->RequestSocketToken();
	ASSERT_TRUE(WaitLoggedIn());
	// The local user, three and the odd one.
	ASSERT_TRUE(WaitFor([&] { return Participants().RoomUsers().size() == 5; }))
	    << Participants().RoomUsers().size() << " people";
	EXPECT_TRUE(room->FindUser("crowd-3"));
	SharedUserPtr odd = room->FindUser("odd\xEF\xBF\xBD-1");
	ASSERT_TRUE(odd);
	EXPECT_EQ(odd->UserNickName(), "odd\xEF\xBF\xBD 1");
}

} // namespace
