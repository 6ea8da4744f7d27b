#include "HttpManager.h"
#include "HttpTask.h"

HttpManager *HttpManager::Instance()
{
	// Destroyed when the process ends, which cancels and joins every worker left.
	static HttpManager manager;
	return &manager;
}

HttpManager::~HttpManager()
{
	// The owners of tasks left over may be gone by now, so no completion runs any more.
	closing.exchange(true);
	for (auto &entry : tasks)
		entry.second->task->Cancel();
	for (auto &entry : tasks) {
		if (entry.second->worker.joinable())
			entry.second->worker.join();
	}
	tasks.clear();
}

uint32_t HttpManager::NextId()
{
	// Ids are unique among the tasks not yet removed; thread ids could be reused by the
	// system while a finished task still waits for its removal.
	do {
		++lastId;
	} while (lastId == 0 || tasks.count(lastId));
	return lastId;
}

uint32_t HttpManager::AddTask(HttpTask *task, HttpCallback callback, void *user)
{
	auto record = std::make_unique<TaskRecord>();
	record->task.reset(task);
	record->callback = callback;
	record->user = user;
	record->handOver.set_value(record.get());
	record->worker = std::thread(&HttpManager::RunWorker, this, record->handOver.get_future());

	uint32_t id = NextId();
	tasks.emplace(id, std::move(record));
	return id;
}

// Worker thread of one task.
void HttpManager::RunWorker(std::future<TaskRecord *> handOver)
{
	TaskRecord *record = handOver.get();
	std::string text;
	bool ok = record->task->Perform(text);
	if (record->callback && !closing.load())
		record->callback(ok, text, record->user);
}

bool HttpManager::RemoveTask(uint32_t id, bool force)
{
	auto entry = tasks.find(id);
	if (entry == tasks.end())
		return true;
	TaskRecord &record = *entry->second;
	if (!force && record.task->IsRunning())
		return false;

	record.task->Cancel();
	if (record.worker.joinable())
		record.worker.join();
	tasks.erase(entry);
	return true;
}
