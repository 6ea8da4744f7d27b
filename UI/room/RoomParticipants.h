#pragma once

#include "RoomManager.h"

#include <QString>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct RoomShared;
struct json_t;

// The participant records and the sets they are filed in: known to the room, waiting in
// the connect line, on stage in the RTC channel, announced by the connect list but not
// yet seen there. Fills them from the users list and the user search. GUI thread.
class RoomParticipants
{
public:
	using UserMap = std::unordered_map<std::string, SharedUserPtr>;

	RoomParticipants(RoomManager &room, RoomShared &shared);

	SharedUserPtr ParseUser(const std::string &id, json_t *user);
	SharedUserPtr FindUser(const std::string &uniqueId) const;
	void RemoveUser(const std::string &uniqueId);
	// Removes the record's wait-list entry under its current RTC id, if it is its own.
	void DropWaitingEntry(const SharedUserPtr &record);
	void GetUsers(std::vector<SharedUserPtr> &users) const;
	bool IsConnectLimitReached() const;
	bool IsManualMicTeacher() const;
	static void SetUserCommonFields(const SharedUserPtr &user, json_t *object);

	void OnUsersListComplete(bool success, const QString &result);
	// A kick the room acknowledged takes the user out of the online count at once; the
	// next users list would only tell some seconds later.
	void CountKickedOut(const std::string &uniqueId);
	void SearchUser(const std::string &text);
	void ClearSearchMarks();
	void OnSearchUserComplete(bool success, const QString &result);

	UserMap &RoomUsers() { return roomUsers; }
	UserMap &WaitingUsers() { return waitingUsers; }
	UserMap &RtcUsers() { return rtcUsers; }
	UserMap &PendingRtcUsers() { return pendingRtcUsers; }
	const std::vector<std::string> &SearchHits() const { return searchHits; }
	int32_t OnlineUserCount() const { return onlineUserCount; }
	void SetOnlineUserCount(int32_t count) { onlineUserCount = count; }
	uint32_t &SearchTask() { return searchTask; }

private:
	RoomManager &room;
	RoomShared &s;
	UserMap roomUsers;
	UserMap waitingUsers;
	UserMap rtcUsers;
	UserMap pendingRtcUsers;
	std::vector<std::string> searchHits;
	int32_t onlineUserCount = 0;
	uint32_t searchTask = 0;
};
