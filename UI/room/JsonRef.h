#pragma once

#include <jansson.h>

#include <string>
#include <utility>

// Owns one reference to a jansson value and releases it when it goes. The room layer
// holds every value it parses or builds in one, so no exit path can leak or free twice.
class JsonRef
{
public:
	JsonRef() = default;
	explicit JsonRef(json_t *owned) : value(owned) {}
	~JsonRef() { json_decref(value); }
	JsonRef(JsonRef &&other) noexcept : value(other.release()) {}
	JsonRef &operator=(JsonRef &&other) noexcept
	{
		if (this != &other) {
			json_decref(value);
			value = other.release();
		}
		return *this;
	}
	JsonRef(const JsonRef &) = delete;
	JsonRef &operator=(const JsonRef &) = delete;

	// Any JSON text, duplicate keys rejected; empty when it does not parse. "\u0000" in a
	// string is valid JSON, but a text read as a C string would end at it (and a shortened
	// id could name another entry): each such NUL is read as U+FFFD, with one log line, so
	// one odd text costs neither its entry nor the rest of the reply. A key holding one
	// still refuses the reply.
	static JsonRef Load(const std::string &text);

	json_t *get() const { return value; }
	explicit operator bool() const { return value != nullptr; }
	json_t *release() { return std::exchange(value, nullptr); }

private:
	json_t *value = nullptr;
};
