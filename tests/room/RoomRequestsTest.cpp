#include "RoomManager.h"
#include "RoomFixture.h"
#include "RoomHelpers.h"

#include <QJsonArray>

#include <functional>
#include <utility>
#include <vector>

namespace
{

using Pairs = std::vector<std::pair<QString, QString>>;

// The room client's own HTTP requests (user search, connect list, reset of the rights,
// end of class) against the local service, which records each one.
class RoomRequestsTest : public RoomServiceFixture
{
protected:
	void SignIn(const char *role)
	{
		std::string message;
		QJsonObject changes{{"role", role},
				    {"chatApiDomain", QString::fromStdString(service.ApiHost())}};
		ASSERT_EQ(room->ParseLoginData(Text(LoginReply(changes)), message), 0);
		Helpers(*room).shared.sessionId = "sess-9";
	}

	QJsonArray Recorded(const QString &path) const { return service.Requests(path); }
	static Pairs PairsOf(const QJsonValue &list)
	{
		Pairs pairs;
		for (const QJsonValue &pair : list.toArray())
			pairs.emplace_back(pair[0].toString(), pair[1].toString());
		return pairs;
	}
	// Waits until the service has answered every request it got for path.
	bool AllAnswered(const QString &path, int count)
	{
		return WaitFor([&] {
			QJsonArray requests = Recorded(path);
			if (requests.size() != count)
				return false;
			for (const QJsonValue &request : requests) {
				if (request["outcome"].toString() == "pending")
					return false;
			}
			return true;
		});
	}
};

struct RequestCase {
	const char *what;
	const char *path;
	std::function<void(RoomManager *)> send;
	const char *method;
	Pairs query;
	QJsonObject reply;
};

std::vector<RequestCase> ParticipantRequests()
{
	return {
	    {"user search",
	     "/front/searchUserList",
	     [](RoomManager *room) { room->SearchUser("李 a&b=c"); },
	     "GET",
	     {{"roomId", "c100002"}, {"getStatus", "1"}, {"nick", "李 a&b=c"}},
	     QJsonObject{{"data", QJsonArray()}}},
	    {"connect list",
	     "/front/getInteractStatus",
	     [](RoomManager *room) { room->RequestConnectList(); },
	     "GET",
	     {{"roomId", "c100002"}, {"getStatus", "1"}, {"sessionId", "sess-9"}},
	     QJsonObject{{"joinList", QJsonArray()}, {"waitList", QJsonArray()}, {"master", ""}}},
	    {"reset access",
	     "/front/deletePermission",
	     [](RoomManager *room) { room->ResetAccess(); },
	     "POST",
	     {},
	     QJsonObject{{"code", 200}}},
	};
}

} // namespace

TEST_F(RoomRequestsTest, AddressOfEachRequest)
{
	SignIn("teacher");
	for (const RequestCase &c : ParticipantRequests()) {
		c.send(room);
		QJsonObject request = service.WaitForRequest(c.path, 5000);
		ASSERT_FALSE(request.isEmpty()) << c.what;
		EXPECT_EQ(request["method"].toString(), c.method) << c.what;
		EXPECT_EQ(PairsOf(request["query"]), c.query) << c.what;
	}
}

// One request of a kind at a time: a call while the previous one runs sends nothing, and
// the first call after it ended goes out again.
TEST_F(RoomRequestsTest, ACallWhileTheRequestRunsSendsNothing)
{
	SignIn("teacher");
	for (const RequestCase &c : ParticipantRequests()) {
		service.AddRule(
		    QJsonObject{{"path", c.path}, {"delay_ms", 1000}, {"json", c.reply}});
		c.send(room);
		ASSERT_FALSE(service.WaitForRequest(c.path, 5000).isEmpty()) << c.what;
		c.send(room);
		c.send(room);
		ASSERT_TRUE(AllAnswered(c.path, 1)) << c.what;
		// The completion reaches the room client's thread as a queued call.
		WaitFor([] { return false; }, 300);
		EXPECT_EQ(Recorded(c.path).size(), 1) << c.what;

		// Once the first has ended, a call goes out again; the end reaches the room client
		// on its own time, so the call is repeated until one goes out.
		EXPECT_TRUE(WaitFor(
		    [&] {
			    if (Recorded(c.path).size() >= 2)
				    return true;
			    c.send(room);
			    return false;
		    },
		    10000))
		    << c.what;
		EXPECT_TRUE(AllAnswered(c.path, 2)) << c.what;
		EXPECT_EQ(Recorded(c.path).size(), 2) << c.what;
	}
}

