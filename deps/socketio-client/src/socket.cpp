/*
 * Keeps one namespace's listeners and a weak link to the core that sends for it. The mutex guards
 * both, and lookups return copies, so a listener can run without the mutex held and may itself
 * call on() or off().
 */
#include <sio/socket.h>

#include "ClientCore.h"
#include "PacketCodec.h"
#include "SioLog.h"

#include <sio/message_kinds.h>

namespace sio
{

socket::socket(std::string nsp_) : nsp(detail::NormalizeNamespace(nsp_)) {}

socket::~socket() = default;

// Each name has one listener: a second call replaces the first, and an empty one removes it.
void socket::on(const std::string &event_name, const event_listener &listener)
{
	std::lock_guard<std::mutex> guard(lock);
	if (listener)
		listeners[event_name] = listener;
	else
		listeners.erase(event_name);
}

void socket::off(const std::string &event_name)
{
	std::lock_guard<std::mutex> guard(lock);
	// A copy already handed out by FindListener() can still run after this.
	listeners.erase(event_name);
}

void socket::off_all()
{
	std::lock_guard<std::mutex> guard(lock);
	listeners.clear();
}

void socket::on_error(const error_listener &listener)
{
	std::lock_guard<std::mutex> guard(lock);
	errorListener = listener;
}

void socket::off_error()
{
	std::lock_guard<std::mutex> guard(lock);
	errorListener = nullptr;
}

void socket::emit(const std::string &name, const message::list &args, const ack_listener &ack)
{
	std::shared_ptr<detail::ClientCore> target;
	{
		// The strong pointer taken here keeps the core alive through Emit(), which runs after the
		// mutex is released.
		std::lock_guard<std::mutex> guard(lock);
		target = core.lock();
	}
	if (!target) {
		detail::LogWarning("emit '" + name + "' without a connection dropped");
		return;
	}
	// The JSON is made here, on the caller's thread, from the data as they are now.
	auto array = array_message::create();
	array->get_vector().reserve(args.size() + 1);
	// The name goes first, so event "chat" with argument "hi" becomes ["chat","hi"].
	array->get_vector().push_back(string_message::create(name));
	for (const auto &arg : args.data())
		array->get_vector().push_back(arg);
	target->Emit(nsp, detail::MessageToJson(array), ack);
}

void socket::Attach(const std::shared_ptr<detail::ClientCore> &c)
{
	std::lock_guard<std::mutex> guard(lock);
	core = c;
}

// Returns an empty function for an unregistered name, so the result must be tested before it is
// called.
socket::event_listener socket::FindListener(const std::string &name) const
{
	std::lock_guard<std::mutex> guard(lock);
	auto it = listeners.find(name);
	return it != listeners.end() ? it->second : nullptr;
}

socket::error_listener socket::ErrorListener() const
{
	std::lock_guard<std::mutex> guard(lock);
	return errorListener;
}

} // namespace sio
