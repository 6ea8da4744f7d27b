/*
 * Translates between Socket.IO text packets and message trees. Decoding reads type, namespace and
 * id by hand and leaves the rest to JsonToMessage, where a rapidjson reader drives MessageBuilder;
 * encoding goes through WriteMessage, which walks the tree recursively. Decoded text starts at the
 * packet type digit, whereas the encoders also write the engine's leading '4'. Failures to decode
 * come back as false or a null message with an error text, and the depth limit applies in both
 * directions.
 */
#include "PacketCodec.h"

#include <sio/message_kinds.h>

#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <limits>
#include <vector>

namespace sio::detail
{

namespace
{

constexpr size_t maxJsonDepth = 128;

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void WriteMessage(JsonWriter &w, const message::ptr &m, size_t depth)
{
	// Null pointers and values nested deeper than the limit are written as null, so the output
	// stays valid JSON and the recursion is bounded.
	if (!m || depth > maxJsonDepth) {
		w.Null();
		return;
	}
	switch (m->get_flag()) {
	case message::flag_integer:
		w.Int64(m->get_int());
		break;
	case message::flag_double: {
		double v = m->get_double();
		if (std::isfinite(v))
			w.Double(v);
		else
			w.Null(); // JSON has no NaN or infinity
		break;
	}
	case message::flag_string: {
		const std::string &s = m->get_string();
		w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
		break;
	}
	case message::flag_boolean:
		w.Bool(m->get_bool());
		break;
	case message::flag_array:
		w.StartArray();
		for (const auto &item : m->get_vector())
			WriteMessage(w, item, depth + 1);
		w.EndArray();
		break;
	case message::flag_object:
		w.StartObject();
		for (const auto &member : m->get_map()) {
			w.Key(member.first.data(),
			      static_cast<rapidjson::SizeType>(member.first.size()));
			WriteMessage(w, member.second, depth + 1);
		}
		w.EndObject();
		break;
	// Binary content has no place in these text frames and is written as null.
	case message::flag_binary:
	case message::flag_null:
		w.Null();
		break;
	}
}

// Builds messages from SAX events with an explicit stack of open containers.
class MessageBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, MessageBuilder>
{
public:
	message::ptr root;
	bool tooDeep = false;

	bool Null() { return add(null_message::create()); }
	bool Bool(bool b) { return add(bool_message::create(b)); }
	bool Int(int i) { return add(int_message::create(i)); }
	bool Uint(unsigned u) { return add(int_message::create(u)); }
	bool Int64(int64_t i) { return add(int_message::create(i)); }
	bool Uint64(uint64_t u)
	{
		// 9223372036854775808 is one above the int64_t maximum and would turn negative in the
		// cast, so it is kept as a double, with possible loss of precision.
		if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
			return add(double_message::create(static_cast<double>(u)));
		return add(int_message::create(static_cast<int64_t>(u)));
	}
	bool Double(double d) { return add(double_message::create(d)); }
	bool String(const char *s, rapidjson::SizeType n, bool)
	{
		return add(string_message::create(std::string(s, n)));
	}
	bool StartObject() { return open(object_message::create()); }
	bool Key(const char *s, rapidjson::SizeType n, bool)
	{
		key.assign(s, n);
		return true;
	}
	bool EndObject(rapidjson::SizeType) { return close(); }
	bool StartArray() { return open(array_message::create()); }
	bool EndArray(rapidjson::SizeType) { return close(); }

private:
	std::vector<message::ptr> stack;
	// One key is enough for all levels: a nested container is attached under its key before its
	// own members overwrite this string.
	std::string key;

