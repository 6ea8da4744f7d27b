#include "RoomRequestQueue.h"
#include "RoomConnection.h"

#include <obs.h>

#include <chrono>

namespace
{

constexpr auto ackWait = std::chrono::milliseconds(2500);
constexpr auto passPause = std::chrono::milliseconds(50);

} // namespace

RoomRequestQueue::RoomRequestQueue(RoomConnection &connection) : connection(connection) {}

RoomRequestQueue::~RoomRequestQueue()
{
	Stop();
}

bool RoomRequestQueue::Push(const std::string &name, const std::string &data,
			    RoomManager::AckFunction ack, RoomRequest::UnconfirmedFunction unconfirmed)
{
	auto req = std::make_shared<request>(
	    request{name, data, std::move(ack), std::move(unconfirmed), 0});
	std::lock_guard<std::mutex> lock(queueMutex);
	requestQueue.push_back(std::move(req));
	return true;
}

// The sender thread.
void RoomRequestQueue::SendLoop()
{
	while (sending.load())
		SendNextRequest();
}

// The sender thread. One request is in flight at a time: the front of the queue, emitted
// again after each wait that ends without its acknowledgement. The wait holds no lock
// that PushRequest or the acknowledgement needs.
void RoomRequestQueue::SendNextRequest()
{
	std::shared_ptr<request> req;
	uint64_t emission = 0;
	{
		std::lock_guard<std::mutex> lock(queueMutex);
		if (connection.IsConnected() && !requestQueue.empty() && requestQueue.front()) {
			req = requestQueue.front();
			emission = ++lastEmission;
			inFlight = req;
			inFlightEmission = emission;
		}
	}

	// ackMutex is held while emitting, so an acknowledgement cannot be missed between the
	// emission and the wait.
	std::unique_lock<std::mutex> ackLock(ackMutex);
	std::weak_ptr<request> weak = req;
	bool unanswered = false;
	RoomConnection::LinkMark link;
	if (req && connection.EmitWithAck(
		       req->name, req->data,
		       [this, weak, emission](const std::string &text) {
			       OnRequestAck(weak.lock(), emission, text);
		       },
		       &link)) {
		unanswered = !ackSignal.wait_for(ackLock, ackWait, [&] {
			return ackedEmission >= emission || !sending.load();
		});
	}
	ackSignal.wait_for(ackLock, passPause, [&] { return !sending.load(); });
	ackLock.unlock();

	std::shared_ptr<request> dropped;
	if (unanswered)
		dropped = CountUnacknowledged(req, emission, link);
	{
		// An acknowledgement of this emission that comes later completes nothing: by
		// then the request may be on its way again.
		std::lock_guard<std::mutex> lock(queueMutex);
		if (req && inFlight == req && inFlightEmission == emission) {
			inFlight.reset();
			inFlightEmission = 0;
		}
	}
	if (dropped && dropped->unconfirmed)
		dropped->unconfirmed();
}

// The wait ended without the acknowledgement. Only a wait on a connection that stayed
// logged in all through it counts: one that crossed a drop says nothing of the room, even
// when a new connection has logged in before its end.
std::shared_ptr<RoomRequestQueue::request>
RoomRequestQueue::CountUnacknowledged(const std::shared_ptr<request> &req, uint64_t emission,
				      const RoomConnection::LinkMark &link)
{
	if (!sending.load() || !connection.IsStillConnected(link))
		return nullptr;
	std::lock_guard<std::mutex> lock(queueMutex);
	// Acknowledged after all, or no longer the front (the queue was emptied).
	if (inFlight != req || inFlightEmission != emission || requestQueue.empty() ||
	    requestQueue.front() != req)
		return nullptr;
	if (++req->unacknowledged < maxUnacknowledged)
		return nullptr;
	requestQueue.pop_front();
	inFlight.reset();
	inFlightEmission = 0;
	blog(LOG_WARNING, "[Socket.io]:%s not acknowledged after %d emissions, dropped-%s",
	     req->name.c_str(), req->unacknowledged, req->data.c_str());
	return req;
}

// On the socket's network thread. Completes the request only when this acknowledgement
// answers the emission in flight; the request's function runs outside the locks, so it
// may queue further requests.
void RoomRequestQueue::OnRequestAck(const std::shared_ptr<request> &req, uint64_t emission,
			       const std::string &text)
{
	RoomManager::AckFunction ack;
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

void RoomRequestQueue::Start()
{
	if (!sendThread.joinable())
		sendThread = std::thread(&RoomRequestQueue::SendLoop, this);
}

void RoomRequestQueue::Stop()
{
	Clear();
	if (sendThread.joinable()) {
		{
			std::lock_guard<std::mutex> lock(ackMutex);
			sending.store(false);
		}
		ackSignal.notify_all();
		sendThread.join();
	}
}

void RoomRequestQueue::Clear()
{
	std::lock_guard<std::mutex> lock(queueMutex);
	requestQueue.clear();
	inFlight.reset();
	inFlightEmission = 0;
}

std::vector<std::pair<std::string, std::string>> RoomRequestQueue::Requests() const
{
	std::vector<std::pair<std::string, std::string>> result;
	std::lock_guard<std::mutex> lock(queueMutex);
	for (const auto &item : requestQueue)
		result.emplace_back(item->name, item->data);
	return result;
}

size_t RoomRequestQueue::Length() const
{
	std::lock_guard<std::mutex> lock(queueMutex);
	return requestQueue.size();
}

bool RoomRequestQueue::AckFront(const std::string &text)
{
	std::shared_ptr<request> front;
	{
		std::lock_guard<std::mutex> lock(queueMutex);
		if (requestQueue.empty())
			return false;
		front = requestQueue.front();
		requestQueue.pop_front();
	}
	if (front->ack)
		front->ack(text);
	return true;
}