// A form body under the JSON method: the one header line replaces the JSON content type.
TEST_F(RoomRequestsTest, ResetAccessSendsASignedFormWithOneContentType)
{
	SignIn("teacher");
	room->ResetAccess();
	QJsonObject request = service.WaitForRequest("/front/deletePermission", 5000);
	ASSERT_FALSE(request.isEmpty());
	EXPECT_EQ(request["raw_query"].toString(), "");
	EXPECT_EQ(request["sign"].toString(), "ok")
	    << request["sign_detail"].toString().toStdString();
	Pairs form = PairsOf(request["form"]);
	ASSERT_EQ(form.size(), 3u) << request["body"].toString().toStdString();
	EXPECT_EQ(form[0], std::make_pair(QString("roomId"), QString("c100002")));
	EXPECT_EQ(form[1].first, "sign");
	EXPECT_EQ(form[2].first, "timestamp");
	QStringList contentTypes;
	for (const QJsonValue &line : request["header_lines"].toArray()) {
		if (line[0].toString().compare("Content-Type", Qt::CaseInsensitive) == 0)
			contentTypes << line[1].toString();
	}
	EXPECT_EQ(contentTypes, QStringList{"application/x-www-form-urlencoded;charset=UTF-8"});
}

// The host ends the class: the rights are reset, the room is told, and the live status
// ends; the two HTTP requests are issued in that order around the queued room message.
TEST_F(RoomRequestsTest, FinishClassOfTheHost)
{
	SignIn("teacher");
	room->FinishClass();
	uint32_t resetTask = Helpers(*room).commands.ResetAccessTask();
	uint32_t endTask = Helpers(*room).commands.LiveStatusEndTask();
	EXPECT_NE(resetTask, 0u);
	EXPECT_GT(endTask, resetTask);
	auto queued = Helpers(*room).queue.Requests();
	ASSERT_EQ(queued.size(), 1u);
	EXPECT_EQ(queued[0].first, "message");
	EXPECT_EQ(queued[0].second,
		  R"({"roomId": "c100002", "channelId": "100002", "userId": "20001", )"
		  R"("EVENT": "finishClass", "version": "4.3.1"})");

	EXPECT_FALSE(service.WaitForRequest("/front/deletePermission", 5000).isEmpty());
	QJsonObject end = service.WaitForRequest("/live/client/livestatus/end", 5000);
	ASSERT_FALSE(end.isEmpty());
	EXPECT_EQ(end["method"].toString(), "GET");
	EXPECT_EQ(end["sign"].toString(), "ok");
	Pairs query = PairsOf(end["query"]);
	ASSERT_EQ(query.size(), 5u);
	EXPECT_EQ(query[0], std::make_pair(QString("number"), QString("100002")));
	EXPECT_EQ(query[1], std::make_pair(QString("stream"), QString("s100002")));
	EXPECT_EQ(query[4], std::make_pair(QString("version"), QString("4.3.1")));
}

TEST_F(RoomRequestsTest, FinishClassOfAGuestSendsNothing)
{
	SignIn("guest");
	room->FinishClass();
	EXPECT_TRUE(Helpers(*room).queue.Requests().empty());
	WaitFor([] { return false; }, 500);
	EXPECT_TRUE(Recorded("/front/deletePermission").isEmpty());
	EXPECT_TRUE(Recorded("/live/client/livestatus/end").isEmpty());
}
