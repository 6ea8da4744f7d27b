/*
 * Puts a shown UsersListView on top of the room fixture and feeds it through the
 * EngineEventObserve hub. SetUp creates the list the other methods use; SignInAs and Add post
 * users to it, and ShownNicks reads them back from the list's model.
 */
#include "ParticipantTestSupport.h"

#include "EngineEventObserve.h"
#include "UserListItemDelegate.h"
#include "UsersListView.h"

#include <QApplication>
#include <QTest>

#include <enginekit/testing/EngineProbe.h>

void ParticipantListFixture::SetUp()
{
	RoomStateFixture::SetUp();
	list = std::make_unique<UsersListView>();
	list->setItemDelegate(new UserListItemDelegate(list.get()));
	list->resize(320, 400);
	list->show();
}

void ParticipantListFixture::TearDown()
{
	// The list is destroyed first, before the base fixture takes down the room state.
	list.reset();
	EngineProbe::ForceActive(-1);
	RoomStateFixture::TearDown();
}

void ParticipantListFixture::SignInAs(const char *userType)
{
	SignIn(userType);
	EngineEventObserve::Instance()->PostClientLogin();
}

SharedUserPtr ParticipantListFixture::Add(const std::string &id, const char *userType,
					  const std::string &nick, int status)
{
	// A record of the room client, listed as its users-list entry lists it.
	SharedUserPtr user = AddUser(id, userType, nick);
	user->SetRtcUid("r" + id);
	// A user who already has the wanted status causes no status event.
	if (user->UserConnectStatus() != status) {
		user->SetConnectStaus(status);
		EngineEventObserve::Instance()->PostConnectStatusChanged(user, status);
	}
	return user;
}

QStringList ParticipantListFixture::ShownNicks() const
{
	QStringList nicks;
	QAbstractItemModel *model = list->model();
	for (int row = 0; row < model->rowCount(); ++row) {
		SharedUserPtr user = model->index(row, 0).data(Qt::UserRole).value<SharedUserPtr>();
		// A row without a user gives an empty name, so entries still match rows.
		nicks << (user ? QString::fromStdString(user->UserNickName()) : QString());
	}
	return nicks;
}

void ParticipantListFixture::Repaint()
{
	list->viewport()->repaint();
	QApplication::processEvents();
}
