/*
 * Creates each kind of message through makeMessage(), and fills and reads arrays and objects by
 * way of those factories.
 */
#include <sio/message_kinds.h>

namespace sio
{

// The constructors are protected so that every message lives in a shared pointer.
namespace
{
// std::make_shared cannot call a protected constructor, but a class derived from Kind can, so the
// object made is a local Made that passes its arguments on.
template <typename Kind, typename... Args> message::ptr makeMessage(Args &&...args)
{
	struct Made : Kind {
		explicit Made(Args &&...a) : Kind(std::forward<Args>(a)...) {}
	};
	return std::make_shared<Made>(std::forward<Args>(args)...);
}
} // namespace

message::ptr null_message::create()
{
	return makeMessage<null_message>();
}

message::ptr bool_message::create(bool v)
{
	return makeMessage<bool_message>(std::move(v));
}

message::ptr int_message::create(int64_t v)
{
	return makeMessage<int_message>(std::move(v));
}

message::ptr double_message::create(double v)
{
	return makeMessage<double_message>(std::move(v));
}

message::ptr string_message::create(std::string v)
{
	return makeMessage<string_message>(std::move(v));
}

message::ptr array_message::create()
{
	return makeMessage<array_message>();
}

void array_message::push(const std::string &text)
{
	items.push_back(string_message::create(text));
}

message::ptr object_message::create()
{
	return makeMessage<object_message>();
}

void object_message::insert(const std::string &key, const std::string &text)
{
	// An existing key is overwritten: inserting "a" as "1" and then as "2" leaves "2".
	members[key] = string_message::create(text);
}

// A missing key yields a new null message, not a null pointer, and is not added to the object.
message::ptr object_message::at(const std::string &key) const
{
	auto it = members.find(key);
	return it != members.end() ? it->second : null_message::create();
}

} // namespace sio
