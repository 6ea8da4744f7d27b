/*
 * Holds the settings, the sockets by namespace and the core that runs the current connection.
 * connect() first ends the old core, then builds a new one from the stored settings, attaches the
 * sockets and starts it; sockets stay in their map across connections. One mutex guards the core,
 * sockets, settings and the list of retired cores, while the listeners carry their own. Cores are
 * closed only after the mutex is released, since closing can wait for a network thread whose
 * listener may be calling into this client.
 */
#include <sio/client.h>

#include "ClientCore.h"
#include "ClientListeners.h"
#include "ConnectAddress.h"
#include "SioLog.h"

#include <climits>
#include <unistd.h>

namespace sio
{

namespace
{

constexpr size_t defaultMaxPayload = 16 * 1024 * 1024;

// Takes the executable's own directory, so "/opt/app/bin/tool" gives "/opt/app/bin/cacert.pem". If
// the link cannot be read, the name is relative to the working directory.
std::string DefaultCaFile()
{
	char path[PATH_MAX];
	ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (n <= 0)
		return "cacert.pem";
	// readlink() writes no terminating zero, so the length must come from n.
	std::string exe(path, static_cast<size_t>(n));
	size_t slash = exe.rfind('/');
	return (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) +
	       "/cacert.pem";
}

} // namespace

client::client()
    : listeners(std::make_shared<detail::ClientListeners>()), caFile(DefaultCaFile()),
      maxPayload(defaultMaxPayload)
{
}

client::~client()
{
	close();
}

void client::set_open_listener(const con_listener &l)
{
	listeners->Set(&detail::ClientListeners::open, l);
}

void client::set_fail_listener(const con_listener &l)
{
	listeners->Set(&detail::ClientListeners::fail, l);
}

void client::set_reconnecting_listener(const con_listener &l)
{
	listeners->Set(&detail::ClientListeners::reconnecting, l);
}

void client::set_reconnect_listener(const reconnect_listener &l)
{
	listeners->Set(&detail::ClientListeners::reconnect, l);
}

void client::set_close_listener(const close_listener &l)
{
	listeners->Set(&detail::ClientListeners::close, l);
}

void client::set_socket_open_listener(const socket_listener &l)
{
	listeners->Set(&detail::ClientListeners::socketOpen, l);
}

void client::set_socket_close_listener(const socket_listener &l)
{
	listeners->Set(&detail::ClientListeners::socketClose, l);
}

void client::set_connect_error_listener(const connect_error_listener &l)
{
	listeners->Set(&detail::ClientListeners::connectError, l);
}

void client::clear_con_listeners()
{
	// One hold of the lock clears the whole group, so a reader under the same lock cannot see it
	// half cleared.
	std::lock_guard<std::mutex> guard(listeners->lock);
	listeners->connectError = nullptr;
	listeners->open = nullptr;
	listeners->fail = nullptr;
	listeners->reconnecting = nullptr;
	listeners->reconnect = nullptr;
	listeners->close = nullptr;
}

void client::clear_socket_listeners()
{
	std::lock_guard<std::mutex> guard(listeners->lock);
	listeners->socketOpen = nullptr;
	listeners->socketClose = nullptr;
}

void client::set_reconnect_attempts(int attempts)
{
	// Any negative count is stored as -1. A current core hears of the change at once; without one,
	// the value waits for connect() to pass it on.
	std::lock_guard<std::mutex> guard(lock);
	reconnectAttempts = attempts < 0 ? -1 : attempts;
	if (core)
		core->SetReconnect(reconnectAttempts, reconnectDelay, reconnectDelayMax);
}

void client::set_reconnect_delay(unsigned millis)
{
	std::lock_guard<std::mutex> guard(lock);
	reconnectDelay = millis;
	if (core)
		core->SetReconnect(reconnectAttempts, reconnectDelay, reconnectDelayMax);
}

void client::set_reconnect_delay_max(unsigned millis)
{
	std::lock_guard<std::mutex> guard(lock);
	reconnectDelayMax = millis;
	if (core)
		core->SetReconnect(reconnectAttempts, reconnectDelay, reconnectDelayMax);
}

void client::set_ca_file(const std::string &path)
{
	// Only connect() reads this path, so a change does not touch the connection that exists now.
	std::lock_guard<std::mutex> guard(lock);
	caFile = path;
}

void client::set_max_payload(size_t bytes)
{
	// Like the CA file, this takes effect at the next connect().
	std::lock_guard<std::mutex> guard(lock);
	maxPayload = bytes;
}

void client::connect(const std::string &uri)
{
	connect(uri, {});
}

void client::connect(const std::string &uri, const std::map<std::string, std::string> &query)
{
	// Must come before the lock below is taken: close() locks the same mutex, which is not
	// recursive.
	close();

	detail::ConnectAddress address = detail::ConnectAddress::Parse(uri, query);

	std::shared_ptr<detail::ClientCore> replaced;
	{
		std::lock_guard<std::mutex> guard(lock);
		// A connect on another thread got in between the close above and here: its
		// connection gives way to this one. Cores are started under the lock, so the one
		// replaced here runs and its close ends it.
		replaced = std::move(core);
		// Called from the replaced core's own network thread, this cannot join it; the retired
		// list keeps the core for a later close().
		if (replaced && replaced->IsNetworkThread())
			retired.push_back(replaced);
		detail::CoreSettings settings;
		settings.url = address.webSocketUrl;
		// A bad address is not reported from here; its text goes to the core with the other
		// settings.
		settings.addressError = address.valid ? std::string() : address.error;
		settings.transport.caFile = caFile;
		settings.transport.host = address.host;
		settings.transport.maxMessageSize = maxPayload;
		core = std::make_shared<detail::ClientCore>(std::move(settings), listeners);
		core->SetReconnect(reconnectAttempts, reconnectDelay, reconnectDelayMax);
		// The default namespace is part of every connection, even when the program never asked for
		// its socket.
		if (sockets.find("/") == sockets.end())
			sockets["/"] = socket::ptr(new sio::socket("/"));
		// Sockets from earlier connections move to the new core before it starts, and a namespace
		// the server had closed begins afresh.
		for (auto &entry : sockets) {
			entry.second->closedByServer = false;
			entry.second->Attach(core);
			core->AddSocket(entry.second);
		}
		core->Start();
	}
	if (replaced)
		replaced->Close();
}

// "chat" and "/chat" both name the entry "/chat", and "" names "/". A new socket joins the current
// core at once, or waits for connect() when there is none. The reference points into the map
// entry, which nothing here erases.
sio::socket::ptr const &client::socket(const std::string &nsp)
{
	std::lock_guard<std::mutex> guard(lock);
	std::string name = nsp.empty() || nsp == "/" ? "/" : (nsp[0] == '/' ? nsp : "/" + nsp);
	auto it = sockets.find(name);
	if (it == sockets.end()) {
		it = sockets.emplace(name, socket::ptr(new sio::socket(name))).first;
		if (core) {
			it->second->Attach(core);
			core->AddSocket(it->second);
		}
	} else if (core && it->second->closedByServer.load()) {
		// The server closed this namespace: asking for it again opens it again.
		core->AddSocket(it->second);
	}
	return it->second;
}

void client::close()
{
	std::shared_ptr<detail::ClientCore> closing;
	std::vector<std::shared_ptr<detail::ClientCore>> joinable;
	{
		std::lock_guard<std::mutex> guard(lock);
		// Taking the core out under the lock means that of two concurrent calls only one gets it;
		// the other finds null.
		closing = std::move(core);
		core.reset();
		if (closing && closing->IsNetworkThread()) {
			// A listener closes its own client: the thread cannot wait for itself, so
			// it is joined by the next close() from another thread (at the latest the
			// destructor's).
			retired.push_back(closing);
		}
		// Collects the retired cores whose threads can be waited for from here. erase() returns
		// the next position, so only the branch that keeps a core advances the iterator.
		for (auto it = retired.begin(); it != retired.end();) {
			if ((*it)->IsNetworkThread()) {
				++it;
			} else {
				joinable.push_back(std::move(*it));
				it = retired.erase(it);
			}
		}
	}
	if (closing)
		closing->Close();
	for (auto &old : joinable)
		old->Close();
}

bool client::opened() const
{
	std::lock_guard<std::mutex> guard(lock);
	return core && core->Opened();
}

std::string client::get_sessionid() const
{
	std::lock_guard<std::mutex> guard(lock);
	return core ? core->SessionId() : std::string();
}

} // namespace sio
