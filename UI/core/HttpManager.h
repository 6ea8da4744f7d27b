#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>

class HttpTask;

// Completion of an asynchronous task, called on the task's worker thread: text is the reply
// body when ok and the error text otherwise. It must only hand the result over to its
// owner's thread.
typedef void (*HttpCallback)(bool ok, std::string text, void *user);

// Runs each added task on a worker thread of its own. Instance, AddTask and RemoveTask are
// called from one thread only (the GUI thread); the table has no lock.
class HttpManager {
public:
	static HttpManager *Instance();

	// Takes ownership of the task and starts it at once; the id is never 0.
	uint32_t AddTask(HttpTask *task, HttpCallback callback, void *user);

	// True when the id names no task (any more). Without force a task still performing
	// is left alone and false comes back. Otherwise the task is cancelled, its worker
	// joined (its completion has run by then) and the task destroyed. Never call it from
	// the task's own completion.
	bool RemoveTask(uint32_t id, bool force);

	HttpManager(const HttpManager &) = delete;
	HttpManager &operator=(const HttpManager &) = delete;

private:
	struct TaskRecord {
		std::unique_ptr<HttpTask> task;
		HttpCallback callback = nullptr;
		void *user = nullptr;
		std::thread worker;
		std::promise<TaskRecord *> handOver;
	};

	HttpManager() = default;
	~HttpManager();

	uint32_t NextId();
	void RunWorker(std::future<TaskRecord *> handOver);

	std::map<uint32_t, std::unique_ptr<TaskRecord>> tasks;
	uint32_t lastId = 0;
	std::atomic<bool> closing{false};
};
