#pragma once

#include <jansson.h>

#include <string>
#include <utility>

// Owns one reference to a jansson value and releases it when it goes.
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

	// Any JSON text, duplicate keys rejected; empty when it does not parse.
	static JsonRef Load(const std::string &text)
	{
		json_error_t error;
		return JsonRef(json_loadb(text.data(), text.size(), JSON_REJECT_DUPLICATES, &error));
	}

	json_t *get() const { return value; }
	explicit operator bool() const { return value != nullptr; }
	json_t *release() { return std::exchange(value, nullptr); }

private:
	json_t *value = nullptr;
};
