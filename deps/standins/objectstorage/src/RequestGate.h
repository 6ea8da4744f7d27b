#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

typedef void CURLM;

namespace AlibabaCloud
{
namespace OSS
{

// Closes one client's requests at once: each transfer registers its multi handle while it
// runs, so closing the gate can wake it from its wait for the network, and pauses between
// tries sleep here so that closing ends them too.
class RequestGate
{
public:
	// Any thread.
	void Close();
	void Open();
	bool IsClosed() const { return closed.load(); }

	// The transfer's thread. Register returns false when the gate is closed already.
	bool Register(CURLM *multi);
	void Unregister(CURLM *multi);

	// Sleeps for delay; false when the gate was or became closed.
	bool Sleep(std::chrono::milliseconds delay);

private:
	std::mutex mutex;
	std::condition_variable wake;
	std::set<CURLM *> transfers;
	std::atomic<bool> closed{false};
};

} // namespace OSS
} // namespace AlibabaCloud
