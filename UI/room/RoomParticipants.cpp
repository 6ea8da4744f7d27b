#include "RoomParticipants.h"
#include "EngineEventObserve.h"
#include "HttpManager.h"
#include "HttpTask.h"
#include "JsonAccessors.h"
#include "NullParameter.h"
#include "RoomHttpCompletions.h"
#include "RoomMessageJson.h"
#include "RoomShared.h"
#include "SignedRequests.h"
#include "ThreadCalls.h"

#include <obs.h>

#include <enginekit/EngineHelpers.h>

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>

RoomParticipants::RoomParticipants(RoomManager &room, RoomShared &shared) : room(room), s(shared)
{
}

void RoomParticipants::SetUserCommonFields(const SharedUserPtr &user, json_t *object)
{
	user->SetUserType(JsonGetString(object, "userType"));
	user->SetSocketId(JsonGetString(object, "uid"));
	user->SetUserAvatar(JsonGetString(object, "pic"));
	user->SetUserActor(JsonGetString(object, "actor"));
}

SharedUserPtr RoomParticipants::ParseUser(const std::string &id, json_t *user)
{
	std::string nick = JsonGetString(user, "nick");
	json_t *classStatus = JsonGetObject(user, "classStatus");
	bool banned = JsonGetInt(classStatus, "banned") == 1;
	// In the room again.
	leftOnStage.erase(id);
	unlistedBefore.erase(id);

	auto known = roomUsers.find(id);
	if (known != roomUsers.end() && known->second) {
		SharedUserPtr record = known->second;
		SetUserCommonFields(record, user);
		if (record->SetNickName(nick) && s.eventHandler)
			s.eventHandler->PostNicknameChanged(record, nick);
		if (classStatus && record->SetForbitSpeak(banned) && s.eventHandler)
			s.eventHandler->PostForbitSpeak(record, banned);
		if (record->GetUserRole() == RoleGuest &&
		    record->UserConnectStatus() == ConnectNone) {
			record->SetConnectStaus(ConnectWaiting);
			if (s.eventHandler)
				s.eventHandler->PostConnectStatusChanged(record, ConnectWaiting);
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
	roomUsers[id] = record;
	arrivals[id] = GetCurrentTimestampMS();
	if (s.eventHandler)
		s.eventHandler->PostAddLiveUser(record);
	return record;
}

SharedUserPtr RoomParticipants::FindUser(const std::string &uniqueId) const
{
	auto found = roomUsers.find(uniqueId);
	return found != roomUsers.end() ? found->second : SharedUserPtr();
}

void RoomParticipants::RemoveUser(const std::string &uniqueId)
{
	auto found = roomUsers.find(uniqueId);
	if (found == roomUsers.end() || !found->second)
		return;
	if (!found->second->CheckUserLogout()) {
		if (!found->second->IsSelf())
			leftOnStage.insert(uniqueId);
		return;
	}
	leftOnStage.erase(uniqueId);
	SharedUserPtr record = found->second;
	DropWaitingEntry(record);
	if (s.eventHandler)
		s.eventHandler->PostRemoveLiveUser(record);
	roomUsers.erase(uniqueId);
	arrivals.erase(uniqueId);
	unlistedBefore.erase(uniqueId);
	blog(LOG_DEBUG, "remove  user success -%s-%lu", uniqueId.c_str(),
	     (unsigned long)roomUsers.size());
}

bool RoomParticipants::TakeLeftOnStage(const std::string &uniqueId)
{
	return leftOnStage.erase(uniqueId) > 0;
}

void RoomParticipants::DropWaitingEntry(const SharedUserPtr &record)
{
	auto waiting = waitingUsers.find(record->GetRtcUid());
	if (waiting != waitingUsers.end() && waiting->second == record)
		waitingUsers.erase(waiting);
}

void RoomParticipants::GetUsers(std::vector<SharedUserPtr> &users) const
{
	std::vector<std::pair<std::string, SharedUserPtr>> entries(rtcUsers.begin(), rtcUsers.end());
	auto position = [this](const std::string &rtcId) {
		const auto found = stageOrder.find(rtcId);
		return found == stageOrder.end() ? std::numeric_limits<uint64_t>::max()
						 : found->second;
	};
	std::sort(entries.begin(), entries.end(), [&](const auto &a, const auto &b) {
		const uint64_t left = position(a.first), right = position(b.first);
		return left != right ? left < right : a.first < b.first;
	});
	users.clear();
	users.reserve(entries.size());
	for (const auto &entry : entries)
		users.push_back(entry.second);
}

bool RoomParticipants::IsConnectLimitReached() const
{
	int occupied = 0;
	for (const auto &entry : roomUsers) {
		int status = entry.second ? entry.second->UserConnectStatus() : ConnectNone;
		if (status == ConnectInvited || status == ConnectClosing || status == ConnectOnStage)
			occupied += 1;
	}
	return occupied >= s.loginData.InteractNumLimit;
}

bool RoomParticipants::IsManualMicTeacher() const
{
	if (s.loginData.colinMicAuto)
		return false;
	return s.localUser && s.localUser->GetUserRole() == RoleGuest;
}

namespace
{

// Carried by a request for a later page to its completion, which frees it.
struct UsersPageRequest {
	RoomParticipants *participants;
	uint64_t round;
	int page;
};

// Arrivals older than this are of no listing still to come.
constexpr int64_t arrivalMemoryMs = 60000;

} // namespace

void RoomParticipants::BeginUsersList(bool subRooms)
{
	listingAskedAt = GetCurrentTimestampMS();
	nextSubRooms = subRooms;
	for (auto it = arrivals.begin(); it != arrivals.end();) {
		if (it->second < listingAskedAt - arrivalMemoryMs)
			it = arrivals.erase(it);
		else
			++it;
	}
}

// Page 1 of a listing: it starts a new one, and an unfinished one is given up.
void RoomParticipants::OnUsersListComplete(bool success, const QString &result)
{
	if (IsNullParameter(s.eventHandler, "OnUsersListComplete"))
		return;
	std::string text = result.toStdString();
	if (!success) {
		blog(LOG_INFO, "requset users list faild:%s", text.c_str());
		return;
	}
	const int64_t start = GetCurrentTimestampMS();

	std::unordered_set<std::string> unlisted;
	for (const auto &entry : roomUsers) {
		if (!entry.second)
			continue;
		auto arrived = arrivals.find(entry.first);
		if (!entry.second->IsSearchUser() &&
		    (arrived == arrivals.end() || arrived->second < listingAskedAt))
			unlisted.insert(entry.first);
		if (entry.second->CheckConnectTimeout())
			s.eventHandler->PostConnectStatusChanged(entry.second,
							       entry.second->UserConnectStatus());
	}

	UsersListing next;
	next.round = listing.round + 1;
	next.subRooms = nextSubRooms;
	next.unlisted = std::move(unlisted);
	next.countBefore = onlineUserCount;
	next.start = start;
	listing = std::move(next);
	size_t entries = 0;
	if (!TakeUsersPage(text, listing.count, entries))
		return;
	listing.page = 1;
	ContinueUsersList(entries);
}

bool RoomParticipants::TakeUsersPage(const std::string &text, int32_t &count, size_t &entries)
{
	JsonRef root = ParseRoomText(text);
	if (!root)
		return false;
	// An error reply has no list: it must not empty the room.
	json_t *list = json_object_get(root.get(), "userlist");
	if (!json_is_array(list)) {
		LogIgnoredRoomText("users list without userlist", text);
		return false;
	}
	count = int32_t(JsonGetInt(root.get(), "count"));
	onlineUserCount = count;
	entries = json_array_size(list);
	size_t index;
	json_t *element;
	json_array_foreach (list, index, element) {
		std::string id = JsonGetString(element, "userId");
		if (!json_is_object(element) || id.empty()) {
			LogIgnoredRoomText("users list entry", DumpRoomJson(element));
			continue;
		}
		listing.unlisted.erase(id);
		listing.joined += roomUsers.count(id) ? 0 : 1;
		ParseUser(id, element);
	}
	return true;
}

// Asks for the next page while the count says there are more and the last page was full.
void RoomParticipants::ContinueUsersList(size_t entries)
{
	const int64_t listed = int64_t(listing.page) * usersPageLength;
	if (entries < size_t(usersPageLength) || listed >= listing.count) {
		EndUsersList(true);
		return;
	}
	HttpManager *http = HttpManager::Instance();
	// A list the status timer asked for runs: it starts a listing of its own.
	if (!http->RemoveTask(usersListTask, false)) {
		EndUsersList(false);
		return;
	}
	std::string url =
	    MakeListUsersUrl(s.loginData.chatApiDomain, s.loginData.channelId, s.sessionId,
			     listing.page + 1, usersPageLength, listing.subRooms, true);
	listing.open = true;
	usersListTask = http->AddTask(new HttpTask(url, HttpMethod::Get), OnUsersPageDone,
				      new UsersPageRequest{this, listing.round, listing.page + 1});
}

// On the request's HTTP worker thread.
void RoomParticipants::OnUsersPageDone(bool ok, std::string text, void *user)
{
	UsersPageRequest request = *static_cast<UsersPageRequest *>(user);
	delete static_cast<UsersPageRequest *>(user);
	RoomParticipants *participants = request.participants;
	QString reply = QString::fromUtf8(text.data(), int(text.size()));
	CallLater(&participants->room, [participants, request, ok, reply] {
		participants->OnUsersPage(request.round, request.page, ok, reply);
	});
}

void RoomParticipants::OnUsersPage(uint64_t round, int page, bool success, const QString &result)
{
	if (!listing.open || round != listing.round || page != listing.page + 1)
		return;
	listing.open = false;
	std::string text = result.toStdString();
	if (!success) {
		blog(LOG_INFO, "requset users list faild:%s", text.c_str());
		EndUsersList(false);
		return;
	}
	int32_t count = 0;
	size_t entries = 0;
	if (!TakeUsersPage(text, count, entries)) {
		EndUsersList(false);
		return;
	}
	listing.page = page;
	listing.steady = listing.steady && count == listing.count;
	listing.count = count;
	ContinueUsersList(entries);
}

// A complete listing removes whom it did not name; one cut short removes nobody. One page
// is the room at one moment, so whom it does not name has gone. Pages asked for one after
// another are not: when people before a page boundary leave between two pages, those
// behind them move onto a page already read and no page names them, even when as many
// arrive and every page gives the same count. Such a listing passes over people only
// where the room changed while it ran, so a listing of several pages removes only those
// whom the complete listing before it did not name either.
void RoomParticipants::EndUsersList(bool complete)
{
	listing.open = false;
	complete = complete && listing.steady;
	if (!complete && !listing.unlisted.empty())
		blog(LOG_DEBUG, "[Socket.io]:users list incomplete after page %d: nobody removed",
		     listing.page);
	size_t left = 0;
	if (complete) {
		const bool onePage = listing.page == 1;
		std::unordered_set<std::string> kept;
		for (const std::string &id : listing.unlisted) {
			if (onePage || unlistedBefore.count(id)) {
				RemoveUser(id);
				if (!roomUsers.count(id)) {
					++left;
					continue;
				}
			}
			kept.insert(id);
		}
		unlistedBefore = std::move(kept);
		if (!onePage && !unlistedBefore.empty())
			blog(LOG_DEBUG,
			     "[Socket.io]:users list of %d pages did not name %zu known people: "
			     "they stay until a second listing does not name them either",
			     listing.page, unlistedBefore.size());
	}
	listing.unlisted.clear();

	// The list comes every few seconds: only a change is worth a line, and the line
	// names nobody (the users' own lines carry their ids).
	if (listing.joined || left || onlineUserCount != listing.countBefore)
		blog(LOG_DEBUG, "[Socket.io]:users list: %zu joined, %zu left, %d online (%lld ms)",
		     listing.joined, left, int(onlineUserCount),
		     (long long)(GetCurrentTimestampMS() - listing.start));
}

void RoomParticipants::CountKickedOut(const std::string &uniqueId)
{
	if (FindUser(uniqueId) && onlineUserCount > 0)
		--onlineUserCount;
}

void RoomParticipants::SearchUser(const std::string &text)
{
	HttpManager *http = HttpManager::Instance();
	if (!http->RemoveTask(searchTask, false))
		return;
	std::string url = MakeSearchUserListUrl(s.loginData.chatApiDomain, s.loginData.channelId, text);
	searchTask = http->AddTask(new HttpTask(url, HttpMethod::Get), SearchUserCompletion, &room);
}

void RoomParticipants::ClearSearchMarks()
{
	for (const std::string &id : searchHits) {
		if (SharedUserPtr record = FindUser(id))
			record->SetUserSearch(false);
	}
	searchHits.clear();
}

void RoomParticipants::OnSearchUserComplete(bool success, const QString &result)
{
	if (IsNullParameter(s.eventHandler, "OnSearchUserComplete"))
		return;
	std::string text = result.toStdString();
	JsonRef root = ParseListReply(success, text, "serarh");
	if (!root)
		return;
	ClearSearchMarks();
	json_t *data = json_object_get(root.get(), "data");
	size_t index;
	json_t *element;
	json_array_foreach (data, index, element) {
		if (!json_is_string(element))
			continue;
		JsonRef user = ParseRoomText(
		    std::string(json_string_value(element), json_string_length(element)));
		std::string id = JsonGetString(user.get(), "userId");
		if (user && !id.empty()) {
			SharedUserPtr record = ParseUser(id, user.get());
			if (record && !record->IsSearchUser()) {
				record->SetUserSearch(true);
				searchHits.push_back(record->UserUniqueId());
			}
		}
	}
	s.eventHandler->PostSearchUser();
}