	// A value outside any container becomes the root. In an object a repeated key replaces the
	// earlier value.
	bool add(const message::ptr &m)
	{
		if (stack.empty()) {
			root = m;
			return true;
		}
		message::ptr &parent = stack.back();
		if (parent->get_flag() == message::flag_array)
			parent->get_vector().push_back(m);
		else
			parent->get_map()[key] = m;
		return true;
	}
	bool open(const message::ptr &m)
	{
		if (stack.size() >= maxJsonDepth) {
			tooDeep = true;
			return false;
		}
		// Attached to its parent first and pushed afterwards; the other way round the container
		// would be added to itself. Both places share the same message, so items added later show
		// up in the tree.
		if (!add(m))
			return false;
		stack.push_back(m);
		return true;
	}
	bool close()
	{
		stack.pop_back();
		return true;
	}
};

std::string NamespacePrefix(const std::string &nsp)
{
	return nsp == "/" || nsp.empty() ? std::string() : nsp + ",";
}

bool IsDigit(char c)
{
	return c >= '0' && c <= '9';
}

} // namespace

// "chat" becomes "/chat", and an empty name becomes "/".
std::string NormalizeNamespace(const std::string &nsp)
{
	if (nsp.empty() || nsp == "/")
		return "/";
	return nsp[0] == '/' ? nsp : "/" + nsp;
}

std::string MessageToJson(const message::ptr &datum)
{
	rapidjson::StringBuffer buffer;
	JsonWriter writer(buffer);
	WriteMessage(writer, datum, 0);
	return std::string(buffer.GetString(), buffer.GetSize());
}

message::ptr JsonToMessage(const char *text, size_t length, std::string &error)
{
	MessageBuilder builder;
	rapidjson::Reader reader;
	// MemoryStream takes the length, so the text needs no terminator. The iterative flag keeps the
	// reader from recursing on nested input, and anything but whitespace after the first value is
	// an error.
	rapidjson::MemoryStream stream(text, length);
	rapidjson::ParseResult ok = reader.Parse<rapidjson::kParseIterativeFlag>(stream, builder);
	if (!ok || !builder.root) {
		error = builder.tooDeep ? "JSON nested too deep"
					: "invalid JSON at offset " + std::to_string(ok.Offset());
		return nullptr;
	}
	return builder.root;
}

// Reads 2/chat,12["msg","hi"] as type 2, namespace "/chat", id 12 and the array as data. On
// failure, out may be partly filled and must not be used.
bool DecodeSocketPacket(const char *text, size_t length, SocketPacket &out, std::string &error)
{
	size_t pos = 0;
	if (length == 0 || !IsDigit(text[0]) || text[0] > '6') {
		error = "unknown packet type";
		return false;
	}
	out.type = static_cast<PacketType>(text[0] - '0');
	pos = 1;
	if (out.type == PacketType::BinaryEvent || out.type == PacketType::BinaryAck) {
		error = "binary packets are not supported";
		return false;
	}
	out.nsp = "/";
	if (pos < length && text[pos] == '/') {
		size_t start = pos;
		// Without a comma, as in "0/chat", the name runs to the end and neither id nor data
		// follows.
		while (pos < length && text[pos] != ',')
			++pos;
		out.nsp.assign(text + start, pos - start);
		if (pos < length)
			++pos; // the ','
	}
	out.id = -1;
	size_t digits = 0;
	int64_t id = 0;
	while (pos < length && IsDigit(text[pos])) {
		// Fifteen digits fit an int64_t with room to spare, so the sum below cannot overflow; the
		// sixteenth is refused.
		if (++digits > 15) {
			error = "acknowledgement id too long";
			return false;
		}
		id = id * 10 + (text[pos] - '0');
		++pos;
	}
	if (digits)
		out.id = id;
	out.data.reset();
	// Data is optional here and stays null when the text ends; the checks below demand it for
	// events and acknowledgements.
	if (pos < length) {
		out.data = JsonToMessage(text + pos, length - pos, error);
		if (!out.data)
			return false;
	}

	switch (out.type) {
	case PacketType::Event:
		// DispatchEvent takes the first item as a string without checking, so this test has to
		// hold before an event is passed on.
		if (!out.data || out.data->get_flag() != message::flag_array ||
		    out.data->get_vector().empty() ||
		    out.data->get_vector()[0]->get_flag() != message::flag_string) {
			error = "event without a name";
			return false;
		}
		break;
	case PacketType::Ack:
		// HandleSocketPacket hands the array to the ack listener without a test of its own and
		// relies on this one.
		if (out.id < 0 || !out.data || out.data->get_flag() != message::flag_array) {
			error = "acknowledgement without id or arguments";
			return false;
		}
		break;
	default:
		break;
	}
	return true;
}

std::string EncodeEventFrame(const std::string &nsp, int64_t id, const std::string &name,
			     const message::list &args)
{
	rapidjson::StringBuffer buffer;
	JsonWriter writer(buffer);
	writer.StartArray();
	writer.String(name.data(), static_cast<rapidjson::SizeType>(name.size()));
	// The arguments start at depth 1 because the array around them is level 0.
	for (const auto &arg : args.data())
		WriteMessage(writer, arg, 1);
	writer.EndArray();

	std::string frame = "42" + NamespacePrefix(nsp);
	// With id 7 the result is 42/chat,7["msg","hi"]; a negative id leaves the number out, which
	// means no acknowledgement is wanted.
	if (id >= 0)
		frame += std::to_string(id);
	frame.append(buffer.GetString(), buffer.GetSize());
	return frame;
}

std::string EncodeAckFrame(const std::string &nsp, int64_t id, const message::list &args)
{
	rapidjson::StringBuffer buffer;
	JsonWriter writer(buffer);
	writer.StartArray();
	for (const auto &arg : args.data())
		WriteMessage(writer, arg, 1);
	writer.EndArray();

	// The id is written unconditionally, so the caller must pass one of zero or more:
	// 43/chat,7["ok"].
	std::string frame = "43" + NamespacePrefix(nsp) + std::to_string(id);
	frame.append(buffer.GetString(), buffer.GetSize());
	return frame;
}

std::string EncodeConnectFrame(const std::string &nsp)
{
	// The root namespace yields just "40", and "/chat" yields "40/chat,".
	return "40" + NamespacePrefix(nsp);
}

std::string EncodeDisconnectFrame(const std::string &nsp)
{
	return "41" + NamespacePrefix(nsp);
}

} // namespace sio::detail
