#pragma once

#include <sio/client.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

// Records what a client's listeners report, as lines such as "open", "socket_open /",
// "reconnect 2 20", "close normal", and lets a test wait for them.
class ListenerLog
{
public:
	void Attach(sio::client &client);
	void Add(const std::string &entry);
	// Waits until entry has been recorded count times in all.
	bool WaitFor(const std::string &entry, size_t count = 1,
		     std::chrono::milliseconds timeout = std::chrono::seconds(15));
	size_t Count(const std::string &entry) const;
	std::vector<std::string> Entries() const;
	// The entries recorded after the first `from` ones.
	std::vector<std::string> EntriesFrom(size_t from) const;
	size_t Size() const;

private:
	mutable std::mutex lock;
	std::condition_variable changed;
	std::vector<std::string> entries;
};

std::string Join(const std::vector<std::string> &lines);
