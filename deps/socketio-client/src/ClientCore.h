#pragma once

#include "PacketCodec.h"
#include "WebSocketTransport.h"

#include <sio/client.h>
#include <sio/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace sio::detail
{

struct ClientListeners;

struct CoreSettings {
	std::string url;          // the WebSocket address of the engine endpoint
	std::string addressError; // set when the given address cannot be used
	TransportSettings transport;
};

// One connect of a client: the engine handshake, pings, namespaces, acknowledgements and
// the reconnects that follow drops, all on the network thread of its transport. Ends for
// good with close, fail or a final close listener call; a new connect makes a new core.
class ClientCore : public TransportListener, public std::enable_shared_from_this<ClientCore>
{
public:
	ClientCore(CoreSettings settings, std::shared_ptr<ClientListeners> listeners);
	~ClientCore() override;

	// Any thread.
	void Start();
	void AddSocket(const socket::ptr &sock);
	void SetReconnect(int attempts, unsigned delay, unsigned delayMax);
	// body is the event's JSON array, name first.
	void Emit(const std::string &nsp, std::string body, socket::ack_listener ack);
	// Closes and waits for the network thread; on that thread it only starts the close.
	void Close();
	bool Opened() const { return isOpen.load(); }
	bool IsNetworkThread() const { return transport->IsNetworkThread(); }
	std::string SessionId() const;

	// The network thread, from the transport.
	void OnTransportOpen() override;
	void OnTransportMessage(std::string &&text, bool binary) override;
	void OnTransportFail(const std::string &why, bool certificate) override;
	void OnTransportClose(int remoteCode, const std::string &why) override;

private:
	enum class State {
		Idle,
		Connecting,
		Handshaking,
		Open,
		WaitingToReconnect,
		Closing,
		Closed
	};

	struct PendingEmit {
		std::string body;
		socket::ack_listener ack;
	};
	struct Namespace {
		socket::ptr sock;
		bool open = false;
		bool requested = false;    // connect sent, no reply yet
		bool serverClosed = false; // the server disconnected it; not asked for again
		int64_t nextAckId = 0;
		std::map<int64_t, socket::ack_listener> acks;
		std::deque<PendingEmit> sendBuffer;
		std::deque<SocketPacket> receiveBuffer; // events that came before the connect reply
	};

	void BeginAttempt();
	void HandleEngineOpen(const char *json, size_t length);
	void HandleSocketPacket(const char *text, size_t length);
	void HandleNamespaceOpen(Namespace &ns);
	void HandleNamespaceDisconnect(Namespace &ns);
	void DispatchEvent(Namespace &ns, SocketPacket &packet);
	void SendEvent(Namespace &ns, const PendingEmit &emit);
	void SendNamespaceConnect(Namespace &ns);
	void EmitOnLoop(const std::string &nsp, std::string &&body, socket::ack_listener &&ack);
	void AddSocketOnLoop(const socket::ptr &sock);
	void CloseOnLoop();
	void BeginCleanClose();

	// An attempt failed, whether it never opened, was refused or dropped before it was
	// established: the next one follows with back-off, or fail ends the client.
	void HandleConnectFailure(client::connect_error kind, const std::string &why);
	void HandleDrop(const std::string &why);
	void HandleNamespaceRefused(Namespace &ns, const message::ptr &data);
	void ArmStableTimer();
	void StartStableTimer(unsigned waitMs);
	void MarkEstablished();
	bool ScheduleReconnect();
	void CloseNamespaces();
	void FinishClose(int reason);
	void Finish();
	void ArmWatchdog(std::chrono::milliseconds wait);
	void OnWatchdog();
	void CancelTimers();
	bool AnyNamespaceLive() const;
	bool AnyNamespaceOpen() const;

	CoreSettings settings;
	std::shared_ptr<ClientListeners> listeners;
	std::unique_ptr<WebSocketTransport> transport;

	// Network thread state.
	State state = State::Idle;
	std::map<std::string, Namespace> namespaces;
	unsigned attemptsMade = 0;
	// The connection has stayed up long enough to reset the back-off and the attempts.
	bool established = false;
	bool serverSentClose = false;
	size_t serverMaxPayload = 1000000;
	std::chrono::milliseconds pingLimit{45000};
	std::chrono::steady_clock::time_point lastActivity;
	uint64_t reconnectTimer = 0;
	uint64_t handshakeTimer = 0;
	uint64_t watchdogTimer = 0;
	uint64_t closeTimer = 0;
	uint64_t stableTimer = 0;

	// Shared with other threads.
	std::atomic<int> reconnectAttempts{-1};
	std::atomic<unsigned> reconnectDelay{1000};
	std::atomic<unsigned> reconnectDelayMax{5000};
	std::atomic<bool> isOpen{false};
	mutable std::mutex sidLock;
	std::string sid;
	std::mutex finishLock;
	std::condition_variable finishSignal;
	bool finished = false;
	std::atomic<bool> started{false};
};

} // namespace sio::detail
