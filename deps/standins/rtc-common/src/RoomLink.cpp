/*
 * Runs one WebSocket client connection on a thread of its own and reports to a listener. The
 * public methods only post tasks to that thread, so the connection state in Impl is changed there
 * alone and needs no lock. A new connection replaces the old one, and handlers compare their
 * handle with the current one so that late events of a replaced connection go unheard.
 */
#include "RoomLink.h"

#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_no_tls_client.hpp>

#include <pthread.h>
#include <thread>

namespace
{

using WsClient = websocketpp::client<websocketpp::config::asio_client>;

bool Same(const websocketpp::connection_hdl &a, const websocketpp::connection_hdl &b)
{
	// Handles are weak pointers without an equality operator. Neither ordering before the other
	// means both share an owner.
	return !a.owner_before(b) && !b.owner_before(a);
}

} // namespace

struct RoomLink::Impl {
	RoomLinkListener *listener;
	WsClient ws;
	websocketpp::connection_hdl current;
	bool open = false;
	std::unique_ptr<boost::asio::steady_timer> ticker;
	std::thread thread;
	// Set in the task that Stop posts; tasks and ticks that come up after it do nothing.
	bool stopped = false;

	Impl(RoomLinkListener *l, std::string threadName) : listener(l)
	{
		ws.clear_access_channels(websocketpp::log::alevel::all);
		ws.clear_error_channels(websocketpp::log::elevel::all);
		ws.init_asio();
		// Keeps run() from returning while no connection exists, before the first Connect and
		// between two.
		ws.start_perpetual();
		ticker = std::make_unique<boost::asio::steady_timer>(ws.get_io_service());
		// Armed before the thread starts, while nothing else can touch the timer.
		ArmTicker();
		thread = std::thread([this, threadName] {
			pthread_setname_np(pthread_self(), threadName.c_str());
			ws.run();
		});
	}

	void ArmTicker()
	{
		ticker->expires_after(std::chrono::milliseconds(500));
		ticker->async_wait([this](const boost::system::error_code &error) {
			// A cancelled timer still calls its handler, with an error set.
			if (error || stopped)
				return;
			listener->OnRoomTick();
			ArmTicker();
		});
	}

	// Network thread.
	void Drop()
	{
		if (current.expired())
			return;
		websocketpp::lib::error_code ec;
		WsClient::connection_ptr con = ws.get_con_from_hdl(current, ec);
		// Forgotten first, so its handlers no longer count as ours.
		current.reset();
		open = false;
		if (con)
			con->terminate(websocketpp::lib::error_code());
	}

	void Open(const std::string &hostAndPort)
	{
		Drop();
		websocketpp::lib::error_code ec;
		WsClient::connection_ptr con = ws.get_connection("ws://" + hostAndPort + "/rtc", ec);
		if (ec) {
			listener->OnRoomFail(ec.message());
			return;
		}
		// Captures only this and compares handles instead of holding the connection, which would
		// otherwise keep itself alive through its own handler.
		con->set_open_handler([this](websocketpp::connection_hdl h) {
			if (!Same(h, current))
				return;
			open = true;
			listener->OnRoomOpen();
		});
		con->set_fail_handler([this](websocketpp::connection_hdl h) {
			if (!Same(h, current))
				return;
			// The reason is read before the listener runs, since the listener may ask for a new
			// connection.
			std::string why = ws.get_con_from_hdl(h)->get_ec().message();
			current.reset();
			listener->OnRoomFail(why);
		});
		con->set_close_handler([this](websocketpp::connection_hdl h) {
			if (!Same(h, current))
				return;
			WsClient::connection_ptr closed = ws.get_con_from_hdl(h);
			std::string why = closed->get_remote_close_reason();
			// A link that broke carries no reason text, so the code stands in, for example "close
			// code 1006".
			if (why.empty())
				why = "close code " + std::to_string(closed->get_remote_close_code());
			current.reset();
			open = false;
			listener->OnRoomClosed(why);
		});
		con->set_message_handler([this](websocketpp::connection_hdl h, WsClient::message_ptr msg) {
			if (Same(h, current))
				listener->OnRoomText(msg->get_payload());
		});
		// Must be set before connect, or the handlers would take their own connection for an old
		// one.
		current = con->get_handle();
		ws.connect(con);
	}
};

RoomLink::RoomLink(RoomLinkListener *listener, const char *threadName)
    : impl(std::make_unique<Impl>(listener, threadName))
{
}

RoomLink::~RoomLink()
{
	Stop();
}

void RoomLink::Connect(const std::string &hostAndPort)
{
	Post([this, hostAndPort] { impl->Open(hostAndPort); });
}

void RoomLink::Send(std::string text)
{
	Post([this, text = std::move(text)] {
		// Checked when the task runs rather than when Send is called, so text queued right after
		// Connect is dropped if the handshake is not finished.
		if (!impl->open)
			return;
		websocketpp::lib::error_code ec;
		impl->ws.send(impl->current, text, websocketpp::frame::opcode::text, ec);
	});
}

void RoomLink::Abort()
{
	Post([this] { impl->Drop(); });
}

void RoomLink::Post(std::function<void()> task, int delayMs)
{
	if (delayMs <= 0) {
		// Tasks run in the order they were posted, which keeps messages from one thread in
		// sequence.
		impl->ws.get_io_service().post([this, task = std::move(task)] {
			if (!impl->stopped)
				task();
		});
		return;
	}
	auto timer = std::make_shared<boost::asio::steady_timer>(impl->ws.get_io_service());
	timer->expires_after(std::chrono::milliseconds(delayMs));
	// The handler holds the timer itself; without that reference it would be destroyed on return
	// and the wait cancelled.
	timer->async_wait([this, timer, task = std::move(task)](const boost::system::error_code &e) {
		if (!e && !impl->stopped)
			task();
	});
}

void RoomLink::Stop()
{
	// Lets the destructor call this again after an explicit Stop.
	if (!impl->thread.joinable())
		return;
	// The teardown runs as a task because the socket and the ticker are used on the network
	// thread; the join then waits until run() has returned.
	impl->ws.get_io_service().post([this] {
		impl->stopped = true;
		impl->ticker->cancel();
		impl->Drop();
		impl->ws.stop_perpetual();
		impl->ws.stop();
	});
	impl->thread.join();
}
