/*
 * Builds the JSON texts that the engine sends about a participant. Each Gen method fills a jansson
 * object from its arguments and the user's own fields, then hands it to Dump, which turns it into
 * text and frees it. A payload names the user by uniqueId, by rtcUid or by both, and flags go out
 * as integers, as the texts "0" and "1" or as booleans, so neither can be swapped between
 * messages.
 */
#include "enginekit/LiveEngineUser.h"

#include <jansson.h>

#include <cstdlib>

// The texts of docs/room-protocol.md, section "Payloads built by the engine". Members go
// out in the order they are set, with ", " and ": " as separators.

namespace
{

// Takes over the caller's reference: the object must not be used after this call. json_dumps
// returns a buffer the caller has to free, or null on failure, in which case the result is an
// empty object and free(nullptr) does nothing.
std::string Dump(json_t *object)
{
	char *text = json_dumps(object, JSON_PRESERVE_ORDER);
	std::string result = text ? text : "{}";
	free(text);
	json_decref(object);
	return result;
}

void SetText(json_t *object, const char *key, const std::string &value)
{
	// The length is passed along, so a text is not cut at an embedded zero byte. json_stringn
	// gives null for bytes that are not valid UTF-8; the set then fails and the key is left out.
	json_object_set_new(object, key, json_stringn(value.data(), value.size()));
}

json_t *UserObject(const std::string &userId)
{
	json_t *user = json_object();
	SetText(user, "userId", userId);
	return user;
}

} // namespace

std::string LiveEngineUser::GenLoginMsg(const std::string &channelId,
					const std::string &account) const
{
	json_t *msg = json_object();
	SetText(msg, "EVENT", "LOGIN");
	SetText(msg, "roomId", channelId);
	SetText(msg, "channelId", account);
	SetText(msg, "userId", uniqueId);
	SetText(msg, "nick", nickName);
	SetText(msg, "userType", userType);
	SetText(msg, "pic", avatar);
	SetText(msg, "actor", actor);
	return Dump(msg);
}

std::string LiveEngineUser::GenRequestConnectMsg(bool raiseHand) const
{
	json_t *user = json_object();
	// This payload carries both ids: loginId holds uniqueId, while userId holds rtcUid, unlike the
	// login message, where userId is uniqueId.
	SetText(user, "loginId", uniqueId);
	SetText(user, "userId", rtcUid);
	SetText(user, "nick", nickName);
	json_t *msg = json_object();
	// The message takes over the reference to user, so the single decref in Dump frees both
	// objects.
	json_object_set_new(msg, "user", user);
	json_object_set_new(msg, "status", json_integer(raiseHand ? 1 : 0));
	return Dump(msg);
}

std::string LiveEngineUser::GenSendConnectMsg(const std::string &channelId,
					      const std::string &account, bool needAnswer) const
{
	json_t *msg = json_object();
	SetText(msg, "roomId", channelId);
	SetText(msg, "channelId", account);
	json_object_set_new(msg, "user", UserObject(uniqueId));
	json_object_set_new(msg, "needAnswer", json_integer(needAnswer ? 1 : 0));
	return Dump(msg);
}

std::string LiveEngineUser::GenAnswerConnectMsg(bool accept) const
{
	json_t *msg = json_object();
	SetText(msg, "userId", uniqueId);
	json_object_set_new(msg, "status", json_integer(accept ? 1 : 0));
	return Dump(msg);
}

std::string LiveEngineUser::GenHangupConnectMsg(const std::string &channelId) const
{
	json_t *msg = json_object();
	SetText(msg, "roomId", channelId);
	// The user is named by rtcUid here, whereas GenSendConnectMsg puts uniqueId into the same
	// "user" object.
	json_object_set_new(msg, "user", UserObject(rtcUid));
	return Dump(msg);
}

std::string LiveEngineUser::GenCloseConnectMsg(const std::string &channelId, bool isVideo) const
{
	json_t *msg = json_object();
	SetText(msg, "EVENT", "TEACHER_SET_PERMISSION");
	SetText(msg, "roomId", channelId);
	SetText(msg, "userId", uniqueId);
	SetText(msg, "type", "voice");
	// The status is the text "0", as in GenAccessMsg, not the integer that the connect messages
	// use.
	SetText(msg, "status", "0");
	SetText(msg, "mediaType", isVideo ? "video" : "audio");
	return Dump(msg);
}

std::string LiveEngineUser::GenSetMainViewMsg(const std::string &channelId) const
{
	json_t *msg = json_object();
	SetText(msg, "roomId", channelId);
	SetText(msg, "userId", rtcUid);
	return Dump(msg);
}

std::string LiveEngineUser::GenAccessMsg(const std::string &channelId, const std::string &sessionId,
					 const std::string &type, bool on) const
{
	json_t *msg = json_object();
	SetText(msg, "EVENT", "TEACHER_SET_PERMISSION");
	SetText(msg, "roomId", channelId);
	SetText(msg, "sessionId", sessionId);
	SetText(msg, "userId", uniqueId);
	SetText(msg, "type", type);
	SetText(msg, "status", on ? "1" : "0");
	return Dump(msg);
}

std::string LiveEngineUser::GenForbitSpeakMsg(const std::string &channelId,
					      const std::string &account, bool forbid) const
{
	json_t *msg = json_object();
	SetText(msg, "EVENT", forbid ? "ADD_SHIELD" : "REMOVE_SHIELD");
	SetText(msg, "roomId", channelId);
	SetText(msg, "channelId", account);
	// The target sits under "data" here, but under "user" in the kick message.
	json_object_set_new(msg, "data", UserObject(uniqueId));
	return Dump(msg);
}

std::string LiveEngineUser::GenKickMsg(const std::string &channelId,
				       const std::string &account) const
{
	json_t *msg = json_object();
	SetText(msg, "EVENT", "KICK");
	SetText(msg, "roomId", channelId);
	SetText(msg, "channelId", account);
	json_object_set_new(msg, "user", UserObject(uniqueId));
	return Dump(msg);
}

std::string LiveEngineUser::GenMuteMediaMsg(const std::string &channelId, const std::string &type,
					    bool mute) const
{
	json_t *msg = json_object();
	SetText(msg, "EVENT", "MuteUserMedia");
	SetText(msg, "roomId", channelId);
	SetText(msg, "userId", uniqueId);
	SetText(msg, "type", type);
	json_object_set_new(msg, "mute", json_boolean(mute));
	return Dump(msg);
}
