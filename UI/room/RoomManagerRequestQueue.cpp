#include "RoomManager.h"

#include <obs.h>

// Placeholder of the outgoing queue until the room connection sends it: requests wait in
// requestQueue.

bool RoomManager::PushRequest(const std::string &name, const std::string &data,
			      std::function<void(const std::string &)> ack)
{
	auto item = std::make_shared<request>();
	item->name = name;
	item->data = data;
	item->ack = std::move(ack);
	std::lock_guard<std::mutex> lock(queueMutex);
	requestQueue.push_back(std::move(item));
	return true;
}

void RoomManager::EmitNow(const std::string &name, const std::string &data)
{
	blog(LOG_INFO, "[Socket.io]:no connection for %s-%s", name.c_str(), data.c_str());
}
