#pragma once

#include "EventRecorder.h"
#include "LocalService.h"
#include "LogCapture.h"
#include "RoomManager.h"
#include "ScopedXdgRoots.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class RoomParticipants;

// The room tests' one fixture and its variants. The room client's helpers are reached
// through Helpers(*room) (RoomHelpers.h).

// A fresh room client with a recorder subscribed to every hub event, in fresh XDG
// folders; the client and the hub are destroyed after the test.
class RoomFixture : public ::testing::Test
{
protected:
	void SetUp() override;
	void TearDown() override;

	// A sign-in reply of status "ok" for a teacher with the given members replaced and
	// the removed ones left out.
	static QJsonObject LoginReply(const QJsonObject &changes = QJsonObject(),
				      const QStringList &removed = QStringList());
	static std::string Text(const QJsonObject &object);
	// Runs the GUI thread's event loop until the condition holds or timeoutMs passes.
	static bool WaitFor(const std::function<bool()> &condition, int timeoutMs = 5000);
	// Runs queued slot calls (acknowledgements and socket listeners post to the GUI thread).
	static void Drain();
	// Events of that name the recorder got so far.
	int Count(const char *event) const;
	// The room client's participant lists.
	RoomParticipants &Participants() const;
	// True once neither of the status timer's requests (users list, live-status query)
	// runs any more; finished ones are reaped, as the timer's next tick would do.
	bool StatusRequestsIdle() const;
	// True once the asynchronous sign-in request has ended: its completion has queued
	// the result. The request is reaped, as the next sign-in would do.
	bool SignInRequestEnded() const;

	std::unique_ptr<ScopedXdgRoots> roots;
	RoomManager *room = nullptr;
	std::unique_ptr<EventRecorder> recorder;
};

// A signed-in room client whose slots the tests call directly, as the socket's listeners
// and the HTTP completions would post them. Events are read back as a trace of texts,
// "OnConnectStatusChanged(g1,1)", with each participant shown by its unique id.
class RoomStateFixture : public RoomFixture
{
protected:
	// Signs in with the given user type; the local user's unique and RTC id is "self".
	void SignIn(const char *userType, int interactLimit = 4);
	// Adds (or updates) a participant as a users-list entry would.
	SharedUserPtr AddUser(const std::string &id, const char *userType,
			      const std::string &nick = std::string());

	std::vector<std::string> Trace() const;
	void ClearTrace();
	// Queued room messages as "event:json".
	std::vector<std::string> Sent() const;
	bool AckFront(const std::string &text = "ok");
	SharedUserPtr Room(const std::string &uniqueId) const;
};

// A fresh room client against the local service, reset for the test, whose CA the HTTP
// client trusts.
class RoomServiceFixture : public RoomFixture
{
protected:
	void SetUp() override;

	LocalService service;
};

// A room client signed in to a channel whose chat host is the local service's room, with
// every log line captured. Nothing is connected until the test asks for a token.
class RoomSocketFixture : public RoomServiceFixture
{
protected:
	void SetUp() override;
	void TearDown() override;

	void StartSender();
	bool IsConnected() const;
	void SetReconnectDelays(unsigned delay, unsigned delayMax);
	// Waits until the hub has fired "OnClientLogin" count times and the queue may send.
	bool WaitLoggedIn(int count = 1, int timeoutMs = 20000);

	// The room's admin API.
	QJsonArray Received(const QString &event = QString()) const;
	QJsonArray Clients() const;
	QJsonArray Connections() const;
	void SetAckPolicy(const QJsonObject &policy) const;
	void SetAckSequence(const QJsonArray &policies) const;
	void Drop(const QString &how) const;
	void Emit(const QString &event, const QJsonValue &data) const;
	// The "data" texts of the received events of that name, oldest first.
	std::vector<std::string> ReceivedData(const QString &event = "message") const;
	// The room tells its clients that a participant logged in ("LOGIN").
	void EmitLogin(const QString &userId, const QString &nick, int online) const;
	// The chat-token requests the service recorded, oldest first.
	QJsonArray TokenRequests() const;
	// Each recorded request after the first of requests came at least the back-off after
	// the one before: delay ms doubled per retry up to most.
	static void ExpectBackOff(const QJsonArray &requests, int delay, int most);

	// Acknowledgement functions that record (tag, text) in call order; any thread.
	RoomManager::AckFunction Recording(const std::string &tag);
	std::vector<std::pair<std::string, std::string>> AckCalls() const;

	std::unique_ptr<LogCapture> log;

private:
	mutable std::mutex ackMutex;
	std::vector<std::pair<std::string, std::string>> ackCalls;
};
