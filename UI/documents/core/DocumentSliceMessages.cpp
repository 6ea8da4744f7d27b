/*
 * Builds the JSON texts that tell the room a document was opened or started, and stamps the
 * messages that come from the player page. The open and start messages share PositionData for
 * their "data" object. Each value set with json_object_set_new belongs to its parent from then on,
 * so releasing the root releases the whole tree.
 */
#include "DocumentSliceMessages.h"

#include "DocumentJson.h"
#include "JsonAccessors.h"
#include "JsonRef.h"

namespace
{

// "autoId", "pageId" and "step" of the "data" object.
json_t *PositionData(int autoId, int pageId, int step)
{
	json_t *data = json_object();
	json_object_set_new(data, "autoId", json_integer(autoId));
	json_object_set_new(data, "pageId", json_integer(pageId));
	json_object_set_new(data, "step", json_integer(step));
	return data;
}

} // namespace

uint64_t SliceTimeStamp(uint64_t frameTimeNs, uint64_t liveStartNs)
{
	// Compared before subtracting, because the unsigned difference would wrap to a huge value for
	// a frame before the start. Fractions are dropped: 5999999 ns after the start gives 5.
	return frameTimeNs > liveStartNs ? (frameTimeNs - liveStartNs) / 1000000 : 0;
}

std::string MakeSliceOpenMessage(const std::string &roomId, const std::string &sessionId,
				 const std::string &userId, int autoId, int pageId, int step,
				 uint64_t timeStamp)
{
	JsonRef message(json_object());
	json_object_set_new(message.get(), "EVENT", json_string("onSliceOpen"));
	json_object_set_new(message.get(), "docType", json_integer(1));
	json_object_set_new(message.get(), "roomId", JsonTextValue(roomId));
	json_object_set_new(message.get(), "sessionId", JsonTextValue(sessionId));
	json_object_set_new(message.get(), "userId", JsonTextValue(userId));
	json_object_set_new(message.get(), "emitMode", json_integer(1));
	json_t *data = PositionData(autoId, pageId, step);
	json_object_set_new(data, "timeStamp", json_integer(json_int_t(timeStamp)));
	// The message takes over the reference to data here, so data is not released separately.
	json_object_set_new(message.get(), "data", data);
	return DumpInOrder(message.get());
}

json_t *MakeSliceStartObject(const std::string &roomId, const std::string &sessionId,
			     const std::string &streamName, const std::string &userId, int autoId,
			     int pageId, int step)
{
	json_t *message = json_object();
	json_object_set_new(message, "EVENT", json_string("onSliceStart"));
	json_object_set_new(message, "docType", json_integer(1));
	json_object_set_new(message, "roomId", JsonTextValue(roomId));
	json_object_set_new(message, "sessionId", JsonTextValue(sessionId));
	json_object_set_new(message, "streamName", JsonTextValue(streamName));
	json_object_set_new(message, "userId", JsonTextValue(userId));
	// This time stands at the top level and stays 0; the open message carries its time inside
	// "data" instead.
	json_object_set_new(message, "timeStamp", json_integer(0));
	json_object_set_new(message, "version", json_string("2.0"));
	json_t *data = PositionData(autoId, pageId, step);
	json_object_set_new(data, "isCamClosed", json_integer(0));
	json_object_set_new(message, "data", data);
	return message;
}

std::string MakeSliceStartMessage(const std::string &roomId, const std::string &sessionId,
				  const std::string &streamName, const std::string &userId,
				  int autoId, int pageId, int step)
{
	// JsonRef takes the new reference that MakeSliceStartObject returns and releases it after the
	// dump.
	JsonRef message(MakeSliceStartObject(roomId, sessionId, streamName, userId, autoId, pageId,
					     step));
	return DumpInOrder(message.get());
}

std::string StampSliceControlMessage(const std::string &pageMessage, uint64_t timeStamp,
				     bool &isControl)
{
	// Set before the early return, so the caller's variable holds no value from an earlier
	// message.
	isControl = false;
	JsonRef message = JsonRef::Load(pageMessage);
	json_t *data = json_object_get(message.get(), "data");
	// One test covers text that did not parse, a root that is no object and a missing "data",
	// since Jansson's look-up gives null for each.
	if (!json_is_object(data))
		return std::string();
	// Replaces a "timeStamp" already there; the other members of "data" stay.
	json_object_set_new(data, "timeStamp", json_integer(json_int_t(timeStamp)));
	isControl = std::string(JsonGetString(message.get(), "EVENT")) == "onSliceControl";
	if (isControl)
		json_object_set_new(message.get(), "emitMode", json_integer(1));
	return DumpInOrder(message.get());
}
