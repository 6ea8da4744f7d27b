/*
 * Keeps roomUsers, the records by user id, in step with the service's JSON. ParseUser makes or
 * updates one record and RemoveUser drops one, both posting the change. OnUsersListComplete takes
 * a reply as the full list and tries to remove records it does not name. Search hits are exempt
 * from that removal while marked, and searchHits remembers the marks until the next parsed search
 * reply clears them.
 */
#include "RoomManager.h"
#include "EngineEventObserve.h"
#include "HttpManager.h"
#include "HttpTask.h"
#include "JsonAccessors.h"
#include "RoomHttpCompletions.h"
#include "RoomMessageJson.h"
#include "SignedRequests.h"

#include <obs.h>

#include <enginekit/EngineHelpers.h>

#include <unordered_set>

// Participant records and the users list, search and their replies. GUI thread.

SharedUserPtr RoomManager::ParseUser(const std::string &id, json_t *user)
{
	std::string nick = JsonGetString(user, "nick");
	json_t *classStatus = JsonGetObject(user, "classStatus");
	bool banned = JsonGetInt(classStatus, "banned") == 1;

	auto known = roomUsers.find(id);
	// An entry that holds a null record counts as unknown and is replaced further down.
	if (known != roomUsers.end() && known->second) {
		SharedUserPtr record = known->second;
		SetUserCommonFields(record, user);
		// The setter stands before the eventHandler test so that the record is updated even when
		// nobody can be told.
		if (record->SetNickName(nick) && eventHandler)
			eventHandler->PostNicknameChanged(record, nick);
		// Without "classStatus" nothing is known about the ban, so the earlier state stays instead
		// of being reset to false.
		if (classStatus && record->SetForbitSpeak(banned) && eventHandler)
			eventHandler->PostForbitSpeak(record, banned);
		// A guest with no connect status starts waiting. Any other status is left alone, so a
		// repeated list does not take a guest off the stage.
		if (record->GetUserRole() == RoleGuest &&
		    record->UserConnectStatus() == ConnectNone) {
			record->SetConnectStaus(ConnectWaiting);
			if (eventHandler)
				eventHandler->PostConnectStatusChanged(record, ConnectWaiting);
		}
		return record;
	}

	SharedUserPtr record = CreateLiveUser();
	record->SetUniqueId(id);
	record->SetRtcUid(id);
	SetUserCommonFields(record, user);
	record->SetNickName(nick);
	if (classStatus)
		record->SetForbitSpeak(banned);
	if (record->GetUserRole() == RoleGuest && record->UserConnectStatus() == ConnectNone)
		record->SetConnectStaus(ConnectWaiting);
	// The record is filled and stored before the post, so a FindUser made in answer to it
	// succeeds.
	roomUsers[id] = record;
	if (eventHandler)
		eventHandler->PostAddLiveUser(record);
	return record;
}

SharedUserPtr RoomManager::FindUser(const std::string &uniqueId) const
{
	auto found = roomUsers.find(uniqueId);
	return found != roomUsers.end() ? found->second : SharedUserPtr();
}

void RoomManager::RemoveUser(const std::string &uniqueId)
{
	auto found = roomUsers.find(uniqueId);
	// CheckUserLogout can refuse, and then the record stays and nothing is posted.
	if (found == roomUsers.end() || !found->second || !found->second->CheckUserLogout())
		return;
	// This reference keeps the record alive through the post and the erase. The erase goes by key,
	// so it does not depend on the iterator still being valid after the post.
	SharedUserPtr record = found->second;
	DropWaitingEntry(record);
	if (eventHandler)
		eventHandler->PostRemoveLiveUser(record);
	roomUsers.erase(uniqueId);
	blog(LOG_DEBUG, "remove  user success -%s-%lu", uniqueId.c_str(),
	     (unsigned long)roomUsers.size());
}

void RoomManager::DropWaitingEntry(const SharedUserPtr &record)
{
	auto waiting = waitingUsers.find(record->GetRtcUid());
	// waitingUsers is keyed by RTC id, so the entry found may belong to another record; only this
	// record's own entry is erased.
	if (waiting != waitingUsers.end() && waiting->second == record)
		waitingUsers.erase(waiting);
}

void RoomManager::GetUsers(std::vector<SharedUserPtr> &users, std::string &mainView) const
{
	users.clear();
	users.resize(rtcUsers.size());
	size_t slot = 0;
	for (const auto &entry : rtcUsers)
		users[slot++] = entry.second;
	mainView = mainViewUid;
}

bool RoomManager::IsConnectLimitReached() const
{
	// Invited, closing and on-stage users take a place, waiting ones do not. With a limit of 2,
	// one invited and one on-stage user reach it, however many wait. A limit of 0 is reached even
	// in an empty room.
	int occupied = 0;
	for (const auto &entry : roomUsers) {
		int status = entry.second ? entry.second->UserConnectStatus() : ConnectNone;
		if (status == ConnectInvited || status == ConnectClosing || status == ConnectOnStage)
			occupied += 1;
	}
	return occupied >= loginData.InteractNumLimit;
}

