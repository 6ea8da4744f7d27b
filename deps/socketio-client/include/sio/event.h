#pragma once

#include <sio/message.h>

#include <string>

namespace sio
{

// One event received on a namespace, handed to the listener bound to its name. A listener
// may put an acknowledgement; it is sent back when the server asked for one.
class event
{
public:
	event(std::string nsp, std::string name, message::list data, bool needAck);

	const std::string &get_nsp() const { return nsp; }
	const std::string &get_name() const { return name; }
	// The first datum; a null message when the event carries none.
	const message::ptr &get_message() const;
	const message::list &get_messages() const { return data; }
	bool need_ack() const { return needAck; }

	void put_ack_message(const message::list &ack) { ackData = ack; }
	const message::list &get_ack_message() const { return ackData; }

private:
	std::string nsp;
	std::string name;
	message::list data;
	bool needAck;
	message::list ackData;
};

} // namespace sio
