#pragma once

#include <cstdint>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sio
{

// One datum of a socket.io event or acknowledgement: a JSON value. Binary data is not
// carried by this library.
class message
{
public:
	enum flag {
		flag_integer,
		flag_double,
		flag_string,
		flag_binary,
		flag_array,
		flag_object,
		flag_boolean,
		flag_null
	};

	using ptr = std::shared_ptr<message>;

	virtual ~message() = default;

	flag get_flag() const { return kind; }

	// The accessors of the other kinds return a neutral value (0, "", false, empty).
	virtual int64_t get_int() const { return 0; }
	virtual double get_double() const { return 0.0; }
	virtual bool get_bool() const { return false; }
	virtual const std::string &get_string() const;
	virtual std::vector<ptr> &get_vector();
	virtual const std::vector<ptr> &get_vector() const;
	virtual std::map<std::string, ptr> &get_map();
	virtual const std::map<std::string, ptr> &get_map() const;

	// The arguments of one event or acknowledgement, in order.
	class list
	{
	public:
		list() = default;
		list(std::nullptr_t) {}
		list(const message::ptr &datum);
		list(const std::string &text);
		list(std::string &&text);
		list(const char *text);
		list(std::vector<message::ptr> data) : items(std::move(data)) {}

		void push(const message::ptr &datum);
		void push(const std::string &text);
		void insert(size_t pos, const message::ptr &datum);

		size_t size() const { return items.size(); }
		bool empty() const { return items.empty(); }
		const message::ptr &at(size_t i) const { return items.at(i); }
		const message::ptr &operator[](size_t i) const { return items[i]; }

		// An array message holding the same data.
		message::ptr to_array_message() const;

		const std::vector<message::ptr> &data() const { return items; }

	private:
		std::vector<message::ptr> items;
	};

protected:
	explicit message(flag f) : kind(f) {}

private:
	flag kind;
};

// The JSON text of a datum ("null" for none), for logs and the like.
std::string to_json(const message::ptr &datum);

} // namespace sio
