#include "RoomConnection.h"
#include "ThreadCalls.h"
#include "EngineEventObserve.h"
#include "HttpManager.h"
#include "HttpTask.h"
#include "JsonAccessors.h"
#include "JsonRef.h"
#include "NullParameter.h"
#include "RoomHttpCompletions.h"
#include "RoomManager.h"
#include "RoomParticipants.h"
#include "RoomShared.h"
#include "SignedRequests.h"

#include <QMetaObject>
#include <QTimer>

#include <obs.h>
#include <sio/client.h>

#include <algorithm>

namespace
{

struct RoomEventBinding {
	const char *event;
	void (RoomManager::*slot)(const QString &);
};

// Room events and the slots that handle them; each slot takes the event's text.
const RoomEventBinding roomEventBindings[] = {
    {"joinRequest", &RoomManager::OnJoinRequest},
    {"joinLeave", &RoomManager::OnJoinLeave},
    {"joinResponse", &RoomManager::OnJoinResponse},
    {"joinAnswer", &RoomManager::OnJoinAnswer},
    {"assistantSliceControl", &RoomManager::OnSwitchPage},
    {"message", &RoomManager::OnMessage},
    {"switchView", &RoomManager::OnSwicthView},
    {"MuteUserMedia", &RoomManager::OnMuteUserMedia},
    {"customMessage", &RoomManager::OnCustomMessage},
};

void LogSocketLine(const std::string &line)
{
	blog(LOG_INFO, "%s", line.c_str());
}

// The acknowledgement's first datum when it is a string; anything else, no datum
// included, reads as "success".
std::string AckText(const sio::message::list &ack)
{
	if (!ack.empty() && ack[0] && ack[0]->get_flag() == sio::message::flag_string)
		return ack[0]->get_string();
	return "success";
}

} // namespace

RoomConnection::RoomConnection(RoomManager &room, RoomShared &shared,
			       RoomParticipants &participants)
    : room(room), s(shared), participants(participants)
{
}

RoomConnection::~RoomConnection()
{
	Stop();
}

void RoomConnection::SetReconnectDelays(unsigned delay, unsigned delayMax)
{
	reconnectDelay = delay;
	reconnectDelayMax = delayMax;
}

void RoomConnection::Stop()
{
	stopped = true;
	CloseClient();
	// The login lists' requests, including those of clients closed earlier, end here.
	CancelLoginLists();
	JoinClientClosers(true);
}

void RoomConnection::EmitNow(const std::string &name, const std::string &data)
{
	std::lock_guard<std::mutex> lock(clientMutex);
	if (!socketClient || !connected.load()) {
		blog(LOG_INFO, "[Socket.io]:not connected, %s dropped-%s", name.c_str(),
		     data.c_str());
		return;
	}
	socketClient->socket("")->emit(name, sio::message::list(data));
}

bool RoomConnection::EmitWithAck(const std::string &name, const std::string &data,
				 std::function<void(const std::string &)> onAck, LinkMark *mark)
{
	std::lock_guard<std::mutex> lock(clientMutex);
	if (!socketClient || !connected.load())
		return false;
	std::shared_ptr<std::atomic<uint64_t>> epochs = connectionEpoch;
	const uint64_t epoch = epochs->load();
	if (mark)
		*mark = LinkMark{epochs, epoch};
	socketClient->socket("")->emit(
	    name, sio::message::list(data),
	    [epochs, epoch, onAck = std::move(onAck)](const sio::message::list &ack) {
		    // The emission crossed a drop: it went out before the new connection's
		    // login, so the room may not have taken it. The request goes out again.
		    if (epochs->load() != epoch) {
			    blog(LOG_INFO,
				 "[Socket.io]:acknowledgement across a reconnect ignored");
			    return;
		    }
		    onAck(AckText(ack));
	    });
	return true;
}

bool RoomConnection::IsStillConnected(const LinkMark &mark)
{
	std::lock_guard<std::mutex> lock(clientMutex);
	return connected.load() && mark.epochs && mark.epochs == connectionEpoch &&
	       mark.epochs->load() == mark.epoch;
}

void RoomConnection::SocketClientDeleter::operator()(sio::client *client) const
{
	delete client;
}

std::string RoomConnection::FormatSocketLog(int code, const std::string &text)
{
	return "[Socket.IO]:" + std::to_string(code) + "-" + text;
}

void RoomConnection::RequestSocketToken()
{
	HttpManager *http = HttpManager::Instance();
	if (!http->RemoveTask(socketTokenTask, false))
		return;
	std::string role = s.localUser ? s.localUser->GetUserType() : std::string();
	std::string url = MakeChatTokenUrl(s.loginData.appId, s.loginData.appSecret,
					   s.loginData.channelId, s.loginData.account, role);
	// This request takes the place of any retry still waiting.
	++tokenRetryGeneration;
	socketTokenTask =
	    http->AddTask(new HttpTask(url, HttpMethod::Get), SocketTokenCompletion, &room);
}

