#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// The SDK's one callback thread: every listener call runs here, in the order posted (a
// delayed task in the order of its due time). Once stopped it drops whatever is posted.
class CallbackThread
{
public:
	// name: the thread's name as tools show it (at most 15 characters).
	explicit CallbackThread(const char *name);
	~CallbackThread();
	CallbackThread(const CallbackThread &) = delete;
	CallbackThread &operator=(const CallbackThread &) = delete;

	// Any thread. False once stopped.
	bool Post(std::function<void()> task, int delayMs = 0);
	// Waits for the task that runs now and drops the rest. Called on the thread itself,
	// it lets the thread end after the running task instead of waiting for it.
	void Stop();
	bool IsCurrent() const;
	bool Running() const;
	// Nothing queued (delayed tasks included) and nothing running.
	bool WaitIdle(int timeoutMs);

private:
	using Clock = std::chrono::steady_clock;
	struct State {
		std::mutex mutex;
		std::condition_variable wake;
		std::condition_variable idle;
		std::multimap<std::pair<Clock::time_point, uint64_t>, std::function<void()>> tasks;
		uint64_t sequence = 0;
		bool busy = false;
		bool stopping = false;
	};

	static void Run(std::shared_ptr<State> state, std::string name);

	std::shared_ptr<State> state;
	std::thread thread;
	std::thread::id threadId;
};
