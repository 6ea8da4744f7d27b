#include "RoomManager.h"
#include "EngineEventObserve.h"
#include "HttpManager.h"
#include "HttpTask.h"
#include "JsonAccessors.h"
#include "RoomHttpCompletions.h"
#include "SignedRequests.h"

#include <QMetaObject>
#include <QTimer>

#include <obs.h>
#include <sio/client.h>

#include <algorithm>
#include <map>

namespace
{

struct RoomEventBinding {
	const char *event;
	const char *slot;
};

// Room events and the slots that handle them; each slot takes the event's text.
const RoomEventBinding roomEventBindings[] = {
    {"joinRequest", "OnJoinRequest"},
    {"joinLeave", "OnJoinLeave"},
    {"joinResponse", "OnJoinResponse"},
    {"joinAnswer", "OnJoinAnswer"},
    {"assistantSliceControl", "OnSwitchPage"},
    {"message", "OnMessage"},
    {"switchView", "OnSwicthView"},
    {"MuteUserMedia", "OnMuteUserMedia"},
    {"customMessage", "OnCustomMessage"},
};

void LogSocketLine(const std::string &line)
{
	blog(LOG_INFO, "%s", line.c_str());
}

} // namespace

void RoomManager::SocketClientDeleter::operator()(sio::client *client) const
{
	delete client;
}

std::string RoomManager::FormatSocketLog(int code, const std::string &text)
{
	return "[Socket.IO]:" + std::to_string(code) + "-" + text;
}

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
	json_t *data = json_object_get(root, "data");
	if (!root || JsonGetInt(root, "code") != 200 || !data) {
		json_decref(root);
		return;
	}
	// A token of another type is as unusable as no reply: connecting without it would
	// only be refused by the room.
	json_t *tokenValue = json_object_get(data, "token");
	bool mistyped = tokenValue && !json_is_string(tokenValue) && !json_is_null(tokenValue);
	std::string token = JsonGetString(data, "token");
	json_decref(root);
	if (mistyped) {
		blog(LOG_ERROR, "socket token faild-%s", "token is not a text");
		ReportConnectFailure("chat token is not a text");
		ScheduleTokenRetry();
		return;
	}
	ConnectRoom(token);
}

// Back-off as the socket's own: the base delay doubled per retry up to its maximum.
void RoomManager::ScheduleTokenRetry()
{
	const unsigned base = reconnectDelay ? reconnectDelay : 1000;
	const unsigned most = reconnectDelayMax ? reconnectDelayMax : 5000;
	unsigned delay = base;
	for (int i = 0; i < tokenRetries && delay < most; ++i)
		delay *= 2;
	delay = std::min(delay, most);
	tokenRetries++;
	const uint64_t generation = tokenRetryGeneration;
	QTimer::singleShot(int(delay), this, [this, generation] {
		if (!stopped && generation == tokenRetryGeneration)
			RequestSocketToken();
	});
}

void RoomManager::ReportConnectFailure(const std::string &why)
{
	std::string line = FormatSocketLog(3090001, "client connect faild: " + why);
	LogSocketLine(line);
	if (failureReported || !eventHandler)
		return;
	failureReported = true;
	eventHandler->PostClientFailed(line);
}

void RoomManager::ConnectRoom(std::string token)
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

	std::string address = "https://" + loginData.chatDomain;
	if (token.empty())
		socketClient->connect(address);
	else
		socketClient->connect(address, {{"version", "2.0"}, {"token", token}});
}

void RoomManager::CloseClient()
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

void RoomManager::JoinClientClosers(bool all)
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

void RoomManager::PostForClient(uint64_t generation, std::function<void()> fn)
{
	QMetaObject::invokeMethod(
	    this,
	    [this, generation, fn = std::move(fn)] {
		    if (generation == clientGeneration)
			    fn();
	    },
	    Qt::QueuedConnection);
}

