/*
 * Brings a room client up against a local room service and waits until a simulated guest appears
 * among its participants. The order matters: login data, RTC profile and configuration, queue and
 * socket token, and only then the guest's join.
 */
#include "GuestRoomFixture.h"

#include "RoomHelpers.h"

#include <enginekit/testing/EngineProbe.h>

#include <thread>

void GuestRoomFixture::SetUp()
{
	RoomServiceFixture::SetUp();
	// A failed ASSERT in the base SetUp only returns from that function, so the failure has to be
	// tested here.
	if (HasFatalFailure())
		return;
	roomHost = "127.0.0.1:" + std::to_string(service.Port("room"));
	std::string message;
	ASSERT_EQ(
	    room->ParseLoginData(
		Text(LoginReply({{"appId", "korvo-test-app"},
				 {"appSecret", "korvo-test-secret"},
				 {"chatDomain", QString::fromStdString(roomHost)},
				 {"chatApiDomain", QString::fromStdString(service.ApiHost())}})),
		message),
	    0);
	// The RTC output's callback is installed as the class would install it.
	ASSERT_TRUE(LiveCoreEngine::GetEngine()->OpenProfile("ZovodaRidud.ini"));
	ASSERT_EQ(LiveCoreEngine::GetEngine()->GetOutputMode(), OutputModeRTC);
	room->ApplyRtcConfig();
	Helpers(*room).queue.Start();
	room->RequestSocketToken();
	// The guest joins only after this, so its arrival meets a client that is already connected.
	ASSERT_TRUE(WaitFor(
	    [this] {
		    return Count("OnClientLogin") >= 1 && Helpers(*room).connection.IsConnected();
	    },
	    20000));
	guest = std::make_unique<SimulatedGuest>("g1", "rg1", "Gus");
	ASSERT_TRUE(guest->Join(service.ApiHost(), roomHost, service.CaPath()));
	ASSERT_TRUE(WaitFor([this] { return bool(room->FindUser("g1")); }));
}

void GuestRoomFixture::TearDown()
{
	guest.reset();
	RoomFixture::TearDown();
}

bool GuestRoomFixture::RaiseRtcUser(const char *uid, bool leaving)
{
	bool raised = false;
	std::thread output([&] {
		calldata_t data;
		calldata_init(&data);
		calldata_set_int(&data, "callback", 2);
		calldata_set_string(&data, "uid", uid);
		calldata_set_bool(&data, "param", leaving);
		raised = EngineProbe::RaiseOutputEvent(&data);
		calldata_free(&data);
	});
	// The join comes before the return because the thread writes "raised" through a reference to
	// this frame.
	output.join();
	return raised;
}
