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
	SharedUserPtr user = CreateLiveUser();
	user->SetUniqueId(id);
	user->SetRtcUid("r" + id);
	user->SetUserType(userType);
	user->SetNickName(nick);
	user->SetConnectStaus(status);
	EngineEventObserve::Instance()->PostAddLiveUser(user);
	return user;
}

QStringList ParticipantListFixture::ShownNicks() const
{
	QStringList nicks;
	QAbstractItemModel *model = list->model();
	for (int row = 0; row < model->rowCount(); ++row) {
		SharedUserPtr user =
			model->index(row, 0).data(Qt::UserRole).value<SharedUserPtr>();
		nicks << (user ? QString::fromStdString(user->UserNickName()) : QString());
	}
	return nicks;
}

void ParticipantListFixture::Repaint()
{
	list->viewport()->repaint();
	QApplication::processEvents();
}
