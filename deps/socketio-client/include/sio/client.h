#pragma once

#include <sio/message.h>
#include <sio/socket.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sio
{

namespace detail
{
class ClientCore;
struct ClientListeners;
} // namespace detail

// A socket.io client: one Engine.IO 4 connection over a TLS WebSocket with its namespaces.
//
// Listeners run on the client's network thread, one at a time. The connection's course:
//   open                   the engine handshake is done (after every successful connect)
//   socket_open(nsp)       the server accepted a namespace
//   socket_close(nsp)      a namespace closed (the connection ended, or the server sent a
//                          namespace disconnect)
//   reconnect(attempt, delay)
//                          a connect failed or an open connection dropped, and another
//                          attempt follows after delay milliseconds
//   reconnecting           that attempt starts now (the delay has passed)
//   fail                   a connect failed and no attempt is left
//   close(reason)          an open connection ended for good: normal after close(), after a
//                          clean close by the server, or when the server disconnected the
//                          last open namespace; drop when it was cut and no attempt is left
//   connect_error(kind, why)
//                          one attempt failed; reconnect or fail follows
//
// A connection counts as established once a namespace is open and the server's ping has
// been answered, or the namespace has stayed open for a few seconds. Until then a drop or a
// refused namespace is a failed attempt: the back-off grows and the attempt limit counts
// on, so a server that accepts and drops at once cannot make the client hammer it.
class client
{
public:
	enum close_reason { close_reason_normal, close_reason_drop };
	// Why an attempt failed: the network or the server went away (network), the server's
	// certificate did not verify (certificate), the server refused the namespace
	// (refused; why is the server's message), or the connection ended before it was
	// established (unstable).
	enum connect_error {
		connect_error_network,
		connect_error_certificate,
		connect_error_refused,
		connect_error_unstable
	};

	using con_listener = std::function<void()>;
	using close_listener = std::function<void(const close_reason &reason)>;
	using reconnect_listener = std::function<void(unsigned attempt, unsigned delay)>;
	using socket_listener = std::function<void(const std::string &nsp)>;
	using connect_error_listener = std::function<void(connect_error kind, const std::string &why)>;

	client();
	~client();
	client(const client &) = delete;
	client &operator=(const client &) = delete;

	void set_open_listener(const con_listener &l);
	void set_fail_listener(const con_listener &l);
	void set_reconnecting_listener(const con_listener &l);
	void set_reconnect_listener(const reconnect_listener &l);
	void set_close_listener(const close_listener &l);
	void set_socket_open_listener(const socket_listener &l);
	void set_socket_close_listener(const socket_listener &l);
	void set_connect_error_listener(const connect_error_listener &l);
	void clear_con_listeners();
	void clear_socket_listeners();

	// -1 (or any negative) retries without limit; 0 never reconnects.
	void set_reconnect_attempts(int attempts);
	// Back-off: delay, doubled after each failed attempt up to delay_max (milliseconds).
	void set_reconnect_delay(unsigned millis);
	void set_reconnect_delay_max(unsigned millis);

	// The CA bundle the server certificate must chain to; by default "cacert.pem" beside
	// the program.
	void set_ca_file(const std::string &path);
	// Incoming frames above this size end the connection as a drop (default 16 MiB).
	void set_max_payload(size_t bytes);

	// "https://host[:port]"; query values are percent-encoded into the handshake address.
	// A connect while connected closes the old connection first.
	void connect(const std::string &uri);
	void connect(const std::string &uri, const std::map<std::string, std::string> &query);

	// The namespace's socket ("" and "/" are the default one), made on first use.
	sio::socket::ptr const &socket(const std::string &nsp = "");

	// Closes the connection and waits for the network thread to end; from the network
	// thread itself (a listener) it only starts the close, and the thread is joined by the
	// next close() from another thread or by the destructor.
	void close();

	bool opened() const;
	std::string get_sessionid() const;

private:
	std::shared_ptr<detail::ClientListeners> listeners;
	mutable std::mutex lock;
	std::shared_ptr<detail::ClientCore> core;
	std::vector<std::shared_ptr<detail::ClientCore>> retired; // closed by their own listeners
	std::map<std::string, sio::socket::ptr> sockets;
	std::string caFile;
	size_t maxPayload;
	unsigned reconnectDelay = 1000;
	unsigned reconnectDelayMax = 5000;
	int reconnectAttempts = -1;
};

} // namespace sio
