/*
 * Supplies the base message's fallback getters, the argument list and the way to JSON. Fallback
 * getters return empty data, so reading a message as the wrong kind does not fail.
 */
#include <sio/message.h>
#include <sio/message_kinds.h>

#include "PacketCodec.h"

namespace sio
{

namespace
{
const std::string emptyText;
// A message of another kind hands out a scratch container of its thread, emptied at
// every call, so that a mistaken write never reaches a shared object.
thread_local std::vector<message::ptr> emptyVector;
thread_local std::map<std::string, message::ptr> emptyMap;
} // namespace

const std::string &message::get_string() const
{
	return emptyText;
}

// Later calls on the same thread return this same vector, emptied again, so a result must not be
// kept across calls.
std::vector<message::ptr> &message::get_vector()
{
	emptyVector.clear();
	return emptyVector;
}

const std::vector<message::ptr> &message::get_vector() const
{
	static const std::vector<message::ptr> none;
	return none;
}

std::map<std::string, message::ptr> &message::get_map()
{
	emptyMap.clear();
	return emptyMap;
}

const std::map<std::string, message::ptr> &message::get_map() const
{
	static const std::map<std::string, message::ptr> none;
	return none;
}

// A null pointer gives an empty list, not a list with one null entry.
message::list::list(const message::ptr &datum)
{
	if (datum)
		items.push_back(datum);
}

message::list::list(const std::string &text) : items{string_message::create(text)} {}

message::list::list(std::string &&text) : items{string_message::create(std::move(text))} {}

// A null text becomes an empty string message, as a std::string must not be built from a null
// pointer.
message::list::list(const char *text) : items{string_message::create(text ? text : "")} {}

void message::list::push(const message::ptr &datum)
{
	if (datum)
		items.push_back(datum);
}

void message::list::push(const std::string &text)
{
	items.push_back(string_message::create(text));
}

void message::list::insert(size_t pos, const message::ptr &datum)
{
	if (!datum)
		return;
	// A position past the end appends: 9 in a list of two becomes 2.
	if (pos > items.size())
		pos = items.size();
	items.insert(items.begin() + static_cast<std::ptrdiff_t>(pos), datum);
}

// Copies the pointers, not the messages: the array shares its elements with the list, but later
// pushes to the list do not reach it.
message::ptr message::list::to_array_message() const
{
	auto array = array_message::create();
	array->get_vector() = items;
	return array;
}

std::string to_json(const message::ptr &datum)
{
	return detail::MessageToJson(datum);
}

} // namespace sio