// Without a token the room cannot be reached: every failure is retried after the back-off,
// for as long as the room client runs, and the host hears of it once per outage.
void RoomConnection::OnSocketTokenComlete(bool success, const QString &result)
{
	if (!success) {
		blog(LOG_ERROR, "socket token faild-%s", result.toUtf8().constData());
		TokenFailed("chat token request failed: " + result.toStdString());
		return;
	}
	// The reply is not logged: it may hold a token.
	JsonRef root = JsonRef::Load(result.toStdString());
	json_t *data = json_object_get(root.get(), "data");
	const char *unusable = !root					     ? "reply is not JSON"
			       : JsonGetInt(root.get(), "code") != 200 ? "reply's code is not 200"
			       : !data					     ? "reply has no data"
									     : nullptr;
	// A token of another type is as unusable as no reply: connecting without it would
	// only be refused by the room.
	json_t *tokenValue = json_object_get(data, "token");
	if (!unusable && tokenValue && !json_is_string(tokenValue) && !json_is_null(tokenValue))
		unusable = "token is not a text";
	if (unusable) {
		blog(LOG_ERROR, "socket token faild-%s", unusable);
		TokenFailed(std::string("chat ") + unusable);
		return;
	}
	ConnectRoom(JsonGetString(data, "token"));
}

void RoomConnection::TokenFailed(const std::string &why)
{
	ReportConnectFailure(Failure::Token, why);
	ScheduleTokenRetry();
}

// Back-off as the socket's own: the base delay doubled per retry up to its maximum.
void RoomConnection::ScheduleTokenRetry()
{
	const unsigned base = reconnectDelay ? reconnectDelay : 1000;
	const unsigned most = reconnectDelayMax ? reconnectDelayMax : 5000;
	unsigned delay = base;
	for (int i = 0; i < tokenRetries && delay < most; ++i)
		delay *= 2;
	delay = std::min(delay, most);
	tokenRetries++;
	const uint64_t generation = tokenRetryGeneration;
	QTimer::singleShot(int(delay), &room, [this, generation] {
		if (!stopped && generation == tokenRetryGeneration)
			RequestSocketToken();
	});
}

void RoomConnection::ReportConnectFailure(Failure kind, const std::string &why)
{
	std::string line = FormatSocketLog(3090001, "client connect faild: " + why);
	LogSocketLine(line);
	if (!s.eventHandler || !reportedFailures.insert(kind).second)
		return;
	s.eventHandler->PostClientFailed(line);
}

void RoomConnection::ConnectRoom(std::string token)
{
	CloseClient();
	++tokenRetryGeneration;
	{
		std::lock_guard<std::mutex> lock(clientMutex);
		socketClient.reset(new sio::client());
		connectionEpoch = std::make_shared<std::atomic<uint64_t>>(0);
		++clientGeneration;
	}
	SetClientListeners();
	BindRoomEvents();
	socketClient->set_reconnect_attempts(-1);
	if (reconnectDelay)
		socketClient->set_reconnect_delay(reconnectDelay);
	if (reconnectDelayMax)
		socketClient->set_reconnect_delay_max(reconnectDelayMax);
	// The socket verifies its peer against the same bundle as every HTTPS request.
	socketClient->set_ca_file(HttpTask::CaBundlePath());

	std::string address = "https://" + s.loginData.chatDomain;
	if (token.empty())
		socketClient->connect(address);
	else
		socketClient->connect(address, {{"version", "2.0"}, {"token", token}});
}

void RoomConnection::CloseClient()
{
	if (!socketClient)
		return;
	std::unique_ptr<sio::client, SocketClientDeleter> closing;
	{
		// The sender emits under this lock, so it never sees a client being closed.
		std::lock_guard<std::mutex> lock(clientMutex);
		closing = std::move(socketClient);
		++clientGeneration;
		// Whatever client comes next has not logged in yet.
		connected = false;
	}
	CancelLoginLists();
	closing->set_reconnect_attempts(0);
	closing->socket("")->off_all();
	closing->socket("")->off_error();
	closing->clear_con_listeners();
	closing->clear_socket_listeners();
	if (stopped) {
		closing->close();
		JoinClientClosers(true);
		return;
	}
	// A close waits for the server's answer; the GUI thread does not.
	JoinClientClosers(false);
	auto done = std::make_shared<std::atomic<bool>>(false);
	std::thread closer([client = std::move(closing), done]() mutable {
		client->close();
		client.reset();
		done->store(true);
	});
	clientClosers.push_back(ClientCloser{std::move(closer), done});
}

