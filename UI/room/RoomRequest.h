#pragma once

#include <functional>
#include <string>

// One queued room message, shared by the queue, its sender and the acknowledgement.
struct RoomRequest {
	// Called once with the acknowledgement's text; may be empty.
	using AckFunction = std::function<void(const std::string &)>;
	// Called once, on the sender thread, when the request is dropped because the room
	// never acknowledged it; may be empty.
	using UnconfirmedFunction = std::function<void()>;

	std::string name; // socket.io event name
	std::string data; // the message as JSON text
	AckFunction ack;
	UnconfirmedFunction unconfirmed;
	// Emissions that the room let pass without an acknowledgement; the sender's.
	int unacknowledged = 0;
};
