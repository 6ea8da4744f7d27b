/*
 * Opens a RoomManager's private state to the room tests: its request queue, the ids of its HTTP
 * tasks, its sender thread and its connected flag. The queue is touched under the room's own
 * queueMutex, so a test can look at it while the sender thread runs. The checks for ended requests
 * ask HttpManager and reap what has finished.
 */
#include "RoomTestAccess.h"
#include "HttpManager.h"
#include "RoomManager.h"

std::vector<std::pair<std::string, std::string>> RoomTestAccess::Requests(RoomManager *room)
{
	std::vector<std::pair<std::string, std::string>> result;
	std::lock_guard<std::mutex> lock(room->queueMutex);
	for (const auto &item : room->requestQueue)
		result.emplace_back(item->name, item->data);
	return result;
}

bool RoomTestAccess::AckFront(RoomManager *room, const std::string &text)
{
	std::shared_ptr<RoomManager::request> front;
	{
		std::lock_guard<std::mutex> lock(room->queueMutex);
		if (room->requestQueue.empty())
			return false;
		front = room->requestQueue.front();
		room->requestQueue.pop_front();
	}
	// Called with queueMutex released: the mutex is not recursive, so an acknowledgement that
	// locks it again would block. The local pointer keeps the request alive after the pop.
	if (front->ack)
		front->ack(text);
	return true;
}

void RoomTestAccess::ClearRequests(RoomManager *room)
{
	std::lock_guard<std::mutex> lock(room->queueMutex);
	room->requestQueue.clear();
}

bool RoomTestAccess::SignInRequestEnded(RoomManager *room)
{
	return HttpManager::Instance()->RemoveTask(room->loginTask, false);
}

uint32_t RoomTestAccess::ConnectListTask(RoomManager *room)
{
	return room->connectListTask;
}

uint32_t RoomTestAccess::ResetAccessTask(RoomManager *room)
{
	return room->resetAccessTask;
}

uint32_t RoomTestAccess::LiveStatusEndTask(RoomManager *room)
{
	return room->liveStatusEndTask;
}

bool RoomTestAccess::StatusRequestsIdle(RoomManager *room)
{
	HttpManager *http = HttpManager::Instance();
	// While the first task still runs, the second is neither looked at nor reaped.
	return http->RemoveTask(room->usersListTask, false) &&
	       http->RemoveTask(room->streamQueryTask, false);
}

void RoomTestAccess::StartSender(RoomManager *room)
{
	// A second call keeps the existing thread instead of adding another sender loop.
	if (!room->sendThread)
		room->sendThread = new std::thread(&RoomManager::SendLoop, room);
}

bool RoomTestAccess::IsConnected(RoomManager *room)
{
	return room->connected.load();
}
