#pragma once

#include <functional>
#include <memory>
#include <string>

// What happens on the room's WebSocket; called on the link's network thread only.
class RoomLinkListener
{
public:
	virtual ~RoomLinkListener() = default;
	virtual void OnRoomOpen() = 0;
	virtual void OnRoomText(const std::string &text) = 0;
	// The connection never opened.
	virtual void OnRoomFail(const std::string &why) = 0;
	// An open connection ended (the room closed it or the link broke).
	virtual void OnRoomClosed(const std::string &why) = 0;
	// Every 500 ms while the link lives.
	virtual void OnRoomTick() = 0;
};

// The SDK's connection to the local service's RTC room: a plain WebSocket on 127.0.0.1 and
// the network thread that runs it. Only RoomLink.cpp sees websocketpp and Boost.Asio.
class RoomLink
{
public:
	// threadName: the network thread's name (at most 15 characters).
	RoomLink(RoomLinkListener *listener, const char *threadName);
	~RoomLink();
	RoomLink(const RoomLink &) = delete;
	RoomLink &operator=(const RoomLink &) = delete;

	// Any thread. Opens ws://<hostAndPort>/rtc, dropping a connection open before.
	void Connect(const std::string &hostAndPort);
	// Any thread; dropped when no connection is open.
	void Send(std::string text);
	// Any thread: drops the connection at once; the listener hears nothing more of it.
	void Abort();
	// Any thread: runs task on the network thread after delayMs.
	void Post(std::function<void()> task, int delayMs = 0);
	// Ends the network thread; no listener call comes after it returns. Never called
	// from the network thread.
	void Stop();

private:
	struct Impl;
	std::unique_ptr<Impl> impl;
};
