/*
 * Runs one socket.io connection as a state machine on the transport's network thread: connect,
 * engine handshake, open namespaces, then a close or another attempt after a back-off. Emit,
 * AddSocket and Close post their work to that loop, so state, timers and namespaces are used here
 * without a lock. Transport callbacks and timers move the state on, and it is checked again after
 * listeners that may have changed it. An end for good goes through Finish, which wakes a waiting
 * Close and stops the loop.
 */
#include "ClientCore.h"

#include "ClientListeners.h"
#include "SioLog.h"

#include <sio/message_kinds.h>

#include <algorithm>

namespace sio::detail
{

namespace
{

constexpr unsigned handshakeTimeoutMs = 10000;
// A namespace open this long makes the connection established even without a ping.
constexpr unsigned stableAfterMs = 3000;
// A stability wait that ends this late only shows that the loop was held up: what the link
// did meanwhile may still be queued behind it, so it looks again after this long.
constexpr auto stableLateBy = std::chrono::milliseconds(100);
constexpr unsigned stableRecheckMs = 100;
constexpr unsigned closeTimeoutMs = 1500;
// Must stay above closeTimeoutMs, so that a silent peer is given up by closeTimer after 1.5 s,
// before Close stops waiting at 3 s.
constexpr auto closeWait = std::chrono::seconds(3);

// The fallback covers a missing key and a value of another kind, such as the string "25000". The
// object itself must not be null.
int64_t IntMember(const message::ptr &object, const char *key, int64_t fallback)
{
	auto it = object->get_map().find(key);
	if (it == object->get_map().end() || it->second->get_flag() != message::flag_integer)
		return fallback;
	return it->second->get_int();
}

} // namespace

ClientCore::ClientCore(CoreSettings s, std::shared_ptr<ClientListeners> l)
    : settings(std::move(s)), listeners(std::move(l)),
      transport(std::make_unique<WebSocketTransport>(this))
{
}

ClientCore::~ClientCore()
{
	// The transport ends its loop and thread (or lets it go when this runs on it).
	transport.reset();
}

void ClientCore::Start()
{
	if (started.exchange(true))
		return;
	// shared_from_this needs a shared_ptr that already owns the core, so this cannot move into the
	// constructor.
	transport->Start(shared_from_this());
	transport->Post([this] { BeginAttempt(); });
}

void ClientCore::AddSocket(const socket::ptr &sock)
{
	transport->Post([this, sock] { AddSocketOnLoop(sock); });
}

void ClientCore::SetReconnect(int attempts, unsigned delay, unsigned delayMax)
{
	reconnectAttempts = attempts;
	// Raising 0 to 1 lets the doubling grow. The maximum is then kept at or above the delay: 8000
	// with a maximum of 5000 gives 8000 for both.
	reconnectDelay = std::max(1u, delay);
	reconnectDelayMax = std::max(reconnectDelay.load(), delayMax);
}

void ClientCore::Emit(const std::string &nsp, std::string body, socket::ack_listener ack)
{
	{
		std::lock_guard<std::mutex> guard(finishLock);
		// Once finished is set the loop is being stopped, so posted work could not be relied on to
		// run; the event is dropped and its ack with it.
		if (finished) {
			LogWarning("emit on a closed connection dropped");
			return;
		}
	}
	transport->Post([this, nsp, body = std::move(body), ack = std::move(ack)]() mutable {
		EmitOnLoop(nsp, std::move(body), std::move(ack));
	});
}

void ClientCore::Close()
{
	if (!started.load())
		return;
	// Waiting here on the network thread would block the very loop that has to run CloseOnLoop and
	// set finished.
	if (transport->IsNetworkThread()) {
		transport->Post([this] { CloseOnLoop(); });
		return;
	}
	transport->Post([this] { CloseOnLoop(); });
	{
		std::unique_lock<std::mutex> guard(finishLock);
		if (!finishSignal.wait_for(guard, closeWait, [this] { return finished; }))
			LogWarning("close did not finish in time; stopping the network thread");
	}
	transport->StopLoop();
	transport->Join();
}

std::string ClientCore::SessionId() const
{
	std::lock_guard<std::mutex> guard(sidLock);
	return sid;
}

void ClientCore::BeginAttempt()
{
	// A bad address would fail the same way each time, so no reconnect is scheduled.
	if (!settings.addressError.empty()) {
		LogWarning("cannot connect: " + settings.addressError);
		state = State::Closed;
		if (auto fail = listeners->Get(&ClientListeners::fail))
			fail();
		Finish();
		return;
	}
	state = State::Connecting;
	// These flags belong to one attempt. attemptsMade is left alone, so the back-off goes on
	// growing until MarkEstablished resets it.
	established = false;
	serverSentClose = false;
	transport->Open(settings.url, settings.transport);
}

void ClientCore::OnTransportOpen()
{
	if (state != State::Connecting)
		return;
	state = State::Handshaking;
	lastActivity = std::chrono::steady_clock::now();
	handshakeTimer = transport->StartTimer(handshakeTimeoutMs, [this] {
		// Cleared as the timer fires, so that CancelTimers does not cancel one that has already
		// run.
		handshakeTimer = 0;
		if (state != State::Handshaking)
			return;
		transport->Abort();
		HandleConnectFailure(client::connect_error_network, "no engine handshake");
	});
}

void ClientCore::OnTransportMessage(std::string &&text, bool binary)
{
	// Even a frame ignored below counts as a sign of life for the watchdog.
	lastActivity = std::chrono::steady_clock::now();
	if (binary) {
		LogWarning("binary frame ignored");
		return;
	}
	if (text.empty()) {
		LogWarning("empty frame ignored");
		return;
	}
	// The first character is the Engine.IO packet type; the rest is its payload.
	switch (text[0]) {
	case '0':
		if (state == State::Handshaking)
			HandleEngineOpen(text.data() + 1, text.size() - 1);
		else
			LogWarning("unexpected engine open packet ignored");
		break;
	case '1':
		if (state == State::Open) {
			serverSentClose = true;
			BeginCleanClose();
		}
		break;
	case '2':
		if (state == State::Open) {
			// The pong returns whatever followed the ping type, so "2probe" is answered with
			// "3probe".
			transport->Send("3" + text.substr(1));
			if (!established && AnyNamespaceOpen())
				MarkEstablished();
		}
		break;
	case '3':
	case '5':
	case '6':
		break;
	case '4':
		if (state == State::Open)
			HandleSocketPacket(text.data() + 1, text.size() - 1);
		break;
	default:
		LogWarning("unknown engine packet type '" + text.substr(0, 1) + "' ignored");
		break;
	}
}

void ClientCore::HandleEngineOpen(const char *json, size_t length)
{
	std::string error;
	message::ptr open = JsonToMessage(json, length, error);
	std::string newSid;
	if (open && open->get_flag() == message::flag_object) {
		auto it = open->get_map().find("sid");
		if (it != open->get_map().end())
			newSid = it->second->get_string();
	}
	// Bad JSON, a value that is no object, and a missing, empty or non-string sid all end here,
	// since get_string is empty for other kinds.
	if (newSid.empty()) {
		LogWarning("malformed engine handshake");
		transport->Abort();
		HandleConnectFailure(client::connect_error_network, "malformed engine handshake");
		return;
	}
	transport->CancelTimer(handshakeTimer);
	handshakeTimer = 0;

	// Clamping keeps the sum positive and within the unsigned timer argument: the defaults give
	// 25000 + 20000 = 45000 ms of allowed silence, the largest values 7200000 ms.
	int64_t pingInterval =
	    std::clamp<int64_t>(IntMember(open, "pingInterval", 25000), 1, 3600000);
	int64_t pingTimeout =
	    std::clamp<int64_t>(IntMember(open, "pingTimeout", 20000), 1, 3600000);
	int64_t maxPayload = IntMember(open, "maxPayload", 1000000);
	serverMaxPayload = maxPayload > 0 ? static_cast<size_t>(maxPayload) : 1000000;
	pingLimit = std::chrono::milliseconds(pingInterval + pingTimeout);
	{
		std::lock_guard<std::mutex> guard(sidLock);
		sid = newSid;
	}

	state = State::Open;
	isOpen = true;
	ArmWatchdog(pingLimit);
	LogInfo("connected");

	if (auto open = listeners->Get(&ClientListeners::open))
		open();
	// The open listener may have led to a close, and then no namespace may be asked for.
	if (state != State::Open)
		return;
	// Each new connection has to ask for its namespaces again, except those the server itself
	// closed.
	for (auto &entry : namespaces) {
		Namespace &ns = entry.second;
		if (!ns.serverClosed)
			SendNamespaceConnect(ns);
	}
}

void ClientCore::CloseOnLoop()
{
	// Only an open connection gets a close handshake; earlier states end at once, still as a
	// normal close. A repeated call while Closing or Closed does nothing, so the close is not
	// reported twice.
	switch (state) {
	case State::Open:
		BeginCleanClose();
		break;
	case State::Idle:
	case State::Connecting:
	case State::Handshaking:
	case State::WaitingToReconnect:
		transport->Abort();
		FinishClose(client::close_reason_normal);
		break;
	case State::Closing:
	case State::Closed:
		break;
	}
}

void ClientCore::BeginCleanClose()
{
	state = State::Closing;
	if (!transport->Close()) {
		FinishClose(client::close_reason_normal);
		return;
	}
	// A peer that never answers the close handshake does not hold the close up.
	closeTimer = transport->StartTimer(closeTimeoutMs, [this] {
		closeTimer = 0;
		if (state == State::Closing) {
			transport->Abort();
			FinishClose(client::close_reason_normal);
		}
	});
}

void ClientCore::OnTransportFail(const std::string &why, bool certificate)
{
	if (state == State::Connecting)
		HandleConnectFailure(certificate ? client::connect_error_certificate
						 : client::connect_error_network,
				     why);
	else if (state == State::Closing)
		FinishClose(client::close_reason_normal);
}

void ClientCore::OnTransportClose(int remoteCode, const std::string &why)
{
	switch (state) {
	case State::Closing:
		FinishClose(client::close_reason_normal);
		break;
	case State::Handshaking:
		HandleConnectFailure(client::connect_error_network,
				     "closed during the engine handshake");
		break;
	case State::Open:
		// 1000 is a normal WebSocket closure and 1005 a close frame without a code. Both count as
		// the server's decision and bring no reconnect, while 1006, a cut connection, is a drop.
		if (serverSentClose || remoteCode == 1000 || remoteCode == 1005) {
			LogInfo("closed by the server");
			FinishClose(client::close_reason_normal);
		} else {
			HandleDrop("connection lost (" + std::to_string(remoteCode) +
				   (why.empty() ? "" : ", " + why) + ")");
		}
		break;
	default:
		break;
	}
}

// Also takes open connections that dropped before they were established, which is why it closes
// namespaces too.
void ClientCore::HandleConnectFailure(client::connect_error kind, const std::string &why)
{
	LogWarning("connect failed: " + why);
	CancelTimers();
	transport->Abort();
	isOpen = false;
	// Set before listeners run, so that the checks below can tell whether one of them ended the
	// client; then nothing more is scheduled or reported.
	state = State::WaitingToReconnect;
	CloseNamespaces();
	if (state != State::WaitingToReconnect)
		return;
	if (auto connectError = listeners->Get(&ClientListeners::connectError))
		connectError(kind, why);
	// The state is tested first because ScheduleReconnect counts an attempt and starts a timer.
	if (state != State::WaitingToReconnect || ScheduleReconnect())
		return;
	state = State::Closed;
	for (auto &entry : namespaces)
		entry.second.sendBuffer.clear();
	if (auto fail = listeners->Get(&ClientListeners::fail))
		fail();
	Finish();
}

void ClientCore::HandleDrop(const std::string &why)
{
	if (!established) {
		HandleConnectFailure(client::connect_error_unstable,
				     why + " before the connection was established");
		return;
	}
	LogWarning(why);
	CancelTimers();
	isOpen = false;
	state = State::WaitingToReconnect;
	CloseNamespaces();
	if (state != State::WaitingToReconnect)
		return;
	if (!ScheduleReconnect())
		FinishClose(client::close_reason_drop);
}

void ClientCore::ArmStableTimer()
{
	if (!established && !stableTimer)
		StartStableTimer(stableAfterMs);
}

void ClientCore::StartStableTimer(unsigned waitMs)
{
	// due shows how late the timer fires: a 3000 ms wait that ends after 3250 ms is over the 100
	// ms allowance and waits again, while one that ends after 3040 ms marks the connection
	// established.
	auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
	stableTimer = transport->StartTimer(waitMs, [this, due] {
		stableTimer = 0;
		if (state != State::Open || !AnyNamespaceOpen())
			return;
		if (std::chrono::steady_clock::now() - due > stableLateBy)
			StartStableTimer(stableRecheckMs);
		else
			MarkEstablished();
	});
}

void ClientCore::MarkEstablished()
{
	established = true;
	// The next drop then starts from the first delay again, with the whole attempt limit before
	// it.
	attemptsMade = 0;
	transport->CancelTimer(stableTimer);
	stableTimer = 0;
}

bool ClientCore::ScheduleReconnect()
{
	int limit = reconnectAttempts.load();
	// A negative limit skips this check, 0 refuses the first retry, and 3 lets attemptsMade pass
	// at 0, 1 and 2.
	if (limit >= 0 && attemptsMade >= static_cast<unsigned>(limit))
		return false;
	++attemptsMade;
	uint64_t delay = reconnectDelay.load();
	// With a delay of 1000 and a maximum of 5000 the attempts wait 1000, 2000, 4000 and then 5000
	// ms: the third doubling gives 8000, which min cuts back. The 64-bit type keeps the doubling
	// from overflowing.
	for (unsigned i = 1; i < attemptsMade && delay < reconnectDelayMax.load(); ++i)
		delay *= 2;
	delay = std::min<uint64_t>(delay, reconnectDelayMax.load());
	unsigned attempt = attemptsMade;

	// As socket.io clients do: reconnect(attempt, delay) announces the attempt when the
	// drop or failure is seen, reconnecting() marks its start once the delay has passed.
	state = State::WaitingToReconnect;
	reconnectTimer = transport->StartTimer(static_cast<unsigned>(delay), [this] {
		reconnectTimer = 0;
		if (state != State::WaitingToReconnect)
			return;
		if (auto reconnecting = listeners->Get(&ClientListeners::reconnecting))
			reconnecting();
		if (state == State::WaitingToReconnect)
			BeginAttempt();
	});
	// Called after the timer is started, so a close that follows from the listener finds a timer
	// to cancel.
	if (auto reconnect = listeners->Get(&ClientListeners::reconnect))
		reconnect(attempt, static_cast<unsigned>(delay));
	return true;
}

void ClientCore::FinishClose(int reason)
{
	CancelTimers();
	transport->Abort();
	isOpen = false;
	// Closed is set before the close listener runs, so a close asked for there finds nothing left
	// to do.
	state = State::Closed;
	CloseNamespaces();
	for (auto &entry : namespaces)
		entry.second.sendBuffer.clear();
	LogInfo(reason == client::close_reason_normal ? "closed" : "closed after a drop");
	if (auto close = listeners->Get(&ClientListeners::close))
		close(static_cast<client::close_reason>(reason));
	Finish();
}

void ClientCore::Finish()
{
	{
		std::lock_guard<std::mutex> guard(finishLock);
		// Set under the lock, so that a Close about to wait cannot miss the signal.
		finished = true;
	}
	finishSignal.notify_all();
	transport->StopLoop();
}

void ClientCore::ArmWatchdog(std::chrono::milliseconds wait)
{
	transport->CancelTimer(watchdogTimer);
	// The measured silence is cut down to whole milliseconds; the extra one keeps it from falling
	// just short of the limit.
	watchdogTimer = transport->StartTimer(static_cast<unsigned>(wait.count()) + 1, [this] {
		watchdogTimer = 0;
		OnWatchdog();
	});
}

// Frames only update lastActivity and do not restart the timer; the silence is worked out here.
// With a limit of 45000 ms and a last frame 20000 ms ago, the watchdog is armed for another 25000
// ms.
void ClientCore::OnWatchdog()
{
	if (state != State::Open)
		return;
	auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(
	    std::chrono::steady_clock::now() - lastActivity);
	if (silent >= pingLimit) {
		transport->Abort();
		HandleDrop("no ping from the server for " + std::to_string(silent.count()) + " ms");
		return;
	}
	ArmWatchdog(pingLimit - silent);
}

void ClientCore::CancelTimers()
{
	// stableTimer must be among these: ArmStableTimer starts a wait only when the id is 0, so a
	// leftover id would block it on the next connection.
	for (uint64_t *timer :
	     {&reconnectTimer, &handshakeTimer, &watchdogTimer, &closeTimer, &stableTimer}) {
		if (*timer)
			transport->CancelTimer(*timer);
		*timer = 0;
	}
}

} // namespace sio::detail
