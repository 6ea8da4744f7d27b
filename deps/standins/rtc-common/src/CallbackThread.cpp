/*
 * Runs posted tasks one at a time on a single thread, from a map ordered by due time. Post adds a
 * task and wakes the loop in Run, which sleeps until the first one is due. Tasks run with the
 * mutex released, so they may call Post or Stop themselves.
 */
#include "CallbackThread.h"

#include <pthread.h>

CallbackThread::CallbackThread(const char *name) : state(std::make_shared<State>())
{
	// The thread gets its own reference to the state, which therefore outlives this object if Stop
	// detaches.
	thread = std::thread(Run, state, std::string(name));
	threadId = thread.get_id();
}

CallbackThread::~CallbackThread()
{
	Stop();
}

bool CallbackThread::Post(std::function<void()> task, int delayMs)
{
	std::lock_guard<std::mutex> lock(state->mutex);
	if (state->stopping)
		return false;
	auto due = Clock::now() + std::chrono::milliseconds(delayMs > 0 ? delayMs : 0);
	// The sequence number orders tasks with the same due time as they were posted.
	state->tasks.emplace(std::make_pair(due, state->sequence++), std::move(task));
	state->wake.notify_all();
	return true;
}

void CallbackThread::Stop()
{
	{
		std::lock_guard<std::mutex> lock(state->mutex);
		state->stopping = true;
		state->tasks.clear();
		state->wake.notify_all();
		state->idle.notify_all();
	}
	if (!thread.joinable())
		return;
	// A thread cannot join itself.
	if (IsCurrent())
		thread.detach(); // the thread holds its state and ends after this task
	else
		thread.join();
}

bool CallbackThread::IsCurrent() const
{
	return std::this_thread::get_id() == threadId;
}

bool CallbackThread::Running() const
{
	std::lock_guard<std::mutex> lock(state->mutex);
	return !state->stopping;
}

bool CallbackThread::WaitIdle(int timeoutMs)
{
	std::unique_lock<std::mutex> lock(state->mutex);
	return state->idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
		// A stopped thread counts as idle, even while its last task still runs.
		return state->stopping || (state->tasks.empty() && !state->busy);
	});
}

void CallbackThread::Run(std::shared_ptr<State> state, std::string name)
{
	pthread_setname_np(pthread_self(), name.c_str());
	std::unique_lock<std::mutex> lock(state->mutex);
	while (!state->stopping) {
		if (state->tasks.empty()) {
			state->idle.notify_all();
			state->wake.wait(lock);
			continue;
		}
		auto first = state->tasks.begin();
		if (first->first.first > Clock::now()) {
			// A task posted meanwhile may be due earlier, so the loop looks at the first entry
			// again after waking.
			state->wake.wait_until(lock, first->first.first);
			continue;
		}
		std::function<void()> task = std::move(first->second);
		state->tasks.erase(first);
		// Set before unlocking, or WaitIdle could see an empty queue while the task runs.
		state->busy = true;
		lock.unlock();
		task();
		lock.lock();
		state->busy = false;
	}
	state->idle.notify_all();
}
