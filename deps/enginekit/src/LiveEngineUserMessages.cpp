#include <enginekit/LiveEngineUser.h>

#include <jansson.h>

#include <cstdlib>

namespace {

std::string Dump(json_t *object)
{
	char *text = json_dumps(object, JSON_PRESERVE_ORDER | JSON_COMPACT);
	std::string result = text ? text : "{}";
	free(text);
	json_decref(object);
	return result;
}

} // namespace

std::string LiveEngineUser::GenLoginMsg(const std::string &channelId,
					const std::string &account) const
{
	json_t *message = json_object();
	json_object_set_new(message, "EVENT", json_string("LOGIN"));
	json_object_set_new(message, "roomId", json_string(channelId.c_str()));
	json_object_set_new(message, "channelId", json_string(account.c_str()));
	json_object_set_new(message, "userId", json_string(uniqueId.c_str()));
	json_object_set_new(message, "nick", json_string(nickName.c_str()));
	json_object_set_new(message, "userType", json_string(userType.c_str()));
	json_object_set_new(message, "pic", json_string(avatar.c_str()));
	json_object_set_new(message, "actor", json_string(actor.c_str()));
	return Dump(message);
}
