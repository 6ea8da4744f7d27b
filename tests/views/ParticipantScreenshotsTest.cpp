#include "ParticipantTestSupport.h"

#include "EngineEventObserve.h"
#include "ScreenshotFolder.h"
#include "UserActionMenu.h"
#include "UsersListModel.h"
#include "UsersListView.h"
#include "UsersListWidget.h"
#include "UsersTabWidget.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QPixmap>
#include <QTest>
#include <QTimer>

#include <enginekit/LiveCoreEngine.h>
#include <enginekit/testing/EngineProbe.h>

namespace
{

// The users tab panel on its participants page, as the host sees it while live in RTC
// mode, in the Dark theme under the test run's X server.
class ParticipantScreenshotsTest : public RoomStateFixture
{
protected:
	void TearDown() override
	{
		EngineProbe::ForceActive(-1);
		RoomStateFixture::TearDown();
	}

	SharedUserPtr Post(const std::string &id, const char *type, const char *nick,
			   const char *actor, int status)
	{
		SharedUserPtr user = CreateLiveUser();
		user->SetUniqueId(id);
		user->SetRtcUid("r" + id);
		user->SetUserType(type);
		user->SetNickName(nick);
		user->SetUserActor(actor);
		user->SetConnectStaus(status);
		EngineEventObserve::Instance()->PostAddLiveUser(user);
		return user;
	}

	// Opens the user's action menu and saves the panel with the open menu.
	void TakeWithMenu(UsersListView *list, QWidget *window, const SharedUserPtr &user,
			  const QString &name)
	{
		ASSERT_TRUE(list->ItemOfUser(user).moreVisible);
		// Waits for the menu to be on screen, however busy the machine, then takes it.
		QImage picture;
		QElapsedTimer waited;
		waited.start();
		QTimer poll;
		poll.setInterval(50);
		QObject::connect(&poll, &QTimer::timeout, [&] {
			QMenu *menu = list->ActionMenu()->Menu();
			bool shown = menu && menu->isVisible();
			if (!shown && waited.elapsed() < 5000)
				return;
			poll.stop();
			if (shown)
				picture = shots.Take(window, name, menu->frameGeometry());
			if (menu)
				menu->close();
		});
		poll.start();
		list->ClickMoreButton(user);
		ASSERT_FALSE(picture.isNull()) << name.toStdString();
		EXPECT_TRUE(ScreenshotFolder::LooksLikeAWindow(picture));
		EXPECT_TRUE(ScreenshotFolder::IsDark(picture, QPoint(picture.width() / 2, 4)));
	}

	ScreenshotFolder shots;
};

} // namespace

TEST_F(ParticipantScreenshotsTest, SixUsersWithTheMenuOpen)
{
	SignIn("teacher");
	room->GetLocalUser()->SetUserActor("Host");
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeRTC);
	EngineProbe::ForceActive(1);

	UsersTabWidget tabs;
	auto *panel = new UsersListWidget;
	tabs.AddTab(UsersTabWidget::ChatTab, nullptr);
	tabs.AddTab(UsersTabWidget::SourcesTab, new QWidget);
	tabs.AddTab(UsersTabWidget::MembersTab, panel);
	tabs.AddTab(UsersTabWidget::QuestionTab, nullptr);
	tabs.AddTab(UsersTabWidget::AskTab, nullptr);
	tabs.SelectTab(UsersTabWidget::MembersTab);
	panel->UpdateMuteAllVisible(OutputModeRTC);
	tabs.setGeometry(40, 40, 360, 420);

	EngineEventObserve::Instance()->PostClientLogin();
	SharedUserPtr mia = Post("mia", "guest", "Mia Chen", "Guest", ConnectOnStage);
	mia->SetDrawAccess(true);
	SharedUserPtr ava = Post("ava", "student", "Ava Rossi", "Student", ConnectOnStage);
	ava->SetMasterAccess(true);
	SharedUserPtr leo = Post("leo", "guest", "Leo Park", "Guest", ConnectWaiting);
	// A guest who waits asks by raising a hand; the room tells the list with the status.
	leo->SetGuestWait(true);
	EngineEventObserve::Instance()->PostConnectStatusChanged(leo, ConnectWaiting);
	SharedUserPtr noah =
	    Post("noah", "student", "Noah Alexander Fitzgerald-Whitmore", "Student", ConnectNone);
	noah->SetForbitSpeak(true);
	SharedUserPtr zoe = Post("zoe", "student", "Zoe Martin", "Student", ConnectWaiting);
	tabs.OnUsersCount(6);
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(&tabs));
	// Zoe is being invited: the animation stands in her button's place.
	zoe->SetConnectStaus(ConnectInvited);
	EngineEventObserve::Instance()->PostConnectStatusChanged(zoe, ConnectInvited);
	UsersListView *list = panel->List();
	ASSERT_TRUE(QTest::qWaitFor(
	    [&] {
		    return !list->IndexOfUser(zoe)
				.data(UsersListModel::ConnectingFrameRole)
				.value<QPixmap>()
				.isNull();
	    },
	    5000));

	// The menu of the last row opens below the list; the guest's, over the rows below it.
	TakeWithMenu(list, &tabs, noah, "participants");
	TakeWithMenu(list, &tabs, mia, "participants-menu-guest");
}
