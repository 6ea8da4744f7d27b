#pragma once

#include "RoomCommands.h"
#include "RoomConnectList.h"
#include "RoomConnection.h"
#include "RoomInbound.h"
#include "RoomLive.h"
#include "RoomParticipants.h"
#include "RoomRequestQueue.h"
#include "RoomShared.h"
#include "RoomSignIn.h"
#include "RoomStage.h"
#include "RtcCredentials.h"

#include <cstdint>

// The helpers the room client owns, one per responsibility, built in this order and
// released in reverse: the queue's sender is joined before the connection it emits on
// goes. For the room layer and its tests; widgets never include this.
struct RoomHelpers {
	explicit RoomHelpers(RoomManager &room)
	    : participants(room, shared), connection(room, shared, participants), queue(connection),
	      connectList(room, shared, participants), stage(room, shared, participants),
	      commands(room, shared, connection), inbound(room, shared, participants),
	      signIn(room, shared, participants), rtc(room, shared),
	      live(room, shared, participants)
	{
	}

	RoomShared shared;
	RoomParticipants participants;
	RoomConnection connection;
	RoomRequestQueue queue;
	RoomConnectList connectList;
	RoomStage stage;
	RoomCommands commands;
	RoomInbound inbound;
	RoomSignIn signIn;
	RtcCredentials rtc;
	RoomLive live;
	// The status timer's live-status query (its users list is the participants').
	uint32_t streamQueryTask = 0;
};

RoomHelpers &Helpers(const RoomManager &room);
// The status timer's ticks since the program started.
int32_t RoomUpdateTick();
