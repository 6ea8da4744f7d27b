/*
 * Checks which entries a participant's action menu offers and what choosing them sends to the
 * room. Each test signs in a host, sets the output mode, adds a user in a given state, and has the
 * list's action menu built for that user. Shown texts are turned back into locale keys for
 * comparison, and effects are looked for in the lines that Sent() returns. Menu, message box and
 * click tests arm their responder before the action, because the result is read as soon as that
 * action returns.
 */
#include "ParticipantTestSupport.h"

#include "BasicMsgBox.h"
#include "EngineEventObserve.h"
#include "OBSApp.h"
#include "ShownText.h"
#include "UserActionMenu.h"
#include "UsersListView.h"
#include "WidgetTestHelpers.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include <enginekit/LiveCoreEngine.h>
#include <enginekit/testing/EngineProbe.h>

#include <gtest/gtest.h>

namespace
{

class UserActionMenuTest : public ParticipantListFixture
{
protected:
	// The entries of the user's menu as locale keys; a disabled entry ends in " (off)".
	QStringList MenuOf(const SharedUserPtr &user)
	{
		// A null menu and an empty menu both come out as an empty list, so a test that cares about
		// the difference has to look at the menu object itself.
		QMenu *menu = list->ActionMenu()->Build(user);
		QStringList entries;
		if (!menu)
			return entries;
		for (QAction *action : menu->actions()) {
			// A text missing from the map stands for itself, so an unexpected entry shows up
			// readably in the failed comparison.
			QString key = keys.value(action->text(), action->text());
			entries << (action->isEnabled() ? key : key + " (off)");
		}
		return entries;
	}
	// Runs the entry of the user's menu whose text is that key's.
	void Trigger(const SharedUserPtr &user, const char *key)
	{
		// The menu is built anew on each call, so the entries reflect the user's state at that
		// moment.
		for (QAction *action : list->ActionMenu()->Build(user)->actions()) {
			if (action->text() == QTStr(key)) {
				// Returning right after the trigger means no further action is read once its
				// handler has run, and the failure below is reached only when no entry matched.
				action->trigger();
				return;
			}
		}
		ADD_FAILURE() << "no entry " << key;
	}
	// The part must lie within a single line. Any line Sent() returns can match, so a check that
	// something was not sent belongs before the step that sends it.
	bool SentContains(const std::string &part) const
	{
		for (const std::string &line : Sent()) {
			if (line.find(part) != std::string::npos)
				return true;
		}
		return false;
	}

	void SetUp() override
	{
		ParticipantListFixture::SetUp();
		// The map runs from shown text to key. Two keys with the same text would collapse into the
		// later one, so an entry checked through MenuOf needs a key listed here and a distinct
		// text.
		for (const char *key :
		     {"KickOff", "ForbitSpeak", "CancelForbit", "SetMianView", "OpenVideo",
		      "CloseVideo", "OpenAudio", "CloseAudio", "OpenDesktop", "CloseDesktop",
		      "MakeMaster", "CancelMaster", "MakeDraw", "CancelDraw"})
			keys.insert(QTStr(key), key);
	}

	QHash<QString, QString> keys;
};

} // namespace

