#pragma once

#include <functional>
#include <string>

// One queued room message, shared by the queue, its sender and the acknowledgement.
struct RoomRequest {
	// Called once with the acknowledgement's text; may be empty.
	using AckFunction = std::function<void(const std::string &)>;

	std::string name; // socket.io event name
	std::string data; // the message as JSON text
	AckFunction ack;
};
