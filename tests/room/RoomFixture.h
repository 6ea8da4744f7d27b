#pragma once

#include "EventRecorder.h"
#include "ScopedXdgRoots.h"

#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class RoomManager;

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
	// Events of that name the recorder got so far.
	int Count(const char *event) const;

	std::unique_ptr<ScopedXdgRoots> roots;
	RoomManager *room = nullptr;
	std::unique_ptr<EventRecorder> recorder;
};
