/*
 * Brings the room's lists in line with the service's interaction status. OnConnectListComplete
 * takes a whole reply: it walks "joinList" to prepare pending records and update users on stage,
 * then "waitList" to settle who waits, and last checks the main view. OnRecoverUserInfo does the
 * stage step for a single RTC id. Both use ApplyJoinListRights, where RekeyUser gives the RTC
 * record its login id and DropDisplacedUser clears away another record holding it. RoomUsers is
 * keyed by that login id, while the RTC, pending and waiting maps are keyed by RTC id.
 */
#include "RoomConnectList.h"
#include "EngineEventObserve.h"
#include "HttpManager.h"
#include "HttpTask.h"
#include "JsonAccessors.h"
#include "RoomHttpCompletions.h"
#include "RoomMessageJson.h"
#include "RoomParticipants.h"
#include "RoomShared.h"
#include "SignedRequests.h"

#include <obs.h>

#include <unordered_set>

namespace {

// The two ids of a list entry: key finds the user in the room list, userId in the RTC, pending and
// waiting maps.
struct JoinListKey {
	std::string key;
	std::string userId;
};

JoinListKey KeyOf(json_t *element)
{
	JoinListKey k;
	k.userId = JsonGetString(element, "userId");
	k.key = JsonGetString(element, "loginId");
	// An entry with loginId "u7" and userId "42" gets the key "u7"; without a loginId its key is
	// "42".
	if (k.key.empty())
		k.key = k.userId;
	return k;
}

} // namespace

RoomConnectList::RoomConnectList(RoomManager &room, RoomShared &shared,
				 RoomParticipants &participants)
    : room(room), s(shared), participants(participants)
{
}

void RoomConnectList::RequestConnectList()
{
	HttpManager *http = HttpManager::Instance();
	// An earlier request that cannot be removed yet is left to finish, and no second one is
	// started.
	if (!http->RemoveTask(connectListTask, false))
		return;
	std::string url = MakeInteractStatusUrl(s.loginData.chatApiDomain, s.loginData.channelId,
						s.sessionId);
	connectListTask = http->AddTask(new HttpTask(url, HttpMethod::Get), ConnectListCompletion,
					&room);
}

// Builds the record kept in PendingRtcUsers for a listed user. The ban comes from the entry's own
// "classStatus", whereas users already on stage get theirs from the reply's.
SharedUserPtr RoomConnectList::MakeJoinListUser(json_t *element, const std::string &key,
					    const std::string &userId)
{
	SharedUserPtr record = CreateLiveUser();
	record->SetUniqueId(key);
	record->SetRtcUid(userId);
	RoomParticipants::SetUserCommonFields(record, element);
	record->SetNickName(JsonGetString(element, "nick"));
	if (json_t *classStatus = JsonGetObject(element, "classStatus"))
		record->SetForbitSpeak(JsonGetInt(classStatus, "banned") == 1);
	return record;
}

// The record present in the RTC channel takes over the room's login id. Its room list
// entry moves with it so it is listed once and later removals find it; the views see it
// leave under the old id and come back under the new one.
void RoomConnectList::RekeyUser(SharedUserPtr user, const std::string &key)
{
	std::string oldKey = user->UserUniqueId();
	if (oldKey == key)
		return;
	auto holder = participants.RoomUsers().find(key);
	if (holder != participants.RoomUsers().end() && holder->second && holder->second != user) {
		// The local user is not displaced: the change is given up and the RTC record keeps its old
		// id.
		if (holder->second->IsSelf()) {
			blog(LOG_INFO, "[Socket.IO]:connect list names the local user for %s",
			     user->GetRtcUid().c_str());
			return;
		}
		DropDisplacedUser(key);
	}
	// Looked up only now, because DropDisplacedUser erases from the same map. The record is
	// compared too, as another user may be listed under the old id; then only the id changes and
	// no list entry moves.
	auto old = participants.RoomUsers().find(oldKey);
	bool listed = old != participants.RoomUsers().end() && old->second == user;
	if (listed) {
		if (s.eventHandler)
			s.eventHandler->PostRemoveLiveUser(user);
		participants.RoomUsers().erase(old);
	}
	user->SetUniqueId(key);
	if (listed) {
		participants.RoomUsers()[key] = user;
		if (s.eventHandler)
			s.eventHandler->PostAddLiveUser(user);
	}
}

