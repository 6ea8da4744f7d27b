#pragma once

#include <QString>

#include <obs.h>

#include <cstdint>
#include <string>

class RoomManager;
struct RoomShared;

// The RTC credentials of the room's output: the request to the vendor's service address,
// the encrypted reply, the engine profile's "RtcOutput" section (or the CDN settings)
// and the RTC output's callback. GUI thread, except the callback.
class RtcCredentials
{
public:
	RtcCredentials(RoomManager &room, RoomShared &shared);

	// Asynchronous: the reply is queued to the room client's slot of that name.
	void RequestRtcToken(const char *slotName);
	// Synchronous: sets the sign-in result to 0, 5 or 2.
	void RequestRtcTokenNow();
	bool ParseRtcToken(const std::string &text);
	void OnRTCTokenComplete(bool success, const QString &result);
	void OnUpdateRTCToken(bool success, const QString &result);
	void ApplyRtcConfig();
	// The sign-in dialog closes: the pending credential request delivers no result.
	void CancelSignInRequest();
	static void OnRtcOutputCallback(void *context, calldata_t *data);
	uint32_t &Task() { return rtcTokenTask; }

private:
	std::string MakeRtcTokenUrl() const;

	RoomManager &room;
	RoomShared &s;
	uint32_t rtcTokenTask = 0;
	// A forced removal still lets the completion queue its slot call: the sign-in's
	// credential results that were due when it was cancelled are counted and dropped.
	bool signInResultDue = false;
	int droppedSignInResults = 0;
};
