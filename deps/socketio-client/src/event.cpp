/*
 * Stores an event's parts and hands out its first argument, or one shared null message when it has
 * no arguments.
 */
#include <sio/event.h>
#include <sio/message_kinds.h>

namespace sio
{

event::event(std::string nsp_, std::string name_, message::list data_, bool needAck_)
    : nsp(std::move(nsp_)), name(std::move(name_)), data(std::move(data_)), needAck(needAck_)
{
}

const message::ptr &event::get_message() const
{
	static const message::ptr none = null_message::create();
	return data.empty() ? none : data.at(0);
}

} // namespace sio