void RoomConnection::JoinClientClosers(bool all)
{
	for (auto it = clientClosers.begin(); it != clientClosers.end();) {
		if (all || it->done->load()) {
			it->thread.join();
			it = clientClosers.erase(it);
		} else {
			++it;
		}
	}
}

void RoomConnection::PostForClient(uint64_t generation, std::function<void()> fn)
{
	CallLater(&room, [this, generation, fn = std::move(fn)] {
		if (generation == clientGeneration)
			fn();
	});
}

// The listeners run on the socket's network thread and only post to the GUI thread.
void RoomConnection::SetClientListeners()
{
	const uint64_t generation = clientGeneration;
	sio::client *client = socketClient.get();
	std::shared_ptr<std::atomic<uint64_t>> epoch = connectionEpoch;
	client->set_open_listener([epoch] { ++*epoch; });
	client->set_fail_listener([this, generation, epoch] {
		++*epoch;
		PostForClient(generation, [this] { OnClientFailed(); });
	});
	client->set_reconnecting_listener([this, generation, epoch] {
		++*epoch;
		PostForClient(generation, [this] { OnClientReconnecting(); });
	});
	client->set_reconnect_listener([this, generation](unsigned attempts, unsigned delay) {
		PostForClient(generation,
			      [this, attempts, delay] { OnClientReconnect(attempts, delay); });
	});
	client->set_close_listener(
	    [this, generation, epoch](const sio::client::close_reason &reason) {
		    ++*epoch;
		    int code = int(reason);
		    PostForClient(generation, [this, code] { OnClientClose(code); });
	    });
	// The room login goes out once the room's namespace has opened, once per opened
	// connection: a login emitted before would be held back by the socket through every
	// attempt the room refuses or drops, and all of them would reach the room at once.
	client->set_socket_open_listener([this, generation, epoch](const std::string &) {
		// Runs before the socket sends what it held back while the namespace was shut.
		const uint64_t opened = ++*epoch;
		LogSocketLine(FormatSocketLog(3090005, "socket send message ready"));
		PostForClient(generation, [this, epoch, opened] {
			// The connection has gone since: the next open logs in.
			if (epoch->load() == opened)
				OnClientLogin();
		});
	});
	client->set_socket_close_listener([this, generation, epoch](const std::string &) {
		++*epoch;
		LogSocketLine(FormatSocketLog(3090005, "socket closed already"));
		PostForClient(generation, [this] { OnClientNamespaceClose(); });
	});
	client->set_connect_error_listener(
	    [this, generation, client](sio::client::connect_error kind, const std::string &why) {
		    if (kind != sio::client::connect_error_certificate &&
			kind != sio::client::connect_error_refused)
			    return;
		    const Failure failure = kind == sio::client::connect_error_certificate
						? Failure::Certificate
						: Failure::Refused;
		    // A refused token is not tried again, not even before the GUI thread
		    // replaces this client.
		    if (failure == Failure::Refused)
			    client->set_reconnect_attempts(0);
		    PostForClient(generation, [this, failure, why] {
			    connected = false;
			    AbandonLoginLists();
			    ReportConnectFailure(failure, why);
			    // The room refuses the token (a restarted room has forgotten it): the
			    // same token would be refused for ever, so a new one replaces it.
			    if (failure == Failure::Refused) {
				    CloseClient();
				    ScheduleTokenRetry();
			    }
		    });
	    });
	// A refusal of the namespace carries an object: it is logged as its JSON text.
	client->socket("")->on_error([](const sio::message::ptr &message) {
		std::string text;
		if (message && message->get_flag() == sio::message::flag_string)
			text = message->get_string();
		else if (message)
			text = sio::to_json(message);
		LogSocketLine(FormatSocketLog(3090004, text));
	});
}

// Each listener hands the event's first datum, as text, to its slot on the GUI thread; a
// datum that is no string reads as "". The listeners never answer an acknowledgement.
void RoomConnection::BindRoomEvents()
{
	const uint64_t generation = clientGeneration;
	for (const RoomEventBinding &binding : roomEventBindings) {
		const auto slot = binding.slot;
		socketClient->socket("")->on(
		    binding.event, [this, generation, slot](sio::event &ev) {
			    const sio::message::ptr &datum = ev.get_message();
			    std::string text;
			    if (datum && datum->get_flag() == sio::message::flag_string)
				    text = datum->get_string();
			    QString message = QString::fromUtf8(text.data(), int(text.size()));
			    PostForClient(generation,
					  [this, slot, message] { (room.*slot)(message); });
		    });
	}
}

