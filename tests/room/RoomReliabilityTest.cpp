#include "RoomManagerProbe.h"
#include "RoomSocketFixture.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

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
	QThread::msleep(300);

	std::vector<std::pair<std::string, std::string>> calls = AckCalls();
	std::vector<std::string> acknowledged;
	for (const auto &call : calls)
		acknowledged.push_back(call.first);
	EXPECT_EQ(acknowledged, pushed);
	EXPECT_EQ(RoomManagerProbe::QueueLength(room), 0u);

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

	// Shutdown while the client waits to reconnect.
	room->PushRequest("message", "\"last\"", Recording("last"));
	log->Clear();
	Drop("cut");
	ASSERT_TRUE(WaitFor([&] { return log->Contains("client on reconnecting"); }));
	QElapsedTimer clock;
	clock.start();
	RoomManager::DestroyInstance();
	room = nullptr;
	EXPECT_LT(clock.elapsed(), 2000);
	EXPECT_EQ(AckCalls().size(), pushed.size());
}

} // namespace