// Another record held the login id the RTC record takes over. The room lists one record
// per login id, so the other leaves every list, the stage included (the logout checks
// would keep a record on stage), rather than linger where no removal by id can reach it.
void RoomConnectList::DropDisplacedUser(const std::string &key)
{
	// at() throws for an unknown key; RekeyUser calls this only after finding a record there. The
	// local pointer keeps the record alive while the lists let go of it.
	SharedUserPtr displaced = participants.RoomUsers().at(key);
	participants.DropWaitingEntry(displaced);
	bool onStage = false;
	for (RoomParticipants::UserMap *list :
	     {&participants.RtcUsers(), &participants.PendingRtcUsers()}) {
		// Searched by record rather than by key, so entries under an RTC id the record no longer
		// carries go as well.
		for (auto entry = list->begin(); entry != list->end();) {
			if (entry->second != displaced) {
				++entry;
				continue;
			}
			onStage = onStage || list == &participants.RtcUsers();
			entry = list->erase(entry);
		}
	}
	blog(LOG_INFO, "[Socket.IO]:Remove ConnectList Displaced User Info-%s-%s",
	     displaced->UserUniqueId().c_str(), displaced->GetRtcUid().c_str());
	if (s.eventHandler) {
		if (onStage)
			s.eventHandler->PostRemoveRtcUser(displaced);
		s.eventHandler->PostRemoveLiveUser(displaced);
	}
	participants.RoomUsers().erase(key);
	// The layout is updated after the lists have changed, and only if the record was really on
	// stage; a pending entry does not count.
	if (onStage)
		room.UpdateMixLayout();
}

// Steps shared by the connect list and the recovery of one user: the old room record of
// the login id goes, the RTC record takes its id, nick and rights.
void RoomConnectList::ApplyJoinListRights(SharedUserPtr user, json_t *element, json_t *rights,
				      const std::string &key, bool withVoice)
{
	// An old record that is not on stage leaves by the usual removal. One that is on stage is
	// passed over here and displaced by RekeyUser. The iterator is not used after RemoveUser.
	auto old = participants.RoomUsers().find(key);
	if (old != participants.RoomUsers().end() && old->second && old->second != user &&
	    old->second->UserConnectStatus() != ConnectOnStage) {
		room.RemoveUser(key);
		blog(LOG_INFO, "[Socket.IO]:Remove ConnectList Old User Info-%s", key.c_str());
	}
	// The new id comes first, since SetSpeakerUser below finds the user by it.
	RekeyUser(user, key);
	std::string nick = JsonGetString(element, "nick");
	if (user->SetNickName(nick) && s.eventHandler)
		s.eventHandler->PostNicknameChanged(user, nick);

	if (!rights)
		return;
	// A missing key leaves the right as it is; a key that is present with a value other than 1
	// takes it away.
	if (json_object_get(rights, "paint"))
		room.ApplyDrawAccess(user, JsonGetInt(rights, "paint") == 1);
	// Only grants: a 0 here does not withdraw the speaker right.
	if (json_object_get(rights, "speaker") && JsonGetInt(rights, "speaker") == 1)
		room.SetSpeakerUser(user->UserUniqueId(), true);
	if (withVoice && json_object_get(rights, "voice"))
		room.SwitchRtcClientRole(user, int(JsonGetInt(rights, "voice")));
	if (json_object_get(rights, "banned")) {
		bool banned = JsonGetInt(rights, "banned") == 1;
		if (user->SetForbitSpeak(banned) && s.eventHandler)
			s.eventHandler->PostForbitSpeak(user, banned);
	}
}