TEST_F(UserActionMenuTest, EntriesFollowModeRoleStatusAndRights)
{
	// One row of the table: the state to set up and the exact menu expected from it. The order of
	// the entries counts too, since string lists compare element by element.
	struct Case {
		const char *what;
		int mode;
		int role; // of the row's user; -1 the local user's own row
		int status;
		int access; // 1 draw, 3 master
		// The muted flag drives audio, video and playback together, which is why the own row flips
		// from three Close entries to three Open ones.
		bool forbidden, muted, active;
		QStringList entries;
	} cases[] = {
	    {"CDN own row", OutputModeCDN, -1, 0, 0, false, false, true, {}},
	    {"CDN master", OutputModeCDN, 1, 0, 0, false, false, true, {}},
	    {"CDN guest", OutputModeCDN, 2, 4, 0, false, false, true, {}},
	    {"CDN role 3", OutputModeCDN, 3, 0, 0, false, false, true, {"KickOff", "ForbitSpeak"}},
	    {"CDN role 4 banned",
	     OutputModeCDN,
	     4,
	     4,
	     0,
	     true,
	     false,
	     true,
	     {"KickOff", "CancelForbit"}},
	    {"CDN role 5", OutputModeCDN, 5, 0, 0, false, false, true, {"KickOff", "ForbitSpeak"}},
	    {"CDN role 6", OutputModeCDN, 6, 0, 0, false, false, true, {}},
	    {"CDN role 0", OutputModeCDN, 0, 0, 0, false, false, true, {}},
	    {"Record role 4", OutputModeRecord, 4, 4, 0, false, false, true, {}},
	    {"RTC own row live",
	     OutputModeRTC,
	     -1,
	     0,
	     0,
	     false,
	     false,
	     true,
	     {"SetMianView", "CloseVideo", "CloseAudio", "CloseDesktop"}},
	    {"RTC own row muted, not live",
	     OutputModeRTC,
	     -1,
	     0,
	     0,
	     false,
	     true,
	     false,
	     {"OpenVideo", "OpenAudio", "OpenDesktop"}},
	    {"RTC role 3 master on stage",
	     OutputModeRTC,
	     3,
	     4,
	     3,
	     false,
	     false,
	     true,
	     {"CancelMaster", "CancelDraw (off)", "SetMianView", "CloseVideo", "CloseAudio",
	      "KickOff", "ForbitSpeak"}},
	    {"RTC guest drawing on stage",
	     OutputModeRTC,
	     2,
	     4,
	     1,
	     false,
	     false,
	     true,
	     {"MakeMaster", "CancelDraw", "SetMianView", "CloseVideo", "CloseAudio"}},
	    {"RTC guest muted on stage",
	     OutputModeRTC,
	     2,
	     4,
	     0,
	     false,
	     true,
	     true,
	     {"MakeMaster", "MakeDraw", "SetMianView", "OpenVideo", "OpenAudio"}},
	    {"RTC guest off stage", OutputModeRTC, 2, 1, 0, false, false, true, {}},
	    {"RTC role 4 on stage",
	     OutputModeRTC,
	     4,
	     4,
	     1,
	     false,
	     false,
	     true,
	     {"SetMianView", "CloseVideo", "CloseAudio", "KickOff", "ForbitSpeak"}},
	    {"RTC role 4 off stage banned",
	     OutputModeRTC,
	     4,
	     0,
	     0,
	     true,
	     false,
	     true,
	     {"KickOff", "CancelForbit"}},
	    {"RTC role 5 on stage",
	     OutputModeRTC,
	     5,
	     4,
	     0,
	     false,
	     false,
	     true,
	     {"KickOff", "ForbitSpeak"}},
	    {"RTC role 5 off stage",
	     OutputModeRTC,
	     5,
	     0,
	     0,
	     false,
	     false,
	     true,
	     {"KickOff", "ForbitSpeak"}},
	    {"RTC role 6 on stage", OutputModeRTC, 6, 4, 0, false, false, true, {}},
	};
	SignInAs("teacher");
	// Users from earlier cases stay in the room, so the counter gives each added user an ID of its
	// own: u0, u1 and so on.
	int n = 0;
	for (const Case &c : cases) {
		// Mode and stream state are set for every case, as they would otherwise carry over from
		// the case before.
		LiveCoreEngine::GetEngine()->ResetOutputMode(c.mode);
		EngineProbe::ForceActive(c.active ? 1 : 0);
		SharedUserPtr user = room->GetLocalUser();
		if (c.role >= 0) {
			user = Add("u" + std::to_string(n++), "student", "User", c.status);
			// All added users join as "student"; the role is then forced, so the table's number
			// decides and not the type.
			EngineProbe::SetUserRole(*user, c.role);
		}
		// The own-row cases share one user, so each flag is written both on and off. Access 3
		// gives draw false and master true, and the menu still expects "CancelDraw (off)".
		user->SetDrawAccess(c.access == 1);
		user->SetMasterAccess(c.access == 3);
		user->SetForbitSpeak(c.forbidden);
		user->SetAudioMute(c.muted);
		user->SetVideoMute(c.muted);
		user->SetPlaybackMute(c.muted);
		EXPECT_EQ(MenuOf(user), c.entries) << c.what;
	}
}

TEST_F(UserActionMenuTest, MenuIsClearedWhenTheHostLosesItsRole)
{
	SignInAs("teacher");
	SharedUserPtr user = Add("s", "student", "Sam");
	ASSERT_EQ(MenuOf(user), QStringList({"KickOff", "ForbitSpeak"}));
	// It is the local user who changes here, not Sam: the same target must yield no entries once
	// the viewer is a guest.
	EngineProbe::SetUserRole(*room->GetLocalUser(), RoleGuest);
	EXPECT_EQ(MenuOf(user), QStringList());
	// MenuOf also returns an empty list for a null menu, so the menu object is checked for
	// leftovers from the first build.
	EXPECT_TRUE(list->ActionMenu()->Menu()->isEmpty());
}

TEST_F(UserActionMenuTest, EntriesSendTheRoomMessages)
{
	SignInAs("teacher");
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeRTC);
	SharedUserPtr user = Add("s", "guest", "Sam", ConnectOnStage);
	Trigger(user, "MakeDraw");
	EXPECT_TRUE(SentContains("\"type\": \"paint\""));
	Trigger(user, "SetMianView");
	EXPECT_TRUE(SentContains("switchView:"));
	Trigger(user, "CloseAudio");
	EXPECT_TRUE(SentContains("\"type\": \"audio\", \"mute\": true"));

	// A guest on stage gets no ForbitSpeak entry, as the table above shows, so the role changes
	// before that step.
	EngineProbe::SetUserRole(*user, 4);
	Trigger(user, "ForbitSpeak");
	EXPECT_TRUE(SentContains("ADD_SHIELD"));
}

