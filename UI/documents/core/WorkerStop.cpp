/*
 * Runs a worker's requests and pauses so that another thread can end them, with one mutex guarding
 * both the stop flag and the running task's pointer.
 */
#include "WorkerStop.h"

#include "HttpTask.h"

bool WorkerStop::Perform(HttpTask &task, std::string &out)
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		if (stopped) {
			out = "stopped";
			return false;
		}
		running = &task;
	}
	// The mutex is free during the request, otherwise Stop would wait for it instead of
	// cancelling.
	bool ok = task.Perform(out);
	std::lock_guard<std::mutex> lock(mutex);
	running = nullptr;
	return ok && !stopped;
}

bool WorkerStop::Sleep(std::chrono::milliseconds delay)
{
	std::unique_lock<std::mutex> lock(mutex);
	return !wake.wait_for(lock, delay, [this] { return stopped; });
}

bool WorkerStop::IsStopped() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return stopped;
}

void WorkerStop::Stop()
{
	std::lock_guard<std::mutex> lock(mutex);
	stopped = true;
	if (running)
		running->Cancel();
	wake.notify_all();
}

void WorkerStop::Reset()
{
	std::lock_guard<std::mutex> lock(mutex);
	stopped = false;
}
