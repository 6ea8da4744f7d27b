#include "RoomManager.h"

#include <obs.h>
#include <sio/client.h>

#include <chrono>

namespace
{

constexpr auto ackWait = std::chrono::milliseconds(2500);
constexpr auto passPause = std::chrono::milliseconds(50);

// The acknowledgement's first datum when it is a string; anything else, no datum
// included, reads as "success".
std::string AckText(const sio::message::list &ack)
{
	if (!ack.empty() && ack[0] && ack[0]->get_flag() == sio::message::flag_string)
		return ack[0]->get_string();
	return "success";
}

} // namespace

bool RoomManager::PushRequest(const std::string &name, const std::string &data, AckFunction ack)
{
	auto req = std::make_shared<request>(request{name, data, std::move(ack)});
	std::lock_guard<std::mutex> lock(queueMutex);
	requestQueue.push_back(std::move(req));
	return true;
}

// The sender thread.
void RoomManager::SendLoop()
{
	while (sending.load())
		SendNextRequest();
}

// The sender thread. One request is in flight at a time: the front of the queue, emitted
// again after each wait that ends without its acknowledgement. The wait holds no lock
// that PushRequest or the acknowledgement needs.
void RoomManager::SendNextRequest()
{
	std::shared_ptr<request> req;
	uint64_t emission = 0;
	{
		std::lock_guard<std::mutex> lock(queueMutex);
		if (connected.load() && !requestQueue.empty() && requestQueue.front()) {
			req = requestQueue.front();
			emission = ++lastEmission;
			inFlight = req;
			inFlightEmission = emission;
		}
	}

	std::unique_lock<std::mutex> ackLock(ackMutex);
	if (req && EmitRequest(req, emission)) {
		ackSignal.wait_for(ackLock, ackWait,
				   [&] { return ackedEmission >= emission || !sending.load(); });
	}
	ackSignal.wait_for(ackLock, passPause, [&] { return !sending.load(); });
	ackLock.unlock();

	// An acknowledgement of this emission that comes later completes nothing: by then
	// the request may be on its way again.
	std::lock_guard<std::mutex> lock(queueMutex);
	if (req && inFlight == req && inFlightEmission == emission) {
		inFlight.reset();
		inFlightEmission = 0;
	}
}

// The sender thread; ackMutex is held, so an acknowledgement cannot be missed between the
// emission and the wait.
bool RoomManager::EmitRequest(const std::shared_ptr<request> &req, uint64_t emission)
{
	std::lock_guard<std::mutex> lock(clientMutex);
	if (!socketClient || !connected.load())
		return false;
	std::weak_ptr<request> weak = req;
	std::shared_ptr<std::atomic<uint64_t>> epochs = connectionEpoch;
	const uint64_t epoch = epochs->load();
	socketClient->socket("")->emit(
	    req->name, sio::message::list(req->data),
	    [this, weak, emission, epochs, epoch](const sio::message::list &ack) {
		    // The emission crossed a drop: it went out before the new connection's
		    // login, so the room may not have taken it. The request goes out again.
		    if (epochs->load() != epoch) {
			    blog(LOG_INFO,
				 "[Socket.io]:acknowledgement across a reconnect ignored");
			    return;
		    }
		    OnRequestAck(weak.lock(), emission, AckText(ack));
	    });
	return true;
}

// On the socket's network thread. Completes the request only when this acknowledgement
// answers the emission in flight; the request's function runs outside the locks, so it
// may queue further requests.
void RoomManager::OnRequestAck(const std::shared_ptr<request> &req, uint64_t emission,
			       const std::string &text)
{
	AckFunction ack;
	bool completed = false;
	{
		std::lock_guard<std::mutex> lock(queueMutex);
		if (req && inFlight == req && inFlightEmission == emission) {
			if (!requestQueue.empty() && requestQueue.front() == req)
				requestQueue.pop_front();
			inFlight.reset();
			inFlightEmission = 0;
			ack = std::move(req->ack);
			completed = true;
		}
	}
	{
		std::lock_guard<std::mutex> lock(ackMutex);
		if (emission > ackedEmission)
			ackedEmission = emission;
	}
	ackSignal.notify_all();
	if (completed && ack)
		ack(text);
}

void RoomManager::StopSendThread()
{
	{
		std::lock_guard<std::mutex> lock(queueMutex);
		requestQueue.clear();
		inFlight.reset();
		inFlightEmission = 0;
	}
	if (sendThread) {
		{
			std::lock_guard<std::mutex> lock(ackMutex);
			sending.store(false);
		}
		ackSignal.notify_all();
		sendThread->join();
		delete sendThread;
		sendThread = nullptr;
	}
	stopped = true;
	CloseClient();
	// The login lists' requests, including those of clients closed earlier, end here.
	CancelLoginLists();
	JoinClientClosers(true);
}
