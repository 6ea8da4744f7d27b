#pragma once

#include "RoomManager.h"

#include <QString>

#include <cstdint>
#include <string>

class RoomParticipants;
struct RoomShared;
struct json_t;

// The connect list: who is on stage, who waits, and the main view, as the service's
// interaction status gives them. GUI thread.
class RoomConnectList
{
public:
	RoomConnectList(RoomManager &room, RoomShared &shared, RoomParticipants &participants);

	void RequestConnectList();
	void OnConnectListComplete(bool success, const QString &result);
	void OnRecoverUserInfo(bool success, const QString &result, const QString &findRtcUid);
	uint32_t &Task() { return connectListTask; }

private:
	SharedUserPtr MakeJoinListUser(json_t *element, const std::string &key,
				       const std::string &userId);
	void ApplyJoinListRights(SharedUserPtr user, json_t *element, json_t *rights,
				 const std::string &key, bool withVoice);
	void RekeyUser(SharedUserPtr user, const std::string &key);
	void DropDisplacedUser(const std::string &key);

	RoomManager &room;
	RoomShared &s;
	RoomParticipants &participants;
	uint32_t connectListTask = 0;
};
