#include "QStringPrinter.h"
#include "RoomFixture.h"
#include "RoomHelpers.h"
#include "SimulatedGuest.h"
#include "UsersListView.h"
#include "UsersListWidget.h"

#include <QTest>

#include <enginekit/LiveCoreEngine.h>
#include <enginekit/testing/EngineProbe.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{

// The host's participant panel over this program's room client in the local room, with a
// second client of the room playing the guest.
class ParticipantStageTest : public RoomServiceFixture
{
protected:
	void SetUp() override
	{
		RoomServiceFixture::SetUp();
		if (HasFatalFailure())
			return;
		roomHost = "127.0.0.1:" + std::to_string(service.Port("room"));
		std::string message;
		ASSERT_EQ(room->ParseLoginData(
				  Text(LoginReply({{"appId", "korvo-test-app"},
						   {"appSecret", "korvo-test-secret"},
						   {"chatDomain", QString::fromStdString(roomHost)},
						   {"chatApiDomain",
						    QString::fromStdString(service.ApiHost())}})),
				  message),
			  0);
		ASSERT_TRUE(LiveCoreEngine::GetEngine()->OpenProfile("ZovodaRidud.ini"));
		room->ApplyRtcConfig();
		EngineProbe::ForceActive(1);

		panel = std::make_unique<UsersListWidget>();
		panel->resize(360, 400);
		panel->show();
		ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));

		Helpers(*room).queue.Start();
		room->RequestSocketToken();
		ASSERT_TRUE(WaitFor([this] {
			return Count("OnClientLogin") >= 1 && Helpers(*room).connection.IsConnected();
		}, 20000));
		guest = std::make_unique<SimulatedGuest>("g1", "rg1", "Gus");
		ASSERT_TRUE(guest->Join(service.ApiHost(), roomHost, service.CaPath()));
	}
	void TearDown() override
	{
		panel.reset();
		guest.reset();
		EngineProbe::ForceActive(-1);
		RoomFixture::TearDown();
	}

	SharedUserPtr Guest() const { return room->FindUser("g1"); }
	UsersListItem GuestRow() { return panel->List()->ItemOfUser(Guest()); }
	// The RTC output reports the guest in the channel, from the output's own thread.
	static void RaiseRtcJoin(const char *uid)
	{
		std::thread output([&] {
			calldata_t data;
			calldata_init(&data);
			calldata_set_int(&data, "callback", 2);
			calldata_set_string(&data, "uid", uid);
			calldata_set_bool(&data, "param", false);
			EngineProbe::RaiseOutputEvent(&data);
			calldata_free(&data);
		});
		output.join();
	}

	std::string roomHost;
	std::unique_ptr<UsersListWidget> panel;
	std::unique_ptr<SimulatedGuest> guest;
};

} // namespace

TEST_F(ParticipantStageTest, GuestRaisesAHandAppearsAndIsAcceptedFromItsRow)
{
	UsersListView *list = panel->List();
	ASSERT_TRUE(WaitFor([&] { return Guest() && list->IndexOfUser(Guest()).isValid(); }));
	EXPECT_TRUE(list->IndexOfUser(room->GetLocalUser()).isValid());

	// The guest asks to connect and raises its hand, as a guest's program does.
	ASSERT_TRUE(guest->Send("joinRequest", guest->user->GenRequestConnectMsg(true)));
	ASSERT_TRUE(guest->Send("message", R"({"EVENT": "TEACHER_SET_PERMISSION", "userId": "g1", )"
					   R"("type": "specialRaiseHand", "status": "1"})"));
	ASSERT_TRUE(WaitFor([&] {
		list->viewport()->repaint();
		return GuestRow().permit.raiseHand;
	}));
	UsersListItem item = GuestRow();
	EXPECT_TRUE(item.permit.visible);
	EXPECT_FALSE(item.permit.leave);

	// The host clicks the row's connect button.
	QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
			  item.permitRect.center());
	ASSERT_TRUE(guest->WaitReceived("joinResponse", {"\"g1\""}));
	EXPECT_EQ(Guest()->UserConnectStatus(), ConnectInvited);
	EXPECT_TRUE(GuestRow().permit.connecting);

	ASSERT_TRUE(guest->Send("joinAnswer", guest->user->GenAnswerConnectMsg(true)));
	ASSERT_TRUE(WaitFor([&] { return Count("OnRemoteInviteAnswer") == 1; }));
	RaiseRtcJoin("rg1");
	ASSERT_TRUE(WaitFor([&] {
		list->viewport()->repaint();
		return GuestRow().permit.leave && !GuestRow().permit.connecting;
	}));
	EXPECT_EQ(Guest()->UserConnectStatus(), ConnectOnStage);
}
