#pragma once

#include <sio/client.h>

#include <mutex>

namespace sio::detail
{

// The client's listeners, shared by the client and the connection it runs. Set from any
// thread; the network thread takes a copy before it calls one, so a listener may clear
// or replace listeners while it runs.
struct ClientListeners {
	std::mutex lock;
	client::con_listener open;
	client::con_listener fail;
	client::con_listener reconnecting;
	client::reconnect_listener reconnect;
	client::close_listener close;
	client::socket_listener socketOpen;
	client::socket_listener socketClose;
	client::connect_error_listener connectError;

	template <typename Listener> Listener Get(Listener ClientListeners::*member)
	{
		std::lock_guard<std::mutex> guard(lock);
		return this->*member;
	}
	template <typename Listener> void Set(Listener ClientListeners::*member, const Listener &l)
	{
		std::lock_guard<std::mutex> guard(lock);
		this->*member = l;
	}
};

} // namespace sio::detail
