/*
 * Prepares a room client for tests and steers the room it talks to through admin requests. SetUp
 * feeds the client a login reply that names the local hosts; a test then starts the sender, waits
 * for the login and uses the admin calls to shape acknowledgements, drop connections or read what
 * arrived. Acknowledgement callbacks and the test share one list guarded by a mutex.
 */
#include "RoomSocketFixture.h"
#include "RoomManagerProbe.h"

void RoomSocketFixture::SetUp()
{
	RoomServiceFixture::SetUp();
	// A fatal assertion in the base ends only the function it is in, so setup has to stop here
	// before it uses the service.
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
	RoomFixture::TearDown();
	// Released last, so lines logged during the base teardown can still be captured.
	log.reset();
}

void RoomSocketFixture::StartSender()
{
	RoomManagerProbe::StartSender(room);
}

bool RoomSocketFixture::IsConnected() const
{
	return RoomManagerProbe::IsConnected(room);
}

bool RoomSocketFixture::WaitLoggedIn(int count, int timeoutMs)
{
	return WaitFor([&] { return Count("OnClientLogin") >= count && IsConnected(); }, timeoutMs);
}

QJsonArray RoomSocketFixture::Received(const QString &event) const
{
	QString path = "/admin/room/received";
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

std::vector<std::string> RoomSocketFixture::ReceivedData(const QString &event) const
{
	std::vector<std::string> texts;
	// An entry whose "data" is not a string gives an empty text, so positions still match
	// Received.
	for (const QJsonValue &entry : Received(event))
		texts.push_back(entry.toObject().value("data").toString().toStdString());
	return texts;
}

RoomManager::AckFunction RoomSocketFixture::Recording(const std::string &tag)
{
	// The callback copies the tag but holds only a pointer to the fixture, so it must not run
	// after the fixture is gone.
	return [this, tag](const std::string &text) {
		std::lock_guard<std::mutex> lock(ackMutex);
		ackCalls.emplace_back(tag, text);
	};
}

std::vector<std::pair<std::string, std::string>> RoomSocketFixture::AckCalls() const
{
	std::lock_guard<std::mutex> lock(ackMutex);
	return ackCalls;
}
