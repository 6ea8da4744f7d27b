#pragma once

#include "RoomFixture.h"
#include "SimulatedGuest.h"

#include <memory>
#include <string>

// The teacher is this program's room client, signed in to the local room in RTC mode with
// its output callback installed; the guest "g1" (RTC id "rg1", nick "Gus") a second client
// of the same room. Each message crosses the local room's forwarding.
class GuestRoomFixture : public RoomServiceFixture
{
protected:
	void SetUp() override;
	void TearDown() override;

	SharedUserPtr Guest() const { return room->FindUser("g1"); }
	// Raises an RTC user joining or leaving the channel as the RTC output does: code 2
	// from the output's own thread. False when no output callback is installed.
	static bool RaiseRtcUser(const char *uid, bool leaving);

	std::string roomHost;
	std::unique_ptr<SimulatedGuest> guest;
};