// The listeners run on the socket's network thread and only post to the GUI thread.
void RoomManager::SetClientListeners()
{
	const uint64_t generation = clientGeneration;
	sio::client *client = socketClient.get();
	std::shared_ptr<std::atomic<uint64_t>> epoch = connectionEpoch;
	client->set_open_listener([this, generation, epoch] {
		++*epoch;
		PostForClient(generation, [this] { OnClientLogin(); });
	});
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
	client->set_socket_open_listener([epoch](const std::string &) {
		// Runs before the socket sends what it held back while the namespace was shut.
		++*epoch;
		LogSocketLine(FormatSocketLog(3090005, "socket send message ready"));
	});
	client->set_socket_close_listener([this, generation, epoch](const std::string &) {
		++*epoch;
		LogSocketLine(FormatSocketLog(3090005, "socket closed already"));
		PostForClient(generation, [this] { OnClientNamespaceClose(); });
	});
	client->set_connect_error_listener(
	    [this, generation](sio::client::connect_error kind, const std::string &why) {
		    if (kind != sio::client::connect_error_certificate &&
			kind != sio::client::connect_error_refused)
			    return;
		    PostForClient(generation, [this, why] {
			    connected = false;
			    AbandonLoginLists();
			    ReportConnectFailure(why);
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
void RoomManager::BindRoomEvents()
{
	const uint64_t generation = clientGeneration;
	for (const RoomEventBinding &binding : roomEventBindings) {
		const char *slot = binding.slot;
		socketClient->socket("")->on(
		    binding.event, [this, generation, slot](sio::event &ev) {
			    const sio::message::ptr &datum = ev.get_message();
			    std::string text;
			    if (datum && datum->get_flag() == sio::message::flag_string)
				    text = datum->get_string();
			    QString message = QString::fromUtf8(text.data(), int(text.size()));
			    PostForClient(generation, [this, slot, message] {
				    QMetaObject::invokeMethod(this, slot, Qt::DirectConnection,
							      Q_ARG(QString, message));
			    });
		    });
	}
}

void RoomManager::OnCustomMessage(const QString &) {}

void RoomManager::OnClientFailed()
{
	connected = false;
	AbandonLoginLists();
	std::string line = FormatSocketLog(3090001, "client connect faild");
	LogSocketLine(line);
	if (eventHandler)
		eventHandler->PostClientFailed(line);
}

void RoomManager::OnClientReconnecting()
{
	connected = false;
	AbandonLoginLists();
	LogSocketLine(FormatSocketLog(3090004, "client on reconnecting"));
}

void RoomManager::OnClientReconnect(unsigned attempts, unsigned delay)
{
	connected = false;
	AbandonLoginLists();
	std::string line =
	    FormatSocketLog(3090004, "client on reconnecting : try " + std::to_string(attempts) +
					 " times, delay " + std::to_string(delay));
	LogSocketLine(line);
	if (eventHandler)
		eventHandler->PostClientDisconnect(line);
}

void RoomManager::OnClientClose(int reason)
{
	connected = false;
	AbandonLoginLists();
	if (reason == sio::client::close_reason_normal) {
		if (!stopped)
			RequestSocketToken();
		LogSocketLine(FormatSocketLog(3090003, "close client connect normal"));
	} else if (reason == sio::client::close_reason_drop) {
		LogSocketLine(FormatSocketLog(3090003, "close client connect drop"));
	}
}

// The room's namespace went away: nothing may be emitted until the next login, whether
// the connection itself dropped or the server disconnected the namespace alone.
void RoomManager::OnClientNamespaceClose()
{
	connected = false;
	AbandonLoginLists();
}

// The removed requests deliver no result: whatever of theirs is still queued for the
// slots is dropped there.
bool RoomManager::CancelPendingRequests()
{
	HttpManager *http = HttpManager::Instance();
	http->RemoveTask(rtcTokenTask, true);
	if (rtcSignInResultDue) {
		rtcSignInResultDue = false;
		droppedRtcSignInResults++;
	}
	bool removed = http->RemoveTask(loginTask, true);
	if (loginResultDue) {
		loginResultDue = false;
		droppedLoginResults++;
	}
	return removed;
}

// The run's log goes up with the log upload once that exists.
void RoomManager::UploadLog() {}
