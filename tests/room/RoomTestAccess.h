#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class RoomManager;

// Reaches what the room client keeps to itself: the queued room messages, and the
// acknowledgement of the one at the front, as the socket's thread would deliver it.
class RoomTestAccess
{
public:
	// (event name, JSON text) of every queued request, front first.
	static std::vector<std::pair<std::string, std::string>> Requests(RoomManager *room);
	// Takes the front request off the queue and calls its acknowledgement function with
	// text; false when the queue is empty.
	static bool AckFront(RoomManager *room, const std::string &text);
	static void ClearRequests(RoomManager *room);
	// True once the asynchronous sign-in request has ended: its completion has queued
	// the result. The request is reaped, as the next sign-in would do.
	static bool SignInRequestEnded(RoomManager *room);
	static uint32_t ConnectListTask(RoomManager *room);
	static uint32_t ResetAccessTask(RoomManager *room);
	static uint32_t LiveStatusEndTask(RoomManager *room);
	// True once neither of the status timer's requests (users list, live-status query)
	// runs any more; finished ones are reaped, as the timer's next tick would do.
	static bool StatusRequestsIdle(RoomManager *room);
	// Starts the sender thread alone, without the rest of the room start.
	static void StartSender(RoomManager *room);
	static bool IsConnected(RoomManager *room);
};
