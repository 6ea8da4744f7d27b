/*
 * Turns a client's callbacks into an ordered list of text lines that a test on another thread can
 * wait for, count or compare. Each callback goes through Add, which appends under the mutex and
 * wakes WaitFor; the readers take the same mutex and return copies, so an entry arriving later
 * does not change a result already in hand.
 */
#include "ListenerLog.h"

#include <algorithm>

void ListenerLog::Attach(sio::client &c)
{
	// The listeners hold a bare pointer to this log, so it must outlive their last call.
	c.set_open_listener([this] { Add("open"); });
	c.set_fail_listener([this] { Add("fail"); });
	c.set_reconnecting_listener([this] { Add("reconnecting"); });
	c.set_reconnect_listener([this](unsigned attempt, unsigned delay) {
		Add("reconnect " + std::to_string(attempt) + " " + std::to_string(delay));
	});
	c.set_close_listener([this](const sio::client::close_reason &reason) {
		Add(reason == sio::client::close_reason_normal ? "close normal" : "close drop");
	});
	c.set_socket_open_listener([this](const std::string &nsp) { Add("socket_open " + nsp); });
	c.set_socket_close_listener([this](const std::string &nsp) { Add("socket_close " + nsp); });
}

void ListenerLog::Add(const std::string &entry)
{
	{
		std::lock_guard<std::mutex> guard(lock);
		entries.push_back(entry);
	}
	changed.notify_all();
}

bool ListenerLog::WaitFor(const std::string &entry, size_t count, std::chrono::milliseconds timeout)
{
	std::unique_lock<std::mutex> guard(lock);
	// Counts from the start of the list, so an entry recorded before the call satisfies it at
	// once; to await a new one, pass Count(entry) + 1.
	return changed.wait_for(guard, timeout, [&] {
		return static_cast<size_t>(std::count(entries.begin(), entries.end(), entry)) >=
		       count;
	});
}

size_t ListenerLog::Count(const std::string &entry) const
{
	std::lock_guard<std::mutex> guard(lock);
	return static_cast<size_t>(std::count(entries.begin(), entries.end(), entry));
}

std::vector<std::string> ListenerLog::Entries() const
{
	std::lock_guard<std::mutex> guard(lock);
	return entries;
}

std::vector<std::string> ListenerLog::EntriesFrom(size_t from) const
{
	std::lock_guard<std::mutex> guard(lock);
	// Without this, a start beyond the end would form an invalid iterator.
	if (from >= entries.size())
		return {};
	return std::vector<std::string>(entries.begin() + static_cast<std::ptrdiff_t>(from),
					entries.end());
}

size_t ListenerLog::Size() const
{
	std::lock_guard<std::mutex> guard(lock);
	return entries.size();
}

std::string Join(const std::vector<std::string> &lines)
{
	std::string all;
	for (const auto &line : lines)
		all += (all.empty() ? "" : " | ") + line;
	return all;
}
