#pragma once

#include "QStringPrinter.h"
#include "RoomFixture.h"

#include <QModelIndex>
#include <QStringList>

#include <enginekit/LiveEngineUser.h>

#include <memory>
#include <string>

class UsersListView;

// A signed-in room client (RoomStateFixture) and a shown participant list whose users
// the tests post through the hub, as the room client does.
class ParticipantListFixture : public RoomStateFixture
{
protected:
	void SetUp() override;
	void TearDown() override;

	// Signs in as the given user type (the list's local user) and lists it.
	void SignInAs(const char *userType);
	// A participant of the room client with the given fields, listed through the hub.
	SharedUserPtr Add(const std::string &id, const char *userType, const std::string &nick,
			  int status = ConnectNone);
	// Nicknames of the rows the list shows, top to bottom.
	QStringList ShownNicks() const;
	// Paints the list and runs what the painting queued.
	void Repaint();

	std::unique_ptr<UsersListView> list;
};