TEST_F(UserActionMenuTest, KickOnlyAfterConfirmation)
{
	SignInAs("teacher");
	SharedUserPtr user = Add("s", "student", "Sam");
	QString asked;
	// The box is answered while Trigger is still running, so the responder has to be in place
	// first. The text is copied out because the label belongs to the box.
	OnNextModal<BasicMsgBox>([&](BasicMsgBox *box) {
		asked = box->findChild<QLabel *>("label")->text();
		box->reject();
	});
	Trigger(user, "KickOff");
	EXPECT_EQ(asked, QTStr("MsgBox.KickConfirmNamed").arg("Sam"));
	// This has to come before the accepted kick below, whose message would match as well.
	EXPECT_FALSE(SentContains("KICK"));
	// A nickname that looks like markup reads as typed.
	int n = 0;
	for (const QString &name : MarkupNames()) {
		SharedUserPtr tagged =
		    Add("t" + std::to_string(++n), "student", name.toStdString());
		QString shown;
		OnNextModal<BasicMsgBox>([&](BasicMsgBox *box) {
			// The comparison uses the text as displayed rather than the label's raw string, which
			// may hold escapes.
			shown = ShownText(box->findChild<QLabel *>("label"));
			box->reject();
		});
		Trigger(tagged, "KickOff");
		EXPECT_EQ(shown, QTStr("MsgBox.KickConfirmNamed").arg(name));
	}

	OnNextModal<BasicMsgBox>([](BasicMsgBox *box) { box->accept(); });
	Trigger(user, "KickOff");
	EXPECT_TRUE(SentContains("\"EVENT\": \"KICK\""));
}

TEST_F(UserActionMenuTest, MenuOpensFiftyPixelsLeftOfTheMoreButton)
{
	SignInAs("teacher");
	SharedUserPtr user = Add("s", "student", "Sam");
	// Moving the list away from the corner leaves room on the left, since Qt shifts a popup that
	// would leave the screen.
	list->move(200, 100);
	Repaint();
	UsersListItem item = list->ItemOfUser(user);
	// A button whose bottom left corner is at global (400, 130) gives a menu at (350, 130).
	QPoint expected = list->viewport()->mapToGlobal(item.moreRect.bottomLeft()) - QPoint(50, 0);
	QPoint shownAt;
	// The click returns only after the menu has closed, so the timer is started first; it fires
	// while the menu is open, notes the position and closes it.
	QTimer::singleShot(100, [&] {
		QMenu *menu = list->ActionMenu()->Menu();
		shownAt = menu->pos();
		menu->close();
	});
	list->ClickMoreButton(user);
	EXPECT_EQ(shownAt, expected);
}

TEST_F(UserActionMenuTest, AcceptingAtTheLimitShowsTheLimitAndSendsNothing)
{
	// The limit is 1 here, and the user put on stage below already fills it.
	SignIn("teacher", 1);
	EngineEventObserve::Instance()->PostClientLogin();
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeRTC);
	EngineProbe::ForceActive(1);
	Add("on", "student", "Onstage", ConnectOnStage);
	SharedUserPtr asking = Add("a", "student", "Asking", ConnectWaiting);
	Repaint();
	ASSERT_TRUE(list->ItemOfUser(asking).permit.visible);

	QString shown;
	OnNextModal<BasicMsgBox>([&](BasicMsgBox *box) {
		shown = box->findChild<QLabel *>("label")->text();
		box->accept();
	});
	list->ClickPermitButton(asking);
	EXPECT_EQ(shown, QTStr("ConnectNumLimit"));
	// Sent() must be completely empty, so setting up the room may not leave a line there either.
	EXPECT_TRUE(Sent().empty());
	UsersListItem item = list->ItemOfUser(asking);
	// The refused request stays as it was: still waiting and not marked as connecting.
	EXPECT_FALSE(item.permit.connecting);
	EXPECT_EQ(asking->UserConnectStatus(), ConnectWaiting);
}

// The same button acts by the user's status: it invites a waiting user and ends the connection of
// one on stage.
TEST_F(UserActionMenuTest, ConnectButtonInvitesAndEnds)
{
	SignInAs("teacher");
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeRTC);
	EngineProbe::ForceActive(1);
	SharedUserPtr asking = Add("a", "student", "Asking", ConnectWaiting);
	SharedUserPtr onStage = Add("b", "student", "Onstage", ConnectOnStage);
	Repaint();

	list->ClickPermitButton(asking);
	EXPECT_TRUE(SentContains("joinResponse:"));
	EXPECT_TRUE(SentContains("\"needAnswer\": 0"));
	EXPECT_TRUE(list->ItemOfUser(asking).permit.connecting);

	list->ClickPermitButton(onStage);
	EXPECT_TRUE(SentContains("\"type\": \"voice\", \"status\": \"0\""));
	// The click moves the user to closing at once, not straight to unconnected.
	EXPECT_EQ(onStage->UserConnectStatus(), ConnectClosing);
}
