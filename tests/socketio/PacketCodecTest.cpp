/*
 * Checks the text side of the Socket.IO client without a network: packets decoded from text,
 * frames encoded to text, JSON turned into messages and back, and the address built for the
 * WebSocket connection. Most checks are tables of input and expected result, walked by one loop
 * that names the failing row through SCOPED_TRACE. Decoding cases start at the Socket.IO type
 * digit, while encoded frames carry one more digit in front, the Engine.IO message type 4.
 */
#include "ConnectAddress.h"
#include "PacketCodec.h"

#include <sio/event.h>
#include <sio/message_kinds.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace sio;
using namespace sio::detail;

TEST(PacketCodecTest, DecodesWellFormedPackets)
{
	struct Case {
		const char *text;
		PacketType type;
		const char *nsp;
		int64_t id;
		const char *json; // the payload as JSON, "" for none
	};
	// The digits after the type and optional namespace are the acknowledgement id: "212[...]" is
	// type 2 with id 12, and "2/chat,7[...]" is type 2 in "/chat" with id 7. Without digits the id
	// is -1, because 0 is a real id, as "30[]" shows. A packet that names no namespace belongs to
	// "/".
	const Case cases[] = {
	    {"0{\"sid\":\"abc\"}", PacketType::Connect, "/", -1, "{\"sid\":\"abc\"}"},
	    {"0/chat,{\"sid\":\"x\"}", PacketType::Connect, "/chat", -1, "{\"sid\":\"x\"}"},
	    {"1", PacketType::Disconnect, "/", -1, ""},
	    {"1/chat,", PacketType::Disconnect, "/chat", -1, ""},
	    {"2[\"ev\",1,\"a\"]", PacketType::Event, "/", -1, "[\"ev\",1,\"a\"]"},
	    {"212[\"ev\"]", PacketType::Event, "/", 12, "[\"ev\"]"},
	    {"2/chat,7[\"ev\",{\"k\":null}]", PacketType::Event, "/chat", 7,
	     "[\"ev\",{\"k\":null}]"},
	    {"30[]", PacketType::Ack, "/", 0, "[]"},
	    {"3/chat,41[true,2.5]", PacketType::Ack, "/chat", 41, "[true,2.5]"},
	    {"4{\"message\":\"no\"}", PacketType::ConnectError, "/", -1, "{\"message\":\"no\"}"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		SocketPacket packet;
		std::string error;
		ASSERT_TRUE(DecodeSocketPacket(c.text, strlen(c.text), packet, error)) << error;
		EXPECT_EQ(packet.type, c.type);
		EXPECT_EQ(packet.nsp, c.nsp);
		EXPECT_EQ(packet.id, c.id);
		// A packet without a payload leaves data null, which is kept apart from an empty array:
		// "1" compares as "", "30[]" as "[]".
		EXPECT_EQ(packet.data ? MessageToJson(packet.data) : "", c.json);
	}
}

TEST(PacketCodecTest, RefusesMalformedPackets)
{
	// The brackets balance, so this is well-formed JSON, and only its 5000 levels of nesting give
	// a reason to refuse it.
	const std::string deep =
	    "2[\"ev\"," + std::string(5000, '[') + std::string(5000, ']') + "]";
	const std::string cases[] = {
	    "",
	    "9[\"ev\"]",                                     // unknown type
	    "x",                                             // not a type at all
	    "2",                                             // event without data
	    "2{\"ev\":1}",                                   // event data not an array
	    "2[]",                                           // event without name
	    "2[1,2]",                                        // event name not a string
	    "2[\"ev\",{bad}]",                               // broken JSON
	    "2[\"ev\"] trailing",                            // text after the JSON
	    "3[]",                                           // acknowledgement without id
	    "312",                                           // acknowledgement without data
	    "31{}",                                          // acknowledgement data not an array
	    "51-[\"ev\",{\"_placeholder\":true,\"num\":0}]", // binary
	    "21234567890123456789[\"ev\"]",                  // id out of range
	    deep,                                            // nested too deep
	};
	for (const std::string &text : cases) {
		// Shortened because the deeply nested case alone runs to more than 10000 characters.
		SCOPED_TRACE(text.substr(0, 40));
		SocketPacket packet;
		std::string error;
		EXPECT_FALSE(DecodeSocketPacket(text.data(), text.size(), packet, error));
		// A refusal must also say why, so a decoder path that returns false without filling in
		// error fails here.
		EXPECT_FALSE(error.empty());
	}
}

TEST(PacketCodecTest, EncodesFramesForBothNamespaceForms)
{
	message::list args;
	args.push(std::string("a\"b"));
	args.push(int_message::create(-7));
	args.push(double_message::create(0.25));
	args.push(bool_message::create(false));
	args.push(null_message::create());
	auto object = object_message::create();
	// create() hands back the base message pointer, and insert belongs to object_message, hence
	// the cast.
	std::static_pointer_cast<object_message>(object)->insert("k", std::string("v"));
	args.push(object);

	// In "42" the 4 is the Engine.IO message and the 2 the event type. The id -1 adds no digits,
	// and the event name becomes the first array element, ahead of the arguments.
	EXPECT_EQ(EncodeEventFrame("/", -1, "ev", args),
		  "42[\"ev\",\"a\\\"b\",-7,0.25,false,null,{\"k\":\"v\"}]");
	// A null argument list still gives an array holding the name; for the acknowledgement below,
	// which has no name, it gives "[]".
	EXPECT_EQ(EncodeEventFrame("/chat", 3, "ev", nullptr), "42/chat,3[\"ev\"]");
	EXPECT_EQ(EncodeAckFrame("/", 0, nullptr), "430[]");
	EXPECT_EQ(EncodeAckFrame("/chat", 12, message::list("ok")), "43/chat,12[\"ok\"]");
	// The root namespace is left out of the frame, while any other is written with a closing comma
	// even when nothing follows it.
	EXPECT_EQ(EncodeConnectFrame("/"), "40");
	EXPECT_EQ(EncodeConnectFrame("/chat"), "40/chat,");
	EXPECT_EQ(EncodeDisconnectFrame("/chat"), "41/chat,");
}

TEST(PacketCodecTest, JsonKeepsEveryKind)
{
	const char *json = "[\"s\",0,-9007199254740991,1.5,true,false,null,[],{},"
			   "{\"a\":[1,{\"b\":\"\\u00e9\"}]}]";
	std::string error;
	message::ptr m = JsonToMessage(json, strlen(json), error);
	ASSERT_TRUE(m) << error;
	const auto &items = m->get_vector();
	ASSERT_EQ(items.size(), 10u);
	EXPECT_EQ(items[0]->get_flag(), message::flag_string);
	EXPECT_EQ(items[1]->get_flag(), message::flag_integer);
	// This is -(2^53 - 1); comparing the exact value catches digits lost on the way through the
	// parser.
	EXPECT_EQ(items[2]->get_int(), -9007199254740991LL);
	EXPECT_EQ(items[3]->get_flag(), message::flag_double);
	EXPECT_EQ(items[4]->get_flag(), message::flag_boolean);
	EXPECT_EQ(items[6]->get_flag(), message::flag_null);
	EXPECT_EQ(items[7]->get_flag(), message::flag_array);
	EXPECT_EQ(items[8]->get_flag(), message::flag_object);
	EXPECT_EQ(items[9]->get_map().at("a")->get_vector()[1]->get_map().at("b")->get_string(),
		  "\xc3\xa9");
	// Written back as JSON: the same value (the escape becomes plain UTF-8).
	EXPECT_EQ(MessageToJson(m), "[\"s\",0,-9007199254740991,1.5,true,false,null,[],{},"
				    "{\"a\":[1,{\"b\":\"\xc3\xa9\"}]}]");
	// Numbers beyond 64-bit integers become doubles; NaN cannot be written and goes as null.
	m = JsonToMessage("18446744073709551615", 20, error);
	// The text is 2^64 - 1, which is 20 digits long and too large for a signed 64-bit integer.
	EXPECT_EQ(m->get_flag(), message::flag_double);
	EXPECT_EQ(MessageToJson(double_message::create(std::nan(""))), "null");
}

TEST(PacketCodecTest, AccessorsOfOtherKindsAreNeutral)
{
	// Asking a message for another kind's value gives zero, false or an empty container rather
	// than an error, so a listener can read an unexpected payload without checking its flag first.
	message::ptr text = string_message::create("x");
	EXPECT_EQ(text->get_int(), 0);
	EXPECT_FALSE(text->get_bool());
	EXPECT_TRUE(text->get_map().empty());
	EXPECT_TRUE(int_message::create(3)->get_string().empty());

	// An event built without any message still returns a null-kind message, not a null pointer, so
	// callers may dereference the result.
	event none("/", "ev", nullptr, false);
	ASSERT_TRUE(none.get_message());
	EXPECT_EQ(none.get_message()->get_flag(), message::flag_null);
}

TEST(ConnectAddressTest, BuildsTheEngineAddress)
{
	struct Case {
		const char *uri;
		std::map<std::string, std::string> query;
		const char *url; // "" when refused
		const char *host;
	};
	// The accepted rows fix these rules: a missing port becomes 443, the path gives way to
	// /socket.io/, and the address's own query is kept after the two fixed parameters. Extra
	// parameters follow in the map's key order, so token precedes version, with reserved
	// characters and non-ASCII bytes percent-encoded. An IPv6 host keeps its brackets in the URL
	// but loses them in host, and the host's letter case is preserved.
	const Case cases[] = {
	    {"https://chat.example",
	     {},
	     "wss://chat.example:443/socket.io/?EIO=4&transport=websocket",
	     "chat.example"},
	    {"https://127.0.0.1:8443/",
	     {{"version", "2.0"}, {"token", "a b&c=d/+%\xc3\xa9~"}},
	     "wss://127.0.0.1:8443/socket.io/"
	     "?EIO=4&transport=websocket&token=a%20b%26c%3Dd%2F%2B%25"
	     "%C3%A9~&version=2.0",
	     "127.0.0.1"},
	    {"wss://[::1]:9000/room?x=1",
	     {},
	     "wss://[::1]:9000/socket.io/?EIO=4&transport=websocket&x=1",
	     "::1"},
	    {"HTTPS://Chat.Example:1",
	     {},
	     "wss://Chat.Example:1/socket.io/?EIO=4&transport=websocket",
	     "Chat.Example"},
	    {"http://chat.example", {}, "", ""}, // never unencrypted
	    {"chat.example", {}, "", ""},        // no scheme
	    {"https://:443", {}, "", ""},        // no host
	    {"https://h:0", {}, "", ""},         // bad port
	    {"https://h:65536", {}, "", ""},
	    {"https://h:12a", {}, "", ""},
	    {"https://user@h", {}, "", ""},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.uri);
		ConnectAddress a = ConnectAddress::Parse(c.uri, c.query);
		// An empty expected URL marks a row that must be refused; the parser's error text is
		// printed if the two disagree.
		EXPECT_EQ(a.valid, *c.url != 0) << a.error;
		if (a.valid) {
			EXPECT_EQ(a.webSocketUrl, c.url);
			EXPECT_EQ(a.host, c.host);
		}
	}
}
