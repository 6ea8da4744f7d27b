#include "EngineEventObserve.h"
#include "RoomHelpers.h"
#include "RoomRequestAcks.h"
#include "RoomFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <iterator>

namespace
{

class RoomQueueTest : public RoomSocketFixture
{
protected:
	void Connect()
	{
		StartSender();
		room->RequestSocketToken();
		ASSERT_TRUE(WaitLoggedIn());
	}
	// Received "message" texts after the login.
	std::vector<std::string> Sent() const
	{
		std::vector<std::string> texts = ReceivedData();
		if (!texts.empty())
			texts.erase(texts.begin());
		return texts;
	}
};

using Calls = std::vector<std::pair<std::string, std::string>>;

// Requests pushed before the login wait, then go out in push order, each only after the
// previous one's acknowledgement.
TEST_F(RoomQueueTest, PushedBeforeLoginGoOutInOrderAfterIt)
{
	StartSender();
	room->PushRequest("message", "{\"n\":1}", Recording("1"));
	room->PushRequest("joinRequest", "{\"n\":2}", Recording("2"));
	room->PushRequest("message", "{\"n\":3}", Recording("3"));
	QThread::msleep(200);
	EXPECT_EQ(Helpers(*room).queue.Length(), 3u);

	room->RequestSocketToken();
	ASSERT_TRUE(WaitLoggedIn());
	ASSERT_TRUE(WaitFor([&] { return AckCalls().size() == 3; }));
	EXPECT_EQ(AckCalls(), (Calls{{"1", "ok"}, {"2", "ok"}, {"3", "ok"}}));
	EXPECT_EQ(Sent(), (std::vector<std::string>{"{\"n\":1}", "{\"n\":3}"}));
	EXPECT_EQ(ReceivedData("joinRequest"), (std::vector<std::string>{"{\"n\":2}"}));
	EXPECT_EQ(Helpers(*room).queue.Length(), 0u);
}

// The request's function gets the acknowledgement's text, or "success" for anything else.
TEST_F(RoomQueueTest, AcknowledgementText)
{
	Connect();
	SetAckSequence(QJsonArray{QJsonObject{{"mode", "ack"}, {"reply", "fine"}, {"times", 1}},
				  QJsonObject{{"mode", "nonstring"}, {"times", 1}}});
	room->PushRequest("message", "{}", Recording("string"));
	room->PushRequest("message", "{}", Recording("number"));
	room->PushRequest("message", "{}", nullptr);
	room->PushRequest("message", "{}", Recording("after empty"));
	ASSERT_TRUE(WaitFor([&] { return AckCalls().size() == 3; }));
	EXPECT_EQ(AckCalls(),
		  (Calls{{"string", "fine"}, {"number", "success"}, {"after empty", "ok"}}));
	EXPECT_EQ(Sent().size(), 4u);
}

// Without an acknowledgement the same request goes out again after the wait, and it is
// completed once.
TEST_F(RoomQueueTest, UnacknowledgedRequestIsSentAgain)
{
	Connect();
	SetAckPolicy(QJsonObject{{"mode", "none"}, {"times", 1}});
	room->PushRequest("switchView", "{\"userId\":\"7\"}", Recording("view"));
	ASSERT_TRUE(WaitFor([&] { return AckCalls().size() == 1; }, 10000));
	QJsonArray sent = Received("switchView");
	ASSERT_EQ(sent.size(), 2);
	EXPECT_EQ(sent[0].toObject().value("data"), sent[1].toObject().value("data"));
	double gap = sent[1].toObject().value("time").toDouble() -
		     sent[0].toObject().value("time").toDouble();
	EXPECT_GE(gap, 2.4);
	QThread::msleep(300);
	EXPECT_EQ(AckCalls(), (Calls{{"view", "ok"}}));
}

// The room never acknowledges the host's room-wide mute: it is given up after four
// emissions, with one log line, and the host hears what the room did not confirm; the kick
// queued behind it reaches the room within that bound (4 x 2.55 s) and completes.
TEST_F(RoomQueueTest, NeverAcknowledgedRequestIsGivenUpAndTheKickBehindItGoesOut)
{
	Connect();
	EmitLogin("g7", "Guest Seven", 2);
	ASSERT_TRUE(WaitFor([&] { return room->FindUser("g7") != nullptr; }));
	SetAckPolicy(QJsonObject{{"mode", "none"}, {"data_contains", "MUTE_USER_MEDIA"}});
	recorder->clear();
	log->Clear();

	room->MuteRoomVideoAudio(2, true);
	room->KickUser(room->FindUser("g7"));
	const int bound = RoomRequestQueue::maxUnacknowledged * 2550;
	ASSERT_TRUE(WaitFor([&] { return Count("OnRemoveLiveUser") == 1; }, bound + 3000))
	    << "the kick did not reach the room within the bound";
	EXPECT_FALSE(room->FindUser("g7"));

	std::vector<std::string> sent = Sent();
	ASSERT_EQ(sent.size(), size_t(RoomRequestQueue::maxUnacknowledged + 1));
	for (int i = 0; i < RoomRequestQueue::maxUnacknowledged; ++i)
		EXPECT_NE(sent[size_t(i)].find("MUTE_USER_MEDIA"), std::string::npos) << sent[size_t(i)];
	EXPECT_NE(sent.back().find("KICK"), std::string::npos) << sent.back();
	EXPECT_EQ(Helpers(*room).queue.Length(), 0u);

	int dropLines = 0;
	for (const std::string &line : log->Lines())
		dropLines += line.find("not acknowledged after 4 emissions, dropped-") !=
				     std::string::npos
				 ? 1
				 : 0;
	EXPECT_EQ(dropLines, 1);
	QStringList unconfirmed;
	for (const EventRecorder::Call &call : recorder->calls())
		if (call.event == "OnRoomRequestUnconfirmed")
			unconfirmed << call.args.join(",");
	EXPECT_EQ(unconfirmed, QStringList{"s:RoomMute,s:"});
	EXPECT_EQ(Count("OnAVConnectMode"), 0);

	// A participant's action names the participant.
	ASSERT_TRUE(WaitFor([&] { return room->FindUser("g7") == nullptr; }));
	EmitLogin("g8", "Guest Eight", 2);
	ASSERT_TRUE(WaitFor([&] { return room->FindUser("g8") != nullptr; }));
	SetAckPolicy(QJsonObject{{"mode", "none"}, {"data_contains", "\"KICK\""}});
	recorder->clear();
	room->KickUser(room->FindUser("g8"));
	ASSERT_TRUE(WaitFor([&] { return Count("OnRoomRequestUnconfirmed") == 1; }, bound + 3000));
	EXPECT_EQ(recorder->calls().last().args, (QStringList{"s:Kick", "s:Guest Eight"}));
	EXPECT_TRUE(room->FindUser("g8"));
}

// The late acknowledgement of A's first emission arrives while B is in flight: it
// completes neither A again nor B.
TEST_F(RoomQueueTest, LateAcknowledgementCompletesNothing)
{
	Connect();
	SetAckSequence(QJsonArray{QJsonObject{{"mode", "late"}, {"delay_ms", 3200}, {"times", 1}},
				  QJsonObject{{"mode", "ack"}, {"reply", "a2"}, {"times", 1}},
				  QJsonObject{{"mode", "none"}, {"times", 1}}});
	room->PushRequest("message", "\"A\"", Recording("A"));
	room->PushRequest("message", "\"B\"", Recording("B"));
	ASSERT_TRUE(WaitFor([&] { return AckCalls().size() == 2; }, 15000));
	EXPECT_EQ(AckCalls(), (Calls{{"A", "a2"}, {"B", "ok"}}));
	// B went out twice: the stray acknowledgement did not complete its first emission.
	EXPECT_EQ(Sent(), (std::vector<std::string>{"\"A\"", "\"A\"", "\"B\"", "\"B\""}));
}

// An acknowledgement belongs to one emission: the late one of A's first emission, arriving
// while A's second emission waits, leaves A to its own acknowledgement.
TEST_F(RoomQueueTest, LateAcknowledgementOfAnEarlierEmission)
{
	Connect();
	SetAckSequence(QJsonArray{
	    QJsonObject{{"mode", "late"}, {"delay_ms", 3200}, {"reply", "late"}, {"times", 1}},
	    QJsonObject{{"mode", "none"}, {"times", 1}},
	    QJsonObject{{"mode", "ack"}, {"reply", "third"}, {"times", 1}}});
	room->PushRequest("message", "\"A\"", Recording("A"));
	ASSERT_TRUE(WaitFor([&] { return AckCalls().size() == 1; }, 15000));
	EXPECT_EQ(AckCalls(), (Calls{{"A", "third"}}));
	EXPECT_EQ(Sent().size(), 3u);
}

// The sender emits just as the connection drops (it read the flag before the drop reached
// the room client): the socket holds the emission back and sends it on the new connection
// ahead of the login, where the room acknowledges it without taking it. That
// acknowledgement completes nothing; the request goes out again after the login.
TEST_F(RoomQueueTest, EmissionHeldAcrossAReconnectGoesOutAgainAfterTheLogin)
{
	Connect();
	Drop("cut");
	ASSERT_TRUE(WaitFor([&] { return log->Contains("client on reconnecting"); }));
	Helpers(*room).connection.SetConnected(true);
	room->PushRequest("message", "\"held\"", Recording("held"));
	ASSERT_TRUE(WaitLoggedIn(2));
	ASSERT_TRUE(WaitFor([&] { return AckCalls().size() == 1; }, 10000));
	EXPECT_EQ(AckCalls(), (Calls{{"held", "ok"}}));

	// The last text the room received is the request, after the new connection's login.
	std::vector<std::string> texts = ReceivedData();
	ASSERT_GE(texts.size(), 3u);
	EXPECT_EQ(texts.back(), "\"held\"");
	auto lastLogin = std::find_if(texts.rbegin(), texts.rend(), [](const std::string &t) {
		return t.find("\"LOGIN\"") != std::string::npos;
	});
	ASSERT_NE(lastLogin, texts.rend());
	EXPECT_NE(lastLogin, texts.rbegin());
	EXPECT_EQ(Helpers(*room).queue.Length(), 0u);
}

// The link drops four times while the host's room-wide mute waits for the room's
// acknowledgement, in each of the ways it can, and every time a new connection has logged
// in before the wait for that emission ends. No wait that crossed a drop counts toward
// giving the mute up: it goes out again on each new connection and completes when the
// room answers the fifth emission.
TEST_F(RoomQueueTest, WaitsThatCrossADropDoNotGiveTheRequestUp)
{
	SetReconnectDelays(20, 100);
	Connect();
	const char *drops[] = {"cut", "close", "namespace", "cut"};
	ASSERT_EQ(int(std::size(drops)), RoomRequestQueue::maxUnacknowledged);
	SetAckPolicy(QJsonObject{{"mode", "none"},
				 {"data_contains", "MUTE_USER_MEDIA"},
				 {"times", int(std::size(drops))}});
	auto emissions = [&] {
		std::vector<std::string> sent = Sent();
		return std::count_if(sent.begin(), sent.end(), [](const std::string &text) {
			return text.find("MUTE_USER_MEDIA") != std::string::npos;
		});
	};
	recorder->clear();
	log->Clear();

	room->MuteRoomVideoAudio(2, true);
	int logins = 0;
	for (size_t i = 0; i < std::size(drops); ++i) {
		SCOPED_TRACE(std::string(drops[i]) + " after emission " + std::to_string(i + 1));
		ASSERT_TRUE(WaitFor([&] { return emissions() == long(i + 1); }, 10000));
		QElapsedTimer sinceEmission;
		sinceEmission.start();
		Drop(drops[i]);
		ASSERT_TRUE(WaitLoggedIn(++logins, 10000));
		// Otherwise the wait would end on no connection, which counts in no case.
		EXPECT_LT(sinceEmission.elapsed(), 2300)
		    << "the new connection logged in after the wait for the emission had ended";
	}
	ASSERT_TRUE(WaitFor([&] { return Count("OnAVConnectMode") == 1; }, 10000))
	    << "the mute was given up after " << emissions() << " emissions";
	EXPECT_EQ(emissions(), long(std::size(drops)) + 1);
	EXPECT_EQ(Count("OnRoomRequestUnconfirmed"), 0);
	EXPECT_FALSE(log->Contains("not acknowledged after"));
	EXPECT_EQ(Helpers(*room).queue.Length(), 0u);
}

// A push while a request waits for its acknowledgement returns at once.
TEST_F(RoomQueueTest, PushDoesNotWaitForTheRequestInFlight)
{
	Connect();
	SetAckPolicy(QJsonObject{{"mode", "none"}});
	room->PushRequest("message", "\"held\"", Recording("held"));
	ASSERT_TRUE(WaitFor([&] { return Sent().size() == 1; }));
	QElapsedTimer clock;
	clock.start();
	for (int i = 0; i < 20; ++i)
		room->PushRequest("message", "\"more\"", nullptr);
	EXPECT_LT(clock.elapsed(), 1000);
	EXPECT_EQ(Helpers(*room).queue.Length(), 21u);
}

// The stop drops what is queued without calling a function and ends the sender while it
// waits for an acknowledgement.
TEST_F(RoomQueueTest, StopDropsTheQueueSilently)
{
	Connect();
	SetAckPolicy(QJsonObject{{"mode", "none"}});
	room->PushRequest("message", "\"1\"", Recording("1"));
	room->PushRequest("message", "\"2\"", Recording("2"));
	ASSERT_TRUE(WaitFor([&] { return Sent().size() == 1; }));
	SetAckPolicy(QJsonObject{{"mode", "ack"}});

	QElapsedTimer clock;
	clock.start();
	room->StopSendThread();
	EXPECT_LT(clock.elapsed(), 2000) << "the stop waited out the acknowledgement";
	EXPECT_EQ(Helpers(*room).queue.Length(), 0u);
	EXPECT_FALSE(Helpers(*room).connection.HasClient());
	QThread::msleep(300);
	QCoreApplication::processEvents();
	EXPECT_TRUE(AckCalls().empty());
	EXPECT_TRUE(WaitFor([&] { return Clients().isEmpty(); }));
	EXPECT_EQ(service.Requests("/live/v3/channel/common/get-chat-token").size(), 1);
}

struct AckFunctionCase {
	const char *name;
	RoomManager::AckFunction (*make)();
	const char *line;
};

// The functions that only log, with the acknowledgement's text.
TEST_F(RoomQueueTest, LoggingAcknowledgementFunctions)
{
	const AckFunctionCase cases[] = {
	    {"RequestConnect", RequestAcks::RequestConnect,
	     "[Socket.io]:joinRequest request connect ack-T"},
	    {"SendConnect", RequestAcks::SendConnect, "[Socket.io]: recv response connect ack-T"},
	    {"AnswerConnect", RequestAcks::AnswerConnect,
	     "[Socket.io]:joinAnswer answer connect ack-T"},
	    {"HangupConnect", RequestAcks::HangupConnect,
	     "[Socket.io]:joinLeave hangup connect ack-T"},
	    {"CloseConnect", RequestAcks::CloseConnect, "[Socket.io]: recv close connect ack-T"},
	    {"MuteUserAudio", RequestAcks::MuteUserAudio, "[Socket.io]:recv mute audio ack-T"},
	    {"MuteUserVideo", RequestAcks::MuteUserVideo, "[Socket.io]:recv mute video ack-T"},
	    {"SendFinishClass", RequestAcks::SendFinishClass,
	     "[Socket.io]:send finishclass message-T"},
	};
	for (const AckFunctionCase &c : cases) {
		SCOPED_TRACE(c.name);
		log->Clear();
		c.make()("T");
		EXPECT_EQ(log->Lines(), std::vector<std::string>{c.line});
	}
	log->Clear();
	RequestAcks::SendVideoPptPosition(1)("T");
	EXPECT_EQ(log->Lines(),
		  std::vector<std::string>{"[Socket.io]:send switch center view doc:1"});
}

// The functions that fire hub events, run on another thread as the socket runs them.
TEST_F(RoomQueueTest, EventFiringAcknowledgementFunctions)
{
	std::thread network([&] {
		RequestAcks::MuteRoomVideoAudio(room, 2, true)("ok");
		RequestAcks::MuteRoomVideoAudio(room, 2, false)("ok");
		RequestAcks::SendOpenMicrophone(room, true)("ok");
	});
	network.join();
	ASSERT_TRUE(WaitFor([&] { return recorder->calls().size() == 3; }));
	QStringList seen;
	for (const EventRecorder::Call &call : recorder->calls())
		seen << QString(call.event) + "(" + call.args.join(",") + ")";
	EXPECT_EQ(seen, (QStringList{"OnAVConnectMode(i:2)", "OnAVConnectMode(i:1)",
				     "OnOpenRoomConnect(b:true)"}));
	EXPECT_TRUE(log->Contains("[Socket.io]:send MuteRoomVideoAudio message-ok"));
	for (const EventRecorder::Call &call : recorder->calls())
		EXPECT_EQ(call.thread, QThread::currentThread());
}

} // namespace
