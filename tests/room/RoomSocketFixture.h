#pragma once

#include "LogCapture.h"
#include "RoomManager.h"
#include "RoomServiceFixture.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A room client signed in to a channel whose chat host is the local service's room, with
// every log line captured. Nothing is connected until the test asks for a token.
class RoomSocketFixture : public RoomServiceFixture
{
protected:
	void SetUp() override;
	void TearDown() override;

	void StartSender();
	bool IsConnected() const;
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

	// Acknowledgement functions that record (tag, text) in call order; any thread.
	RoomManager::AckFunction Recording(const std::string &tag);
	std::vector<std::pair<std::string, std::string>> AckCalls() const;

	std::unique_ptr<LogCapture> log;

private:
	mutable std::mutex ackMutex;
	std::vector<std::pair<std::string, std::string>> ackCalls;
};
