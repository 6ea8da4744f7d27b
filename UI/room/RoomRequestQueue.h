#pragma once

#include "RoomConnection.h"
#include "RoomManager.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The outgoing room messages: one queue that a sender thread empties one request at a
// time, in push order, each emitted again until it is acknowledged, but at most
// maxUnacknowledged times on a connection that stayed logged in all through the wait: a
// request the room lets pass that often (about ten seconds) is dropped with one log line
// and its unconfirmed function, and the rest go on in order. The sender takes the queue
// lock before the acknowledgement-wait lock; an acknowledgement takes the wait lock alone
// first and the queue lock after releasing it.
class RoomRequestQueue
{
public:
	using request = RoomManager::request;

	// Emissions without an acknowledgement, each waited for 2.5 s on a connection that
	// neither dropped nor was replaced meanwhile, after which a request is given up.
	static constexpr int maxUnacknowledged = 4;

	explicit RoomRequestQueue(RoomConnection &connection);
	~RoomRequestQueue();

	// Any thread; never waits for the network.
	bool Push(const std::string &name, const std::string &data, RoomManager::AckFunction ack,
		  RoomRequest::UnconfirmedFunction unconfirmed = {});
	// Starts the sender thread (once).
	void Start();
	// Drops what waits without calling a function, then ends and joins the sender.
	void Stop();

	// (event name, JSON text) of every queued request, front first.
	std::vector<std::pair<std::string, std::string>> Requests() const;
	size_t Length() const;
	// Takes the front request off and calls its function with text, as an acknowledgement
	// would; false when the queue is empty.
	bool AckFront(const std::string &text);
	void Clear();

private:
	void SendLoop();
	void SendNextRequest();
	// After a wait without the acknowledgement on the connection of link: counts the
	// emission and, at the bound, takes the request off the queue; returns it then.
	std::shared_ptr<request> CountUnacknowledged(const std::shared_ptr<request> &req,
						     uint64_t emission,
						     const RoomConnection::LinkMark &link);
	void OnRequestAck(const std::shared_ptr<request> &req, uint64_t emission,
			  const std::string &text);

	RoomConnection &connection;
	mutable std::mutex queueMutex;
	std::mutex ackMutex;
	std::condition_variable ackSignal;
	// Under queueMutex: the queue and the emission in flight.
	std::deque<std::shared_ptr<request>> requestQueue;
	std::shared_ptr<request> inFlight;
	uint64_t inFlightEmission = 0;
	uint64_t lastEmission = 0;
	// Under ackMutex: the last emission whose acknowledgement arrived.
	uint64_t ackedEmission = 0;
	std::atomic<bool> sending{true};
	std::thread sendThread;
};
