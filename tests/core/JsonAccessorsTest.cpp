/*
 * Runs the three JSON readers over one table and checks that a missing key, a value of another
 * kind or a root that is no object gives false, 0 or an empty string, never a null pointer.
 */
#include "JsonAccessors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Case {
	const char *json; // parsed as the object; nullptr for a null value
	const char *key;
	bool asBool;
	json_int_t asInt;
	const char *asString;
};

// Kinds are not converted: 2.0 reads as 0 as an integer, and "5" only as a string.
// -9007199254740993 is one past 2^53 in size, so a reader going through double would end in 992.
const Case kCases[] = {
	{nullptr, "a", false, 0, ""},
	{R"([1, 2, 3])", "a", false, 0, ""},
	{R"("text")", "a", false, 0, ""},
	{R"({"b": true})", "a", false, 0, ""},
	{R"({"a": true})", "a", true, 0, ""},
	{R"({"a": false})", "a", false, 0, ""},
	{R"({"a": "true"})", "a", false, 0, "true"},
	{R"({"a": 1})", "a", false, 1, ""},
	{R"({"a": null})", "a", false, 0, ""},
	{R"({"a": 2.0})", "a", false, 0, ""},
	{R"({"a": 3.5})", "a", false, 0, ""},
	{R"({"a": "5"})", "a", false, 0, "5"},
	{R"({"a": -9007199254740993})", "a", false, -9007199254740993LL, ""},
	{R"({"a": ""})", "a", false, 0, ""},
	{R"({"a": "\u4e2d"})", "a", false, 0, "\xe4\xb8\xad"},
	{R"({"a": {"b": 1}})", "a", false, 0, ""},
	{R"({"a": [true]})", "a", false, 0, ""},
	{R"({"code": 200, "status": "ok"})", "code", false, 200, ""},
};

} // namespace

TEST(JsonAccessors, NeutralValueForEveryOtherKind)
{
	for (const Case &c : kCases) {
		json_t *root = nullptr;
		if (c.json) {
			json_error_t error;
			// Without JSON_DECODE_ANY jansson refuses a root such as "text", which is neither
			// object nor array.
			root = json_loads(c.json, JSON_DECODE_ANY, &error);
			ASSERT_NE(root, nullptr) << c.json << ": " << error.text;
		}
		const std::string label = c.json ? c.json : "(null value)";
		EXPECT_EQ(JsonGetBool(root, c.key), c.asBool) << label;
		EXPECT_EQ(JsonGetInt(root, c.key), c.asInt) << label;
		const char *text = JsonGetString(root, c.key);
		ASSERT_NE(text, nullptr) << label;
		EXPECT_STREQ(text, c.asString) << label;
		// Released only after the comparison, as text may point into root; a null root is ignored.
		json_decref(root);
	}
}

TEST(JsonAccessors, NullKeyGivesNeutralValues)
{
	// No value here is neutral, so a neutral result shows that the null key matched nothing.
	json_t *root = json_pack("{s:b, s:i, s:s}", "a", 1, "b", 2, "c", "x");
	EXPECT_FALSE(JsonGetBool(root, nullptr));
	EXPECT_EQ(JsonGetInt(root, nullptr), 0);
	EXPECT_STREQ(JsonGetString(root, nullptr), "");
	json_decref(root);
}