void RoomConnection::OnClientFailed()
{
	connected = false;
	AbandonLoginLists();
	std::string line = FormatSocketLog(3090001, "client connect faild");
	LogSocketLine(line);
	if (s.eventHandler)
		s.eventHandler->PostClientFailed(line);
}

void RoomConnection::OnClientReconnecting()
{
	connected = false;
	AbandonLoginLists();
	LogSocketLine(FormatSocketLog(3090004, "client on reconnecting"));
}

void RoomConnection::OnClientReconnect(unsigned attempts, unsigned delay)
{
	connected = false;
	AbandonLoginLists();
	std::string line =
	    FormatSocketLog(3090004, "client on reconnecting : try " + std::to_string(attempts) +
					 " times, delay " + std::to_string(delay));
	LogSocketLine(line);
	if (s.eventHandler)
		s.eventHandler->PostClientDisconnect(line);
}

void RoomConnection::OnClientClose(int reason)
{
	connected = false;
	AbandonLoginLists();
	std::string line;
	if (reason == sio::client::close_reason_normal) {
		if (!stopped)
			RequestSocketToken();
		line = FormatSocketLog(3090003, "close client connect normal");
	} else if (reason == sio::client::close_reason_drop) {
		line = FormatSocketLog(3090003, "close client connect drop");
	} else {
		return;
	}
	LogSocketLine(line);
	// Only the room ends a connection this way (a client this side closes or replaces is
	// silenced first): the room is out of reach until the next login.
	if (!stopped && s.eventHandler)
		s.eventHandler->PostClientDisconnect(line);
}

// The room's namespace went away: nothing may be emitted until the next login, whether
// the connection itself dropped or the server disconnected the namespace alone.
void RoomConnection::OnClientNamespaceClose()
{
	connected = false;
	AbandonLoginLists();
}

namespace
{

enum LoginList { UsersList = 0, ConnectList = 1 };

// Carried by each login list request to its completion, which frees it.
struct LoginListRequest {
	RoomConnection *connection;
	uint64_t round;
	int which;
};

} // namespace

// After every opened connection. The login goes out at once, not through the queue,
// which waits for the login to have succeeded.
void RoomConnection::OnClientLogin()
{
	if (!socketClient)
		return;
	std::string payload = s.localUser
				  ? s.localUser->GenLoginMsg(s.loginData.channelId, s.loginData.account)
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

void RoomConnection::RequestLoginLists()
{
	CancelLoginLists();
	const uint64_t round = loginListRound;
	loginListsPending = 2;
	HttpManager *http = HttpManager::Instance();
	std::string usersUrl =
	    MakeListUsersUrl(s.loginData.chatApiDomain, s.loginData.channelId, s.sessionId, 1,
			     RoomParticipants::usersPageLength, false, true);
	participants.BeginUsersList(false);
	loginUsersTask = http->AddTask(new HttpTask(usersUrl, HttpMethod::Get), OnLoginListDone,
				       new LoginListRequest{this, round, UsersList});
	std::string connectUrl =
	    MakeInteractStatusUrl(s.loginData.chatApiDomain, s.loginData.channelId, s.sessionId);
	loginConnectTask = http->AddTask(new HttpTask(connectUrl, HttpMethod::Get), OnLoginListDone,
					 new LoginListRequest{this, round, ConnectList});
}

// Replies of an older round, still running or already queued, are recognised by their
// round and dropped. A request still running is not waited for here (the GUI thread would
// wait on the network): it is removed once it has ended, and the stop waits for it.
void RoomConnection::CancelLoginLists()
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
void RoomConnection::AbandonLoginLists()
{
	loginListsPending = 0;
	++loginListRound;
}

// On the request's HTTP worker thread.
void RoomConnection::OnLoginListDone(bool ok, std::string text, void *user)
{
	LoginListRequest request = *static_cast<LoginListRequest *>(user);
	delete static_cast<LoginListRequest *>(user);
	RoomConnection *connection = request.connection;
	QString reply = QString::fromUtf8(text.data(), int(text.size()));
	// The room client is the context: the call goes with it.
	CallLater(&connection->room, [connection, request, ok, reply] {
		connection->OnLoginListReply(request.round, request.which, ok, reply);
	});
}

void RoomConnection::OnLoginListReply(uint64_t round, int which, bool ok, const QString &text)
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

void RoomConnection::OnLoginSuccess(bool success1, const QString &userList, bool success2,
				 const QString &connectList)
{
	if (IsNullParameter(s.eventHandler, "OnLoginSuccess"))
		return;
	connected = true;
	reportedFailures.clear();
	tokenRetries = 0;
	room.OnUsersListComplete(success1, userList);
	room.OnConnectListComplete(success2, connectList);
	s.eventHandler->PostClientLogin();
}
