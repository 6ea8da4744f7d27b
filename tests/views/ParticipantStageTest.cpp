#include "GuestRoomFixture.h"
#include "QStringPrinter.h"
#include "UsersListView.h"
#include "UsersListWidget.h"

#include <QTest>

#include <enginekit/LiveCoreEngine.h>
#include <enginekit/testing/EngineProbe.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// The host's participant panel over this program's room client in the local room, with a
// second client of the room playing the guest, while the host streams.
class ParticipantStageTest : public GuestRoomFixture
{
protected:
	void SetUp() override
	{
		GuestRoomFixture::SetUp();
		if (HasFatalFailure())
			return;
		EngineProbe::ForceActive(1);
		panel = std::make_unique<UsersListWidget>();
		panel->resize(360, 400);
		panel->show();
		ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
		// The window's panel is there before the room logs in; this one lists the local
		// user as the login's event would.
		panel->List()->OnClientLogin();
	}
	void TearDown() override
	{
		panel.reset();
		EngineProbe::ForceActive(-1);
		GuestRoomFixture::TearDown();
	}

	SharedUserPtr Ida() const { return room->FindUser("g2"); }
	UsersListItem IdaRow() { return panel->List()->ItemOfUser(Ida()); }

	std::unique_ptr<UsersListWidget> panel;
};

} // namespace

TEST_F(ParticipantStageTest, GuestRaisesAHandAppearsAndIsAcceptedFromItsRow)
{
	UsersListView *list = panel->List();
	EXPECT_TRUE(list->IndexOfUser(room->GetLocalUser()).isValid());
	// A second guest joins the room while the panel shows it.
	SimulatedGuest ida("g2", "rg2", "Ida");
	ASSERT_TRUE(ida.Join(service.ApiHost(), roomHost, service.CaPath()));
	ASSERT_TRUE(WaitFor([&] { return Ida() && list->IndexOfUser(Ida()).isValid(); }));

	// She asks to connect and raises her hand, as a guest's program does.
	ASSERT_TRUE(ida.Send("joinRequest", ida.user->GenRequestConnectMsg(true)));
	ASSERT_TRUE(ida.Send("message", R"({"EVENT": "TEACHER_SET_PERMISSION", "userId": "g2", )"
					R"("type": "specialRaiseHand", "status": "1"})"));
	ASSERT_TRUE(WaitFor([&] {
		list->viewport()->repaint();
		return IdaRow().permit.raiseHand;
	}));
	UsersListItem item = IdaRow();
	EXPECT_TRUE(item.permit.visible);
	EXPECT_FALSE(item.permit.leave);

	// The host clicks the row's connect button.
	QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
			  item.permitRect.center());
	ASSERT_TRUE(ida.WaitReceived("joinResponse", {"\"g2\""}));
	EXPECT_EQ(Ida()->UserConnectStatus(), ConnectInvited);
	EXPECT_TRUE(IdaRow().permit.connecting);

	ASSERT_TRUE(ida.Send("joinAnswer", ida.user->GenAnswerConnectMsg(true)));
	ASSERT_TRUE(WaitFor([&] { return Count("OnRemoteInviteAnswer") == 1; }));
	ASSERT_TRUE(RaiseRtcUser("rg2", false));
	ASSERT_TRUE(WaitFor([&] {
		list->viewport()->repaint();
		return IdaRow().permit.leave && !IdaRow().permit.connecting;
	}));
	EXPECT_EQ(Ida()->UserConnectStatus(), ConnectOnStage);
}

// A guest known only to the channel leaves it for good: its row goes at once, offering no
// raised hand and no connect button for someone gone.
TEST_F(ParticipantStageTest, AGuestWhoLeavesTheChannelGoesAtOnce)
{
	UsersListView *list = panel->List();
	ASSERT_TRUE(RaiseRtcUser("r9", false));
	ASSERT_TRUE(WaitFor([&] {
		SharedUserPtr user = room->FindUser("r9");
		return user && list->IndexOfUser(user).isValid();
	}));
	SharedUserPtr gone = room->FindUser("r9");
	ASSERT_TRUE(RaiseRtcUser("r9", true));
	EXPECT_TRUE(WaitFor(
	    [&] {
		    list->viewport()->repaint();
		    return !list->IndexOfUser(gone).isValid();
	    },
	    1000))
	    << "the row stays, raised hand " << list->ItemOfUser(gone).permit.raiseHand
	    << ", connect button " << list->ItemOfUser(gone).permit.visible;
	EXPECT_FALSE(room->FindUser("r9"));
}
