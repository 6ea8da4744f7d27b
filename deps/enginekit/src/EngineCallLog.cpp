/*
 * Appends call names to one process-wide list under a mutex, but only once recording has been
 * switched on.
 */
#include "EngineCallLog.h"

#include <atomic>
#include <mutex>

namespace
{

std::atomic<bool> recording{false};
std::mutex callLogMutex;
std::vector<std::string> calls;

} // namespace

void RecordEngineCall(const std::string &call)
{
	// Read before the lock, so calls made while recording is off never wait for the mutex.
	if (!recording.load())
		return;
	std::lock_guard<std::mutex> lock(callLogMutex);
	calls.push_back(call);
}

void StartEngineCallLog()
{
	recording.store(true);
}

std::vector<std::string> EngineCallLogCopy()
{
	std::lock_guard<std::mutex> lock(callLogMutex);
	return calls;
}

void ClearEngineCallLog()
{
	std::lock_guard<std::mutex> lock(callLogMutex);
	calls.clear();
}
