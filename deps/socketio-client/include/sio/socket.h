#pragma once

#include <sio/event.h>
#include <sio/message.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace sio
{

namespace detail
{
class ClientCore;
}
class client;

// One namespace of a client's connection. Listeners run on the client's network thread;
// every member function may be called from any thread.
class socket
{
public:
	using ptr = std::shared_ptr<socket>;
	using event_listener = std::function<void(event &)>;
	using error_listener = std::function<void(const message::ptr &)>;
	using ack_listener = std::function<void(const message::list &)>;

	~socket();
	socket(const socket &) = delete;
	socket &operator=(const socket &) = delete;

	void on(const std::string &event_name, const event_listener &listener);
	void off(const std::string &event_name);
	void off_all();

	// Connection errors of this namespace, and emits refused as too large.
	void on_error(const error_listener &listener);
	void off_error();

	// Sends the event once the namespace is open (emits made before wait for it). The
	// acknowledgement runs when the server answers; it never runs when the connection
	// ends first.
	void emit(const std::string &name, const message::list &args = nullptr,
		  const ack_listener &ack = nullptr);

	const std::string &get_namespace() const { return nsp; }

private:
	friend class client;
	friend class detail::ClientCore;

	explicit socket(std::string nsp);
	void Attach(const std::shared_ptr<detail::ClientCore> &core);
	event_listener FindListener(const std::string &name) const;
	error_listener ErrorListener() const;

	const std::string nsp;
	mutable std::mutex lock;
	std::map<std::string, event_listener> listeners;
	error_listener errorListener;
	std::weak_ptr<detail::ClientCore> core;
	// Set on the network thread when the server closes this namespace; client::socket()
	// then asks for it anew.
	std::atomic<bool> closedByServer{false};
};

} // namespace sio
