#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace sio::detail
{

// Receives what happens on the WebSocket; called on the network thread only.
class TransportListener
{
public:
	virtual ~TransportListener() = default;
	virtual void OnTransportOpen() = 0;
	virtual void OnTransportMessage(std::string &&text, bool binary) = 0;
	// The connection never opened (resolve, TCP, TLS, upgrade or timeout). certificate:
	// the server's certificate did not verify; why then ends with the reason.
	virtual void OnTransportFail(const std::string &why, bool certificate) = 0;
	// An opened connection ended. remoteCode is the close code the peer sent (1005 for a
	// close frame without code, 1006 when no close frame came at all).
	virtual void OnTransportClose(int remoteCode, const std::string &why) = 0;
};

struct TransportSettings {
	std::string caFile;
	std::string host; // checked against the server certificate
	size_t maxMessageSize = 0;
};

// The network thread with its event loop and timers, and one TLS WebSocket at a time.
// This is the only place that sees websocketpp and Boost.Asio.
class WebSocketTransport
{
public:
	explicit WebSocketTransport(TransportListener *listener);
	~WebSocketTransport();

	WebSocketTransport(const WebSocketTransport &) = delete;
	WebSocketTransport &operator=(const WebSocketTransport &) = delete;

	// Starts the network thread; it holds keepAlive until its loop has ended.
	void Start(std::shared_ptr<void> keepAlive);
	// Any thread. Runs task on the network thread, in posting order.
	void Post(std::function<void()> task);
	bool IsNetworkThread() const;
	// Any thread: the loop ends after the handler that runs now.
	void StopLoop();
	// Waits for the network thread to end; from the network thread itself it lets the
	// thread go instead.
	void Join();

	// Network thread only from here on.
	uint64_t StartTimer(unsigned milliseconds, std::function<void()> fire);
	void CancelTimer(uint64_t id);

	void Open(const std::string &url, const TransportSettings &settings);
	bool Send(const std::string &text);
	// A close handshake with code 1000; the listener hears OnTransportClose. False when
	// no connection was open: it is then dropped and the listener hears nothing.
	bool Close();
	// Forgets the current connection at once and drops its TCP link; the listener hears
	// nothing more about it.
	void Abort();

private:
	struct Impl;
	std::unique_ptr<Impl> impl;
};

} // namespace sio::detail
