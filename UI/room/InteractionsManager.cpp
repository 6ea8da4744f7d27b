#include "InteractionsManager.h"
#include "HttpManager.h"
#include "HttpTask.h"
#include "RoomHttpCompletions.h"
#include "RoomManager.h"
#include "SignedRequests.h"

#include <enginekit/EngineHelpers.h>

InteractionsManager::~InteractionsManager()
{
	Stop();
}

void InteractionsManager::RequestModuleList(RoomManager *room)
{
	HttpManager *http = HttpManager::Instance();
	if (!http->RemoveTask(listTask, false))
		return;
	auto *task =
	    new HttpTask(MakeModuleListUrl(room->GetLoginData().channelId), HttpMethod::Get);
	task->attempts = 3;
	listTask = http->AddTask(task, ModuleListCompletion, room);
}

std::string InteractionsManager::MakeActionUrl(int moduleIndex, const std::string &account) const
{
	if (moduleIndex < 0 || size_t(moduleIndex) >= modules.size())
		return std::string();
	std::string ts = std::to_string(GetCurrentTimestampMS());
	std::string hash = GenerateMd5("teacher" + account + ts, false);
	return modules[size_t(moduleIndex)].actionUrl + "?channelId=" + urlEncode(account) +
	       "&hash=" + hash + "&ts=" + ts;
}

void InteractionsManager::Stop()
{
	HttpManager::Instance()->RemoveTask(listTask, true);
	listTask = 0;
	stopped.store(true);
	if (iconThread.joinable())
		iconThread.join();
	text.clear();
	modules.clear();
}
