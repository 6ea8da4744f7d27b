#pragma once

#include <sio/message.h>

#include <cstdint>
#include <string>

// Socket.IO 5 packets inside Engine.IO 4 message frames, and their JSON payloads.
namespace sio::detail
{

enum class PacketType {
	Connect = 0,
	Disconnect = 1,
	Event = 2,
	Ack = 3,
	ConnectError = 4,
	BinaryEvent = 5,
	BinaryAck = 6,
};

struct SocketPacket {
	PacketType type = PacketType::Event;
	std::string nsp = "/";
	int64_t id = -1;   // -1: no acknowledgement id
	message::ptr data; // null when the packet has no payload
};

// Parses the socket.io packet that follows the engine's '4'. Returns false and says why
// when the packet is malformed or of a kind this library does not carry.
bool DecodeSocketPacket(const char *text, size_t length, SocketPacket &out, std::string &error);

// Complete engine frames ("4" + socket.io packet) ready to send.
std::string EncodeEventFrame(const std::string &nsp, int64_t id, const std::string &name,
			     const message::list &args);
std::string EncodeAckFrame(const std::string &nsp, int64_t id, const message::list &args);
std::string EncodeConnectFrame(const std::string &nsp);
std::string EncodeDisconnectFrame(const std::string &nsp);

// JSON text of one message, and back. Parsing is iterative and refuses nesting deeper
// than a fixed bound, so hostile input cannot exhaust the stack.
std::string MessageToJson(const message::ptr &datum);
message::ptr JsonToMessage(const char *text, size_t length, std::string &error);

// "/" for the default namespace whatever way it is written ("" or "/"); others get a
// leading "/".
std::string NormalizeNamespace(const std::string &nsp);

} // namespace sio::detail
