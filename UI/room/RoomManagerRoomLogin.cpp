#include "RoomManager.h"
#include "EngineEventObserve.h"
#include "HttpManager.h"
#include "HttpTask.h"
#include "SignedRequests.h"

#include <QMetaObject>

#include <obs.h>
#include <sio/client.h>

namespace
{

enum LoginList { UsersList = 0, ConnectList = 1 };

// Carried by each login list request to its completion, which frees it.
struct LoginListRequest {
	RoomManager *room;
	uint64_t round;
	int which;
};

} // namespace

// After every opened connection. The login goes out at once, not through the queue,
// which waits for the login to have succeeded.
void RoomManager::OnClientLogin()
{
	if (!socketClient)
		return;
	std::string payload = localUser
				  ? localUser->GenLoginMsg(loginData.channelId, loginData.account)
				  : std::string("{}");
	blog(LOG_INFO, "[socket.io] send login message-%s", payload.c_str());
	const uint64_t generation = clientGeneration;
	// On the network thread: the list requests are made on the GUI thread, so no socket
	// event waits for them.
	auto ack = [this, generation](const sio::message::list &) {
		PostForClient(generation, [this] { RequestLoginLists(); });
		blog(LOG_INFO, "[socket.io] recv login ack success");
	};
	socketClient->socket("")->emit("message", sio::message::list(payload), ack);
}

void RoomManager::RequestLoginLists()
{
	CancelLoginLists();
	const uint64_t round = loginListRound;
	loginListsPending = 2;
	HttpManager *http = HttpManager::Instance();
	std::string usersUrl = MakeListUsersUrl(loginData.chatApiDomain, loginData.channelId,
						sessionId, 1, 200, false, true);
	loginUsersTask = http->AddTask(new HttpTask(usersUrl, HttpMethod::Get), OnLoginListDone,
				       new LoginListRequest{this, round, UsersList});
	std::string connectUrl =
	    MakeInteractStatusUrl(loginData.chatApiDomain, loginData.channelId, sessionId);
	loginConnectTask = http->AddTask(new HttpTask(connectUrl, HttpMethod::Get), OnLoginListDone,
					 new LoginListRequest{this, round, ConnectList});
}

// Replies of an older round, still running or already queued, are recognised by their
// round and dropped. A request still running is not waited for here (the GUI thread would
// wait on the network): it is removed once it has ended, and the stop waits for it.
void RoomManager::CancelLoginLists()
{
	for (uint32_t id : {loginUsersTask, loginConnectTask}) {
		if (id)
			staleLoginTasks.push_back(id);
	}
	loginUsersTask = loginConnectTask = 0;
	HttpManager *http = HttpManager::Instance();
	for (auto it = staleLoginTasks.begin(); it != staleLoginTasks.end();) {
		if (http->RemoveTask(*it, stopped))
			it = staleLoginTasks.erase(it);
		else
			++it;
	}
	AbandonLoginLists();
}

// The connection the lists were asked for is gone: their replies must not log it in.
void RoomManager::AbandonLoginLists()
{
	loginListsPending = 0;
	++loginListRound;
}

// On the request's HTTP worker thread.
void RoomManager::OnLoginListDone(bool ok, std::string text, void *user)
{
	LoginListRequest request = *static_cast<LoginListRequest *>(user);
	delete static_cast<LoginListRequest *>(user);
	RoomManager *room = request.room;
	QString reply = QString::fromUtf8(text.data(), int(text.size()));
	QMetaObject::invokeMethod(
	    room,
	    [room, request, ok, reply] {
		    room->OnLoginListReply(request.round, request.which, ok, reply);
	    },
	    Qt::QueuedConnection);
}

void RoomManager::OnLoginListReply(uint64_t round, int which, bool ok, const QString &text)
{
	if (round != loginListRound || loginListsPending == 0)
		return;
	if (which == UsersList) {
		loginUsersOk = ok;
		loginUsersText = text;
	} else {
		loginConnectOk = ok;
		loginConnectText = text;
	}
	if (--loginListsPending > 0)
		return;
	OnLoginSuccess(loginUsersOk, loginUsersText, loginConnectOk, loginConnectText);
}

void RoomManager::OnLoginSuccess(bool success1, const QString &userList, bool success2,
				 const QString &connectList)
{
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "OnLoginSuccess", "eventHandler");
		return;
	}
	connected = true;
	failureReported = false;
	tokenRetries = 0;
	OnUsersListComplete(success1, userList);
	// The connect list reply belongs to the participant handling, reached by name.
	QMetaObject::invokeMethod(this, "OnConnectListComplete", Qt::DirectConnection,
				  Q_ARG(bool, success2), Q_ARG(QString, connectList));
	eventHandler->PostClientLogin();
}
