/*
 * Helpers for the socket.io tests and benchmark: a blocking emit, JSON conversion through the
 * library's own codec, and counts of this process's threads and descriptors taken from /proc.
 */
#include "SioTestHelpers.h"

#include "PacketCodec.h"

#include <sio/message_kinds.h>

#include <filesystem>
#include <future>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

std::optional<sio::message::list> EmitAndWait(const sio::socket::ptr &socket,
					      const std::string &name,
					      const sio::message::list &args,
					      std::chrono::milliseconds timeout)
{
	// The callback shares ownership of the promise, so an acknowledgement arriving after the
	// timeout still has somewhere to go.
	auto answer = std::make_shared<std::promise<sio::message::list>>();
	auto result = answer->get_future();
	socket->emit(name, args,
		     [answer](const sio::message::list &ack) { answer->set_value(ack); });
	if (result.wait_for(timeout) != std::future_status::ready)
		return std::nullopt;
	return result.get();
}

std::string ToJson(const sio::message::list &list)
{
	return sio::detail::MessageToJson(list.to_array_message());
}

sio::message::ptr FromJson(const std::string &json)
{
	std::string error;
	return sio::detail::JsonToMessage(json.data(), json.size(), error);
}

sio::message::ptr AdminCommand(const std::string &action, const std::string &extraJson)
{
	sio::message::ptr command = FromJson(extraJson);
	// Set last, so it replaces any "action" in `extraJson`, which must be a JSON object.
	command->get_map()["action"] = sio::string_message::create(action);
	return command;
}

int ThreadCount()
{
	int n = 0;
	for ([[maybe_unused]] auto &entry : std::filesystem::directory_iterator("/proc/self/task"))
		++n;
	return n;
}

int OpenFileCount()
{
	int n = 0;
	// The iterator's own descriptor is counted too; it adds the same one to each call, so
	// comparisons between counts hold.
	for ([[maybe_unused]] auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
		++n;
	return n;
}

int DeadPort()
{
	int fd = ::socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	// Binding to port 0 lets the kernel pick a free port, which getsockname reads back.
	bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
	socklen_t length = sizeof(address);
	getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
	close(fd);
	return ntohs(address.sin_port);
}
