#pragma once

#include "RoomManager.h"

#include <QString>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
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
	// Takes the user out of the room's lists unless it is on stage: one the room says has
	// left while on stage goes when it leaves the stage (TakeLeftOnStage).
	void RemoveUser(const std::string &uniqueId);
	// True once when the room said the user left while on stage.
	bool TakeLeftOnStage(const std::string &uniqueId);
	// Removes the record's wait-list entry under its current RTC id, if it is its own.
	void DropWaitingEntry(const SharedUserPtr &record);
	// The users on stage in the RTC channel, in the order they came on stage (those whose
	// arrival was not noted last, by RTC id), so views built anew keep the order of the
	// views that followed the arrivals.
	void GetUsers(std::vector<SharedUserPtr> &users) const;
	void NoteStageEntry(const std::string &rtcId) { stageOrder[rtcId] = ++stageEntries; }
	bool IsConnectLimitReached() const;
	bool IsManualMicTeacher() const;
	static void SetUserCommonFields(const SharedUserPtr &user, json_t *object);

	// The users list comes in pages of usersPageLength. The status timer and the room
	// login ask for page 1 (calling BeginUsersList as they do) and hand its reply to
	// OnUsersListComplete; the later pages, as many as the reply's count needs, are asked
	// for from here on usersListTask, so the timer starts no new list meanwhile. Only a
	// complete listing removes the users it did not name: a listing of one page at once,
	// one of several pages only those whom the complete listing before it did not name
	// either (see EndUsersList).
	static constexpr int usersPageLength = 200;
	void BeginUsersList(bool subRooms);
	void OnUsersListComplete(bool success, const QString &result);
	uint32_t &UsersListTask() { return usersListTask; }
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
	// One listing, from its first page to its last.
	struct UsersListing {
		uint64_t round = 0;
		// Waits for the page after page.
		bool open = false;
		int page = 0;
		bool subRooms = false;
		// The room's count as the last page gave it.
		int32_t count = 0;
		// False once two pages gave different counts: people left or came while the
		// pages were asked for, so some may have moved past a page boundary unseen,
		// and the listing removes nobody.
		bool steady = true;
		// Known before the listing was asked for, not search hits, and not yet named.
		std::unordered_set<std::string> unlisted;
		size_t joined = 0;
		int32_t countBefore = 0;
		int64_t start = 0;
	};
	// Adds or updates the users of one page; false when the reply has no list.
	bool TakeUsersPage(const std::string &text, int32_t &count, size_t &entries);
	void ContinueUsersList(size_t entries);
	void EndUsersList(bool complete);
	static void OnUsersPageDone(bool ok, std::string text, void *user);
	void OnUsersPage(uint64_t round, int page, bool success, const QString &result);

	RoomManager &room;
	RoomShared &s;
	UserMap roomUsers;
	UserMap waitingUsers;
	UserMap rtcUsers;
	UserMap pendingRtcUsers;
	std::unordered_set<std::string> leftOnStage;
	std::vector<std::string> searchHits;
	// RTC id -> when it last came on stage (a rising count).
	std::unordered_map<std::string, uint64_t> stageOrder;
	uint64_t stageEntries = 0;
	int32_t onlineUserCount = 0;
	uint32_t searchTask = 0;
	uint32_t usersListTask = 0;
	UsersListing listing;
	// When each record was made (ms), and when the last listing was asked for: a user
	// who arrived after that (by a "LOGIN", say) is not in its pages and stays.
	std::unordered_map<std::string, int64_t> arrivals;
	int64_t listingAskedAt = INT64_MAX;
	// Known users whom the last complete listing did not name but could not remove; any
	// sign of them (a page, a "LOGIN", a search) takes them out again.
	std::unordered_set<std::string> unlistedBefore;
	bool nextSubRooms = false;
};