void RoomConnectList::OnConnectListComplete(bool success, const QString &result)
{
	std::string text = result.toStdString();
	// A copy to cross users off from, since applying rights can change the live map. With 1, 2 and
	// 3 on stage and 1 and 3 listed, 2 is left over and loses the speaker right below.
	RoomParticipants::UserMap onStage = participants.RtcUsers();
	JsonRef root = ParseListReply(success, text, "connect");
	if (!root)
		return;

	// The rights of users already on stage come from the reply's own "classStatus".
	json_t *rights = JsonGetObject(root.get(), "classStatus");
	size_t index;
	json_t *element;
	json_array_foreach (json_object_get(root.get(), "joinList"), index, element) {
		JoinListKey k = KeyOf(element);
		if (!json_is_object(element) || k.userId.empty()) {
			LogIgnoredRoomText("connect list entry", DumpRoomJson(element));
			continue;
		}
		// A pending record that already exists is kept, not rebuilt.
		if (participants.PendingRtcUsers().find(k.userId) == participants.PendingRtcUsers().end())
			participants.PendingRtcUsers()[k.userId] = MakeJoinListUser(element, k.key, k.userId);
		auto present = onStage.find(k.userId);
		if (present == onStage.end())
			continue;
		if (present->second) {
			ApplyJoinListRights(present->second, element, rights, k.key, true);
		}
		onStage.erase(present);
	}
	for (const auto &entry : onStage) {
		if (entry.second)
			room.ApplyMasterAccess(entry.second, false);
	}

	// Starts with everyone waiting now, and whoever the reply confirms is crossed off. With 5 and
	// 6 waiting and a list of 6 and 9, 6 stays untouched, 9 is added if the room knows the user,
	// and 5 stops waiting.
	std::unordered_set<std::string> stillWaiting;
	for (const auto &entry : participants.WaitingUsers())
		stillWaiting.insert(entry.first);
	json_t *waitList = json_object_get(root.get(), "waitList");
	json_array_foreach (waitList, index, element) {
		JoinListKey k = KeyOf(element);
		if (!json_is_object(element) || k.userId.empty())
			continue;
		if (stillWaiting.erase(k.userId))
			continue;
		SharedUserPtr record = room.FindUser(k.key);
		if (!record)
			continue;
		// Waiting again under a new RTC id: the entry under the old one goes.
		stillWaiting.erase(record->GetRtcUid());
		// The old entry goes before the record gets its new RTC id, and the event follows once id
		// and status are both set.
		participants.DropWaitingEntry(record);
		record->SetRtcUid(k.userId);
		record->SetConnectStaus(ConnectWaiting);
		if (s.eventHandler)
			s.eventHandler->PostConnectStatusChanged(record, ConnectWaiting);
		participants.WaitingUsers()[k.userId] = record;
	}
	for (const std::string &rtcId : stillWaiting) {
		// Looked up again, as DropWaitingEntry may have removed the entry in the meantime.
		auto found = participants.WaitingUsers().find(rtcId);
		if (found == participants.WaitingUsers().end())
			continue;
		SharedUserPtr record = found->second;
		if (record) {
			// Out of the queue, the record's RTC id falls back to its login id.
			record->SetRtcUid(record->UserUniqueId());
			record->SetConnectStaus(ConnectNone);
			if (s.eventHandler)
				s.eventHandler->PostConnectStatusChanged(record, ConnectNone);
		}
		participants.WaitingUsers().erase(rtcId);
	}

	room.CheckMainView(JsonGetString(root.get(), "master"));
	blog(LOG_INFO, " connectlist update  success -%s", text.c_str());
}

// Updates one user already in the RTC channel from a fresh reply. Pending and waiting users are
// left alone.
void RoomConnectList::OnRecoverUserInfo(bool success, const QString &result,
				    const QString &findRtcUid)
{
	std::string text = result.toStdString();
	JsonRef root = ParseListReply(success, text, "connect");
	if (!root)
		return;
	std::string wanted = findRtcUid.toStdString();
	size_t index;
	json_t *element;
	json_array_foreach (json_object_get(root.get(), "joinList"), index, element) {
		JoinListKey k = KeyOf(element);
		if (k.userId != wanted || !json_is_object(element))
			continue;
		auto present = participants.RtcUsers().find(wanted);
		if (present != participants.RtcUsers().end() && present->second) {
			blog(LOG_INFO, "[Socket.IO]:ConnectList RTC User Info-%s", wanted.c_str());
			// The last argument is false, so the user's RTC client role is not switched here.
			ApplyJoinListRights(present->second, element,
					    JsonGetObject(root.get(), "classStatus"), k.key, false);
		}
		// The first entry with the wanted id ends the search, even if that user is not in the
		// channel; the main view is checked either way.
		break;
	}
	room.CheckMainView(JsonGetString(root.get(), "master"));
	blog(LOG_INFO, " connectlist update  success -%s", text.c_str());
}
