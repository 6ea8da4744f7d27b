#pragma once

#include <enginekit/LiveEngineUser.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sio {
class client;
}

// A second participant of the local room: a plain socket.io client that signs in as a
// guest and sends what a guest's program would send. What the room forwards to it is
// recorded as "event:text".
class SimulatedGuest {
public:
	SimulatedGuest(const std::string &uniqueId, const std::string &rtcId,
		       const std::string &nick);
	~SimulatedGuest();

	// Fetches a chat token from the service and connects; true once the room login
	// has been acknowledged.
	bool Join(const std::string &apiHost, const std::string &roomHost,
		  const std::string &caPath);
	// Emits one message and waits for its acknowledgement.
	bool Send(const std::string &event, const std::string &text);
	// Waits until a received "event:text" line contains every one of parts.
	bool WaitReceived(const std::string &event, const std::vector<std::string> &parts,
			  int timeoutMs = 10000);
	bool IsOpen() const;

	SharedUserPtr user;

private:
	void Record(const std::string &event, const std::string &text);

	std::unique_ptr<sio::client> client;
	mutable std::mutex mutex;
	std::condition_variable changed;
	std::vector<std::string> received;
	bool open = false;
};