bool RoomManager::IsManualMicTeacher() const
{
	if (loginData.colinMicAuto)
		return false;
	return localUser && localUser->GetUserRole() == RoleGuest;
}

void RoomManager::OnUsersListComplete(bool success, const QString &result)
{
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "OnUsersListComplete", "eventHandler");
		return;
	}
	std::string text = result.toStdString();
	if (!success) {
		blog(LOG_INFO, "requset users list faild:%s", text.c_str());
		return;
	}
	int64_t start = GetCurrentTimestampMS();

	// Starts with the ids of all records not marked as search hits and loses each id the reply
	// names; the rest are removed. With a and b in the room and a reply naming b and c, c is added
	// and a is left for removal.
	std::unordered_set<std::string> unlisted;
	for (const auto &entry : roomUsers) {
		if (!entry.second)
			continue;
		if (!entry.second->IsSearchUser())
			unlisted.insert(entry.first);
		// Timeouts are checked before the reply is parsed, so a successful request expires them
		// even when its text turns out unusable.
		if (entry.second->CheckConnectTimeout())
			eventHandler->PostConnectStatusChanged(entry.second,
							       entry.second->UserConnectStatus());
	}

	json_t *root = ParseRoomText(text);
	if (!root)
		return;
	// An error reply has no list: it must not empty the room.
	json_t *list = json_object_get(root, "userlist");
	if (!json_is_array(list)) {
		LogIgnoredRoomText("users list without userlist", text);
		json_decref(root);
		return;
	}
	onlineUserCount = int32_t(JsonGetInt(root, "count"));
	size_t index;
	json_t *element;
	json_array_foreach (list, index, element) {
		std::string id = JsonGetString(element, "userId");
		if (!json_is_object(element) || id.empty()) {
			LogIgnoredRoomText("users list entry", DumpRoomJson(element));
			continue;
		}
		unlisted.erase(id);
		ParseUser(id, element);
	}
	json_decref(root);
	// RemoveUser erases from roomUsers, which would invalidate a loop over the map itself, so the
	// loop runs over the collected ids.
	for (const std::string &id : unlisted)
		RemoveUser(id);

	blog(LOG_DEBUG, "OnUsersListComplete:%s", text.c_str());
	blog(LOG_DEBUG, "OnUsersListComplete:%lld", (long long)(GetCurrentTimestampMS() - start));
}

void RoomManager::SearchUser(const std::string &text)
{
	HttpManager *http = HttpManager::Instance();
	// Only one search runs at a time: the earlier one is removed first, and if that is refused the
	// new search is not sent.
	if (!http->RemoveTask(searchTask, false))
		return;
	std::string url = MakeSearchUserListUrl(loginData.chatApiDomain, loginData.channelId, text);
	searchTask = http->AddTask(new HttpTask(url, HttpMethod::Get), SearchUserCompletion, this);
}

void RoomManager::ClearSearchMarks()
{
	for (const std::string &id : searchHits) {
		// A hit may have left the room since, so each id is looked up again.
		if (SharedUserPtr record = FindUser(id))
			record->SetUserSearch(false);
	}
	searchHits.clear();
}

void RoomManager::OnSearchUserComplete(bool success, const QString &result)
{
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "OnSearchUserComplete", "eventHandler");
		return;
	}
	std::string text = result.toStdString();
	if (!success) {
		blog(LOG_INFO, "requset serarh list faild:%s", text.c_str());
		return;
	}
	json_t *root = ParseRoomText(text);
	if (!root) {
		blog(LOG_INFO, "parse serarh list faild:%s", text.c_str());
		return;
	}
	// Old marks go only once a new reply has parsed; a failed search leaves the previous hits in
	// place.
	ClearSearchMarks();
	json_t *data = json_object_get(root, "data");
	size_t index;
	json_t *element;
	// The loop makes no pass when "data" is missing or not an array, so the old hits are cleared
	// and the search is still reported.
	json_array_foreach (data, index, element) {
		if (!json_is_string(element))
			continue;
		// Each element is a string that itself holds a user's JSON, so it is parsed a second time
		// and released on each pass.
		json_t *user = ParseRoomText(std::string(json_string_value(element),
							 json_string_length(element)));
		std::string id = JsonGetString(user, "userId");
		if (user && !id.empty()) {
			SharedUserPtr record = ParseUser(id, user);
			// The mark also guards against duplicates: a user named twice in one reply enters
			// searchHits once.
			if (record && !record->IsSearchUser()) {
				record->SetUserSearch(true);
				searchHits.push_back(record->UserUniqueId());
			}
		}
		json_decref(user);
	}
	eventHandler->PostSearchUser();
	json_decref(root);
}
