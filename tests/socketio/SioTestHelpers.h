#pragma once

#include <sio/client.h>

#include <chrono>
#include <optional>
#include <string>

// Emits with an acknowledgement and waits for it; empty when none came in time.
std::optional<sio::message::list>
EmitAndWait(const sio::socket::ptr &socket, const std::string &name, const sio::message::list &args,
	    std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The JSON text of a list of data, for comparisons in assertions.
std::string ToJson(const sio::message::list &list);
// A message from JSON text (test data written as JSON).
sio::message::ptr FromJson(const std::string &json);

// The admin command {"action": action, ...extra members of extraJson}.
sio::message::ptr AdminCommand(const std::string &action, const std::string &extraJson = "{}");

int ThreadCount();
int OpenFileCount();
// A TCP port on 127.0.0.1 with nothing listening on it.
int DeadPort();
