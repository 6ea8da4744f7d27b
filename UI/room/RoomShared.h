#pragma once

#include "LoginData.h"

#include <enginekit/LiveEngineUser.h>

#include <cstdint>
#include <string>

class EngineEventObserve;

// What the room client's helpers share. Owned by RoomManager; GUI thread only, except
// that the login list requests read the session id when they are made.
struct RoomShared {
	EngineEventObserve *eventHandler = nullptr;
	LoginData loginData;
	SharedUserPtr localUser;
	std::string sessionId;
	int32_t connectMediaType = 1;
	// The sign-in's result code, written by the sign-in and the credential request.
	int32_t loginResult = 0;
	// The media core's video frame time in nanoseconds when the live started.
	uint64_t liveStartTime = 0;
};
