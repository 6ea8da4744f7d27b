/*
 * Moves each namespace between requested, open and closed on one shared connection.
 * HandleSocketPacket decodes incoming text, finds the Namespace entry and then changes its flags,
 * calls listeners or settles an acknowledgement. Outgoing emits enter through EmitOnLoop, which
 * sends at once or queues them in sendBuffer until HandleNamespaceOpen drains it. The flags open,
 * requested and serverClosed, with the connection's state, decide what is sent, buffered or
 * dropped. Listeners run in the middle of these methods and can change that state, so several
 * steps check it again afterwards.
 */
#include "ClientCore.h"

#include "ClientListeners.h"
#include "SioLog.h"

#include <sio/message_kinds.h>

// The namespaces of a connection: their connect and disconnect, events, emits and
// acknowledgements. Network thread only.
namespace sio::detail
{

namespace
{

constexpr size_t maxBufferedPackets = 1000;

// For "/chat" this gives "/chat,": the comma parts the name from the id or JSON behind it. The
// root namespace is left out of the frame.
std::string NamespacePrefix(const std::string &nsp)
{
	return nsp == "/" ? std::string() : nsp + ",";
}

} // namespace

void ClientCore::SendNamespaceConnect(Namespace &ns)
{
	// HandleSocketPacket accepts a connect or refusal reply only while this flag is set.
	ns.requested = true;
	transport->Send(EncodeConnectFrame(ns.sock->get_namespace()));
}

void ClientCore::HandleSocketPacket(const char *text, size_t length)
{
	SocketPacket packet;
	std::string error;
	if (!DecodeSocketPacket(text, length, packet, error)) {
		LogWarning("malformed packet ignored: " + error);
		return;
	}
	auto it = namespaces.find(packet.nsp);
	if (it == namespaces.end()) {
		LogWarning("packet for unknown namespace '" + packet.nsp + "' ignored");
		return;
	}
	Namespace &ns = it->second;

	switch (packet.type) {
	case PacketType::Connect:
		// A repeated connect reply finds open already set and is ignored, so the listener and the
		// buffers are not run twice.
		if (ns.requested && !ns.open)
			HandleNamespaceOpen(ns);
		break;
	case PacketType::Disconnect:
		HandleNamespaceDisconnect(ns);
		break;
	case PacketType::Event:
		if (ns.open) {
			DispatchEvent(ns, packet);
		} else if (ns.requested) {
			// At 1000 held events the oldest makes room for the new one, so the queue cannot grow
			// past that.
			if (ns.receiveBuffer.size() >= maxBufferedPackets)
				ns.receiveBuffer.pop_front();
			ns.receiveBuffer.push_back(std::move(packet));
		}
		break;
	case PacketType::Ack: {
		auto ack = ns.acks.find(packet.id);
		if (ack == ns.acks.end()) {
			LogWarning("acknowledgement " + std::to_string(packet.id) +
				   " matches no emit; ignored");
			break;
		}
		// The listener is moved out and its entry erased before the call: it may emit again and
		// change acks, and a second acknowledgement with the same id finds nothing.
		socket::ack_listener listener = std::move(ack->second);
		ns.acks.erase(ack);
		if (listener)
			listener(message::list(packet.data->get_vector()));
		break;
	}
	case PacketType::ConnectError:
		if (ns.requested && !ns.open)
			HandleNamespaceRefused(ns, packet.data ? packet.data : null_message::create());
		break;
	default:
		break;
	}
}

// The server refused the namespace (a token it does not take, say). Its error listener
// hears the server's data; with nothing else left open the connection is of no use, and
// the attempt counts as failed.
void ClientCore::HandleNamespaceRefused(Namespace &ns, const message::ptr &data)
{
	ns.requested = false;
	std::string why = data->get_flag() == message::flag_string ? data->get_string()
								 : MessageToJson(data);
	auto member = data->get_map().find("message");
	if (member != data->get_map().end() && member->second &&
	    member->second->get_flag() == message::flag_string)
		why = member->second->get_string();
	LogWarning("namespace '" + ns.sock->get_namespace() + "' refused: " + MessageToJson(data));
	if (auto onError = ns.sock->ErrorListener())
		onError(data);
	// The error listener may have ended the connection, hence the check of state. Another
	// namespace that is open or still awaiting its reply keeps the attempt alive.
	if (state == State::Open && !AnyNamespaceLive())
		HandleConnectFailure(client::connect_error_refused, why);
}

void ClientCore::HandleNamespaceOpen(Namespace &ns)
{
	ns.requested = false;
	ns.open = true;
	ArmStableTimer();
	const std::string nsp = ns.sock->get_namespace();
	if (auto socketOpen = listeners->Get(&ClientListeners::socketOpen))
		socketOpen(nsp);
	// The listener just called may have closed the connection or this namespace; the buffers must
	// then stay unsent.
	if (state != State::Open || !ns.open)
		return;
	while (!ns.receiveBuffer.empty() && ns.open && state == State::Open) {
		// Taken off the queue before dispatch, because the event's listener runs inside the loop
		// and may lead to the buffer being cleared. Held events go first, in arrival order, then
		// the waiting emits.
		SocketPacket packet = std::move(ns.receiveBuffer.front());
		ns.receiveBuffer.pop_front();
		DispatchEvent(ns, packet);
	}
	while (!ns.sendBuffer.empty() && ns.open && state == State::Open) {
		PendingEmit emit = std::move(ns.sendBuffer.front());
		ns.sendBuffer.pop_front();
		SendEvent(ns, emit);
	}
}

void ClientCore::HandleNamespaceDisconnect(Namespace &ns)
{
	// Remembered before the flags are reset, so that socketClose is reported only for a namespace
	// that had opened.
	bool wasOpen = ns.open;
	ns.open = false;
	ns.requested = false;
	ns.serverClosed = true;
	ns.sock->closedByServer = true;
	// Waiting acknowledgement listeners are discarded without being called.
	ns.acks.clear();
	ns.receiveBuffer.clear();
	if (!ns.sendBuffer.empty())
		LogWarning(std::to_string(ns.sendBuffer.size()) +
			   " waiting emits dropped: the server closed the namespace");
	ns.sendBuffer.clear();
	LogInfo("namespace '" + ns.sock->get_namespace() + "' disconnected by the server");
	if (wasOpen) {
		if (auto socketClose = listeners->Get(&ClientListeners::socketClose))
			socketClose(ns.sock->get_namespace());
	}
	// Nothing is left on this connection: end it as the server's own close.
	if (state == State::Open && !AnyNamespaceLive()) {
		BeginCleanClose();
	}
}

void ClientCore::DispatchEvent(Namespace &ns, SocketPacket &packet)
{
	// DecodeSocketPacket has already ensured an array whose first item is a string. For
	// ["chat","hi",3] the name is "chat" and the listener gets "hi" and 3.
	std::vector<message::ptr> &items = packet.data->get_vector();
	std::string name = items[0]->get_string();
	socket::event_listener listener = ns.sock->FindListener(name);
	event ev(ns.sock->get_namespace(), name,
		 message::list(std::vector<message::ptr>(items.begin() + 1, items.end())),
		 packet.id >= 0);
	// An event nobody listens to is still answered when the server waits for it.
	if (listener)
		listener(ev);
	// An id of -1 means the server expects no answer. State and open are read after the listener
	// ran, since it may have closed either.
	if (packet.id >= 0 && state == State::Open && ns.open)
		transport->Send(
		    EncodeAckFrame(ns.sock->get_namespace(), packet.id, ev.get_ack_message()));
}

void ClientCore::SendEvent(Namespace &ns, const PendingEmit &emit)
{
	// With id 5 in "/chat" and the body ["msg","hi"], the frame becomes 42/chat,5["msg","hi"].
	// Without an ack listener the id is -1 and no digits are written.
	int64_t id = emit.ack ? ns.nextAckId : -1;
	std::string frame = "42" + NamespacePrefix(ns.sock->get_namespace());
	if (id >= 0)
		frame += std::to_string(id);
	frame += emit.body;
	// The server measures the whole engine frame, the leading '4' included.
	if (frame.size() > serverMaxPayload) {
		// The server would end the whole connection for it.
		LogWarning("emit of " + std::to_string(frame.size()) +
			   " bytes refused: larger than the server accepts");
		if (auto onError = ns.sock->ErrorListener())
			onError(string_message::create("payload too large"));
		return;
	}
	if (id >= 0) {
		// The id is used up only once the size check has passed, so a refused emit leaves no entry
		// behind. It is registered before the send, ready for the reply.
		ns.acks[id] = emit.ack;
		++ns.nextAckId;
	}
	transport->Send(frame);
}

void ClientCore::EmitOnLoop(const std::string &nsp, std::string &&body, socket::ack_listener &&ack)
{
	auto it = namespaces.find(nsp);
	if (it == namespaces.end() || state == State::Closed) {
		LogWarning("emit on a closed namespace dropped");
		return;
	}
	Namespace &ns = it->second;
	if (ns.serverClosed) {
		LogWarning("emit on a namespace the server closed dropped");
		return;
	}
	PendingEmit emit{std::move(body), std::move(ack)};
	if (state == State::Open && ns.open) {
		SendEvent(ns, emit);
		return;
	}
	if (ns.sendBuffer.size() >= maxBufferedPackets) {
		LogWarning("too many emits waiting for the connection; the oldest is dropped");
		ns.sendBuffer.pop_front();
	}
	ns.sendBuffer.push_back(std::move(emit));
}

void ClientCore::AddSocketOnLoop(const socket::ptr &sock)
{
	// emplace leaves an existing entry untouched. Such a namespace is requested again only if the
	// server had closed it and the connection is open; otherwise adding it twice changes nothing.
	auto inserted = namespaces.emplace(sock->get_namespace(), Namespace{});
	if (!inserted.second) {
		Namespace &ns = inserted.first->second;
		if (ns.serverClosed && !ns.open && !ns.requested && state == State::Open) {
			ns.serverClosed = false;
			sock->closedByServer = false;
			SendNamespaceConnect(ns);
		}
		return;
	}
	// Must be set before the connect is sent, because SendNamespaceConnect reads the name from it.
	inserted.first->second.sock = sock;
	if (state == State::Open)
		SendNamespaceConnect(inserted.first->second);
}

// Ends the namespaces along with their connection. sendBuffer is kept, so waiting emits go out if
// the namespace opens again, while acknowledgements and held events belong to the old connection
// and are dropped.
void ClientCore::CloseNamespaces()
{
	for (auto &entry : namespaces) {
		Namespace &ns = entry.second;
		ns.acks.clear();
		ns.receiveBuffer.clear();
		ns.requested = false;
		if (ns.open) {
			ns.open = false;
			if (auto socketClose = listeners->Get(&ClientListeners::socketClose))
				socketClose(ns.sock->get_namespace());
		}
	}
}

bool ClientCore::AnyNamespaceOpen() const
{
	for (const auto &entry : namespaces) {
		if (entry.second.open)
			return true;
	}
	return false;
}

// Counts requested namespaces too, so a connection is not given up while a reply is still due.
bool ClientCore::AnyNamespaceLive() const
{
	for (const auto &entry : namespaces) {
		if (entry.second.open || entry.second.requested)
			return true;
	}
	return false;
}

} // namespace sio::detail
