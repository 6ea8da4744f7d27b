/*
 * Builds the JSON texts sent to the document player page, and that page's address. Each message
 * starts in PlayerMessage, gets its own members in the order they should appear, and is serialised
 * by DumpInOrder. A JsonRef owns the object meanwhile, so it is released on return. The functions
 * share no state and can be called in any order.
 */
#include "PlayerMessages.h"

#include "DocumentJson.h"
#include "JsonRef.h"

#include <enginekit/LiveEngineUser.h>

namespace
{

JsonRef PlayerMessage(const char *slideEvent)
{
	JsonRef message(json_object());
	// Set before anything else, because the member order of the text follows the order of
	// insertion.
	json_object_set_new(message.get(), "slideEvent", json_string(slideEvent));
	return message;
}

// Both permissions travel under one event, and the key tells them apart: "speaker" with true gives
// {"slideEvent": "allowToControlPPTOrPaint", "speaker": true}.
std::string AllowText(const char *key, bool allowed)
{
	JsonRef message = PlayerMessage("allowToControlPPTOrPaint");
	json_object_set_new(message.get(), key, json_boolean(allowed));
	return DumpInOrder(message.get());
}

} // namespace

std::string MakePlayerPageUrl(const std::string &host, int role, const std::string &version,
			      long long timeStampMs)
{
	// Host and version are joined in without escaping, so they must already be fit for a URL.
	return "https://" + host + "/resp/ppt-h5/latest/page/pptForClient.html?canEditPaint=" +
	       (role == RoleMaster ? "1" : "2") + "&version=" + version + "&ts=" +
	       std::to_string(timeStampMs);
}

std::string MakeChangeUserText(const std::string &type, const std::string &actor,
			       const std::string &nick, const std::string &userId)
{
	JsonRef message = PlayerMessage("changeUserMsg");
	json_object_set_new(message.get(), "type", JsonTextValue(type));
	json_object_set_new(message.get(), "actor", JsonTextValue(actor));
	json_t *user = json_object();
	json_object_set_new(user, "nick", JsonTextValue(nick));
	json_object_set_new(user, "userId", JsonTextValue(userId));
	// The message takes over the only reference to user here, so user needs no release of its own.
	json_object_set_new(message.get(), "user", user);
	return DumpInOrder(message.get());
}

std::string MakeAllowPaintText(bool allowed)
{
	return AllowText("canEditPaint", allowed);
}

std::string MakeAllowSpeakerText(bool allowed)
{
	return AllowText("speaker", allowed);
}

std::string MakeChangePPTText(int autoId, int index, int step)
{
	JsonRef message = PlayerMessage("changePPT");
	json_object_set_new(message.get(), "autoId", json_integer(autoId));
	json_object_set_new(message.get(), "index", json_integer(index));
	json_object_set_new(message.get(), "step", json_integer(step));
	json_object_set_new(message.get(), "docType", json_integer(1));
	json_object_set_new(message.get(), "toSend", json_false());
	return DumpInOrder(message.get());
}

std::string MakeChangeSlideText(int index)
{
	JsonRef message = PlayerMessage("changeSlide");
	json_object_set_new(message.get(), "index", json_integer(index));
	json_object_set_new(message.get(), "toSend", json_true());
	return DumpInOrder(message.get());
}

std::string MakeSliceStartText(json_t *sliceStart)
{
	JsonRef message = PlayerMessage("sliceStart");
	// Unlike json_object_set_new, this adds a reference, so the caller keeps its own. A null
	// argument is sent as "data": null.
	json_object_set(message.get(), "data", sliceStart ? sliceStart : json_null());
	return DumpInOrder(message.get());
}

std::string MakeSetSessionIdText(const std::string &sessionId)
{
	JsonRef message = PlayerMessage("setSessionId");
	json_object_set_new(message.get(), "data", JsonTextValue(sessionId));
	return DumpInOrder(message.get());
}

std::string MakeZoomPPTText(const std::string &type)
{
	JsonRef message = PlayerMessage("zoomPPT");
	json_object_set_new(message.get(), "type", JsonTextValue(type));
	return DumpInOrder(message.get());
}

std::string MakeSocketEventText(const std::string &roomMessage)
{
	// Passed on as it came: a "\u0000" in one of its texts is written out again as such.
	json_error_t error;
	// JSON_DECODE_ANY also accepts a bare value such as 5, not just an object or array.
	JsonRef data(json_loadb(roomMessage.data(), roomMessage.size(),
				JSON_REJECT_DUPLICATES | JSON_DECODE_ANY | JSON_ALLOW_NUL, &error));
	if (!data)
		return std::string();
	JsonRef message = PlayerMessage("socketEvent");
	// json_object_set_new takes the reference, so data must give it up or the value would be
	// released twice.
	json_object_set_new(message.get(), "data", data.release());
	return DumpInOrder(message.get());
}

std::string MakeOpenPopAnswerText(const std::string &id, bool confirmed)
{
	JsonRef message = PlayerMessage("openPop");
	json_object_set_new(message.get(), "id", JsonTextValue(id));
	json_object_set_new(message.get(), "result", json_integer(confirmed ? 0 : 1));
	return DumpInOrder(message.get());
}
