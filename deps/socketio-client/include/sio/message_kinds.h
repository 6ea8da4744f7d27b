/*
 * Gives each JSON type a message class that holds its value and overrides only the accessors that
 * fit it, so the others fall back to the neutral values of the base class. The constructors are
 * protected, and objects come from the static create functions as shared base pointers. A reader
 * can test get_flag and then use the virtual accessors without a cast.
 */
#pragma once

#include <sio/message.h>

// The concrete kinds of sio::message, one per JSON type.
namespace sio
{

class null_message : public message
{
public:
	static message::ptr create();

protected:
	null_message() : message(flag_null) {}
};

class bool_message : public message
{
public:
	static message::ptr create(bool v);
	bool get_bool() const override { return value; }

protected:
	explicit bool_message(bool v) : message(flag_boolean), value(v) {}

private:
	bool value;
};

class int_message : public message
{
public:
	static message::ptr create(int64_t v);
	int64_t get_int() const override { return value; }
	// An integer also answers as a double, so 5 reads as 5.0; beyond 2^53 the conversion may
	// round.
	double get_double() const override { return static_cast<double>(value); }

protected:
	explicit int_message(int64_t v) : message(flag_integer), value(v) {}

private:
	int64_t value;
};

class double_message : public message
{
public:
	static message::ptr create(double v);
	// get_int is not overridden, so a double of 3.0 answers 0 there; check the flag before reading
	// an integer.
	double get_double() const override { return value; }

protected:
	explicit double_message(double v) : message(flag_double), value(v) {}

private:
	double value;
};

class string_message : public message
{
public:
	static message::ptr create(std::string v);
	const std::string &get_string() const override { return value; }

protected:
	explicit string_message(std::string v) : message(flag_string), value(std::move(v)) {}

private:
	std::string value;
};

class array_message : public message
{
public:
	// The result is a base pointer, so push needs a cast to array_message, while get_vector works
	// directly.
	static message::ptr create();
	// Hands out the array itself: a change through the reference is seen by all holders of this
	// message.
	std::vector<message::ptr> &get_vector() override { return items; }
	const std::vector<message::ptr> &get_vector() const override { return items; }

	void push(const message::ptr &datum) { items.push_back(datum); }
	void push(const std::string &text);

protected:
	array_message() : message(flag_array) {}

private:
	std::vector<message::ptr> items;
};

class object_message : public message
{
public:
	static message::ptr create();
	std::map<std::string, message::ptr> &get_map() override { return members; }
	const std::map<std::string, message::ptr> &get_map() const override { return members; }

	// An existing key gets the new value in place of the old one.
	void insert(const std::string &key, const message::ptr &datum) { members[key] = datum; }
	void insert(const std::string &key, const std::string &text);
	bool has(const std::string &key) const { return members.count(key) != 0; }
	// The member, or a null message when there is none.
	message::ptr at(const std::string &key) const;

protected:
	object_message() : message(flag_object) {}

private:
	std::map<std::string, message::ptr> members;
};

} // namespace sio
