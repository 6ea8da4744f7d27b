/*
 * Changes the closed flag and the list of running transfers under one mutex, so that Close misses
 * neither a transfer nor a sleeper.
 */
#include "RequestGate.h"

#include <curl/curl.h>

namespace AlibabaCloud
{
namespace OSS
{

void RequestGate::Close()
{
	// A transfer cannot unregister, and have its handle freed, while the lock is held and the
	// handle is being woken.
	std::lock_guard<std::mutex> lock(mutex);
	closed.store(true);
	for (CURLM *multi : transfers)
		curl_multi_wakeup(multi);
	wake.notify_all();
}

void RequestGate::Open()
{
	std::lock_guard<std::mutex> lock(mutex);
	closed.store(false);
}

bool RequestGate::Register(CURLM *multi)
{
	std::lock_guard<std::mutex> lock(mutex);
	if (closed.load())
		return false;
	transfers.insert(multi);
	return true;
}

void RequestGate::Unregister(CURLM *multi)
{
	std::lock_guard<std::mutex> lock(mutex);
	transfers.erase(multi);
}

bool RequestGate::Sleep(std::chrono::milliseconds delay)
{
	std::unique_lock<std::mutex> lock(mutex);
	return !wake.wait_for(lock, delay, [this] { return closed.load(); });
}

} // namespace OSS
} // namespace AlibabaCloud
