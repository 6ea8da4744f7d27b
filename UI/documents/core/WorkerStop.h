#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

class HttpTask;

// Lets the GUI thread stop a document worker at once: the request the worker performs is
// cancelled and its pauses end, so joining the worker never waits for the network.
class WorkerStop
{
public:
	// The worker's thread. Performs task (see HttpTask::Perform) unless stopped; a stop
	// meanwhile cancels it.
	bool Perform(HttpTask &task, std::string &out);
	// Waits for delay; false when stopped before or meanwhile.
	bool Sleep(std::chrono::milliseconds delay);
	bool IsStopped() const;

	// Any thread.
	void Stop();
	// Before a new worker starts.
	void Reset();

private:
	mutable std::mutex mutex;
	std::condition_variable wake;
	HttpTask *running = nullptr;
	bool stopped = false;
};
