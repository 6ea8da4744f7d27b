#include "RoomManager.h"
#include "HttpManager.h"
#include "HttpTask.h"
#include "JsonAccessors.h"
#include "RoomHttpCompletions.h"
#include "SignedRequests.h"

#include <obs.h>

#include <chrono>

void RoomManager::RequestSocketToken()
{
	HttpManager *http = HttpManager::Instance();
	if (!http->RemoveTask(socketTokenTask, false))
		return;
	std::string role = localUser ? localUser->GetUserType() : std::string();
	std::string url = MakeChatTokenUrl(loginData.appId, loginData.appSecret,
					   loginData.channelId, loginData.account, role);
	socketTokenTask =
	    http->AddTask(new HttpTask(url, HttpMethod::Get), SocketTokenCompletion, this);
}

void RoomManager::OnSocketTokenComlete(bool success, const QString &result)
{
	if (!success) {
		blog(LOG_ERROR, "socket token faild-%s", result.toUtf8().constData());
		return;
	}
	QByteArray text = result.toUtf8();
	json_error_t error;
	json_t *root =
	    json_loadb(text.constData(), size_t(text.size()), JSON_REJECT_DUPLICATES, &error);
	bool usable = root && JsonGetInt(root, "code") == 200 && json_object_get(root, "data");
	json_decref(root);
	if (usable)
		blog(LOG_DEBUG, "[Socket.IO]:chat token received");
}

// On the sender thread: waits until the room client stops sending.
void RoomManager::SendLoop()
{
	std::unique_lock<std::mutex> lock(ackMutex);
	while (sending.load())
		ackSignal.wait_for(lock, std::chrono::milliseconds(50));
}

void RoomManager::StopSendThread()
{
	{
		std::lock_guard<std::mutex> lock(ackMutex);
		sending.store(false);
	}
	ackSignal.notify_all();
	if (sendThread) {
		sendThread->join();
		delete sendThread;
		sendThread = nullptr;
	}
	stopped = true;
	connected = false;
}

// The run's log goes up with the log upload once that exists.
void RoomManager::UploadLog() {}
