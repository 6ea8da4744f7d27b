#pragma once

#include "RoomManager.h"

#include <mutex>
#include <string>
#include <thread>

// Test access to the room client's connection and queue state.
class RoomManagerProbe
{
public:
	// What the room start does for the queue, without the engine's part of it.
	static void StartSender(RoomManager *room)
	{
		room->sendThread = new std::thread(&RoomManager::SendLoop, room);
	}
	static bool IsConnected(RoomManager *room) { return room->connected.load(); }
	static void SetConnected(RoomManager *room, bool on) { room->connected = on; }
	static bool HasClient(RoomManager *room) { return bool(room->socketClient); }
	static size_t QueueLength(RoomManager *room)
	{
		std::lock_guard<std::mutex> lock(room->queueMutex);
		return room->requestQueue.size();
	}
	static void SetSessionId(RoomManager *room, const std::string &id) { room->sessionId = id; }
	// The socket's back-off (and the chat token's retries) for the next connect.
	static void SetReconnectDelays(RoomManager *room, unsigned delay, unsigned delayMax)
	{
		room->reconnectDelay = delay;
		room->reconnectDelayMax = delayMax;
	}
};
