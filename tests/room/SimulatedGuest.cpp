/*
 * Plays a second participant against a running room service. Join fetches a chat token over HTTPS,
 * opens a socket.io connection with it and sends the login message; Send and WaitReceived then
 * work on that connection. The client's own thread fills the received list and the open flag, and
 * the test's thread waits for them on one condition variable, so both are guarded by the same
 * mutex.
 */
#include "SimulatedGuest.h"
#include "HttpTask.h"
#include "JsonAccessors.h"
#include "SignedRequests.h"

#include <jansson.h>
#include <sio/client.h>

#include <chrono>
#include <future>

namespace {

const char channelId[] = "c100002";
const char account[] = "100002";

} // namespace

SimulatedGuest::SimulatedGuest(const std::string &uniqueId, const std::string &rtcId,
			       const std::string &nick)
	: user(CreateLiveUser()), client(std::make_unique<sio::client>())
{
	user->SetUniqueId(uniqueId);
	user->SetRtcUid(rtcId);
	user->SetNickName(nick);
	user->SetUserType("guest");
}

SimulatedGuest::~SimulatedGuest()
{
	// The listeners capture this; dropping them first keeps the close below from calling back into
	// an object being destroyed.
	client->clear_con_listeners();
	client->clear_socket_listeners();
	client->set_reconnect_attempts(0);
	client->close();
}

void SimulatedGuest::Record(const std::string &event, const std::string &text)
{
	std::lock_guard<std::mutex> lock(mutex);
	received.push_back(event + ":" + text);
	changed.notify_all();
}

bool SimulatedGuest::Join(const std::string &apiHost, const std::string &roomHost,
			  const std::string &caPath)
{
	(void)apiHost;
	HttpTask tokenRequest(MakeChatTokenUrl("korvo-test-app", "korvo-test-secret", channelId,
					       user->UserUniqueId(), "guest"),
			      HttpMethod::Get);
	std::string reply;
	if (!tokenRequest.Perform(reply))
		return false;
	json_t *root = json_loads(reply.c_str(), 0, nullptr);
	std::string token = JsonGetString(json_object_get(root, "data"), "token");
	json_decref(root);

	// The handlers are registered before connecting, so a message forwarded right after the
	// connection opens is recorded too.
	sio::socket::ptr socket = client->socket("");
	for (const char *event : {"message", "joinRequest", "joinResponse", "joinAnswer",
				  "joinLeave", "switchView", "MuteUserMedia"}) {
		socket->on(event, [this, event](sio::event &e) {
			// A payload that isn't a string is recorded as empty text, leaving a line with just
			// "event:".
			sio::message::ptr first = e.get_message();
			Record(event, first && first->get_flag() == sio::message::flag_string
					      ? first->get_string()
					      : std::string());
		});
	}
	client->set_open_listener([this] {
		std::lock_guard<std::mutex> lock(mutex);
		open = true;
		changed.notify_all();
	});
	client->set_close_listener([this](const sio::client::close_reason &) {
		std::lock_guard<std::mutex> lock(mutex);
		open = false;
		changed.notify_all();
	});
	client->set_ca_file(caPath);
	client->set_reconnect_attempts(0);
	client->connect("https://" + roomHost, {{"version", "2.0"}, {"token", token}});
	{
		std::unique_lock<std::mutex> lock(mutex);
		// The predicate also covers a connection that opened before this wait began.
		if (!changed.wait_for(lock, std::chrono::seconds(10), [this] { return open; }))
			return false;
	}
	return Send("message", user->GenLoginMsg(channelId, account));
}

bool SimulatedGuest::Send(const std::string &event, const std::string &text)
{
	// Shared with the acknowledgement handler, because a late acknowledgement may arrive after the
	// wait has timed out and this function has returned.
	auto acked = std::make_shared<std::promise<void>>();
	std::future<void> done = acked->get_future();
	client->socket("")->emit(event, sio::message::list(text),
				 [acked](const sio::message::list &) { acked->set_value(); });
	return done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

bool SimulatedGuest::WaitReceived(const std::string &event, const std::vector<std::string> &parts,
				  int timeoutMs)
{
	std::unique_lock<std::mutex> lock(mutex);
	// Searches the whole history, from which no line is removed, so a message that came before the
	// call counts as well. Comparing the name with its colon keeps a longer event name from
	// matching, and the parts must all be found in the same line.
	return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
		for (const std::string &line : received) {
			if (line.compare(0, event.size() + 1, event + ":") != 0)
				continue;
			bool all = true;
			for (const std::string &part : parts)
				all = all && line.find(part) != std::string::npos;
			if (all)
				return true;
		}
		return false;
	});
}

bool SimulatedGuest::IsOpen() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return open;
}
