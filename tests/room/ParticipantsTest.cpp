/*
 * Checks how the room keeps its lists of people in step with users lists, connect lists, searches,
 * join requests and RTC events. The tests pass reply texts straight to the room's completion
 * handlers, then compare the recorded events, in order, and the lists themselves. Room entries are
 * keyed by login id, RTC and waiting entries by RTC id, so one record can stand in several lists
 * under different keys and has to move in all of them together. Tests clear the trace after their
 * preparations, so that the expected events belong to the step under test alone.
 */
#include "RoomFixture.h"
#include "RoomHelpers.h"

#include <enginekit/testing/EngineProbe.h>

#include <algorithm>

namespace {

using Events = std::vector<std::string>;

// Starts each test signed in as a teacher, whose own room entry is "self".
class ParticipantsTest : public RoomStateFixture {
protected:
	void SetUp() override
	{
		RoomStateFixture::SetUp();
		SignIn("teacher");
	}
	// The flag says that the request itself succeeded; the text may still be unusable.
	void UsersList(const std::string &text) { room->OnUsersListComplete(true, text.c_str()); }
	void ConnectList(const std::string &text)
	{
		room->OnConnectListComplete(true, QString::fromStdString(text));
	}
	// Every room entry is keyed by its record's unique id and no record is listed twice.
	void ExpectRoomConsistent()
	{
		// Plain pointers are enough, as the room list keeps the records alive during the check.
		std::vector<LiveEngineUser *> seen;
		for (const auto &entry : Participants().RoomUsers()) {
			// A failed ASSERT leaves only this helper; the calling test goes on.
			ASSERT_TRUE(entry.second);
			EXPECT_EQ(entry.first, entry.second->UserUniqueId());
			seen.push_back(entry.second.get());
		}
		// Sorting puts equal pointers side by side, so adjacent_find detects a record stored under
		// two keys.
		std::sort(seen.begin(), seen.end());
		EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
	}
};

} // namespace

// The users list comes every few seconds: the log tells what changed, naming nobody.
TEST_F(ParticipantsTest, TheUsersListIsLoggedOnlyWhenItChangesAndWithoutNicknames)
{
	// The count is 3 though two users are listed: the "3 online" in the log is the server's count,
	// not the length of the list.
	const std::string list = R"({"count": 3, "userlist": [
		{"userId": "u1", "nick": "Nora Nightingale", "userType": "student"},
		{"userId": "u2", "nick": "Kim Kestrel", "userType": "student"}]})";
	LogCapture log;
	UsersList(list);
	EXPECT_FALSE(log.ContainsAny({"Nightingale", "Kestrel"}));
	EXPECT_TRUE(log.Contains("2 joined, 0 left, 3 online"));
	log.Clear();
	for (int poll = 0; poll < 3; ++poll)
		UsersList(list);
	// The streamed text is evaluated only when the check fails, and then there is a first line to
	// show.
	EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();

	// u2 is no longer listed and so counts as left, without being named.
	UsersList(R"({"count": 2, "userlist": [{"userId": "u1", "nick": "Nora Nightingale"}]})");
	EXPECT_TRUE(log.Contains("0 joined, 1 left, 2 online"));
	EXPECT_FALSE(log.ContainsAny({"Nightingale", "Kestrel"}));
}

TEST_F(ParticipantsTest, UsersListAddsUpdatesAndRemovesButKeepsSearchHits)
{
	AddUser("gone", "student");
	AddUser("kept", "student", "Kim");
	// Each element of "data" is itself JSON text inside a string, hence the escaped quotes. A hit
	// who isn't in the room yet gets an entry there.
	room->OnSearchUserComplete(true, R"({"data": ["{\"userId\": \"hit\", \"nick\": \"H\"}"]})");
	ASSERT_EQ(room->GetSearchHits(), std::vector<std::string>{"hit"});
	ClearTrace();

	UsersList(R"({"count": 7, "userlist": [{"userId": "kept", "nick": "Kim"},
		{"userId": "new", "nick": "Nora", "userType": "student"}]})");

	// Newcomers are announced before leavers. "kept" is unchanged and "hit" is protected by its
	// search mark, so neither causes an event.
	EXPECT_EQ(Trace(), (Events{"OnAddLiveUser(new)", "OnRemoveLiveUser(gone)"}));
	EXPECT_TRUE(Room("hit"));
	EXPECT_TRUE(Room("self"));
	EXPECT_FALSE(Room("gone"));
	EXPECT_EQ(room->GetRoomStatus(), 7);

	// Clearing the marks removes nobody by itself; it only ends the protection, and the next list
	// without "hit" drops the entry.
	room->ClearSearchMarks();
	EXPECT_FALSE(Room("hit")->IsSearchUser());
	UsersList(R"({"count": 6, "userlist": [{"userId": "kept", "nick": "Kim"}]})");
	EXPECT_FALSE(Room("hit"));
	ExpectRoomConsistent();
}

TEST_F(ParticipantsTest, GuestsEnterTheConnectLineWhenListed)
{
	SharedUserPtr known = AddUser("g1", "guest");
	// Puts the guest outside the connect line, so that being listed is a change that has to be
	// reported.
	known->SetConnectStaus(ConnectNone);
	ClearTrace();

	UsersList(R"({"count": 3, "userlist": [
		{"userId": "g1", "nick": "g1", "userType": "guest"},
		{"userId": "g2", "nick": "Gina", "userType": "guest", "classStatus": {"banned": 1}}]})");

	// The known guest gets a status event, where 1 is ConnectWaiting. The new guest is already
	// waiting when added, so the add event alone is enough.
	EXPECT_EQ(Trace(), (Events{"OnConnectStatusChanged(g1,1)", "OnAddLiveUser(g2)"}));
	EXPECT_EQ(known->UserConnectStatus(), ConnectWaiting);
	EXPECT_EQ(Room("g2")->UserConnectStatus(), ConnectWaiting);
	EXPECT_TRUE(Room("g2")->IsUserForbit());

	// Changed nick and ban fire once; a missing "classStatus" leaves the ban as it is.
	ClearTrace();
	UsersList(R"({"userlist": [{"userId": "g1", "nick": "Gil", "userType": "guest"},
		{"userId": "g2", "nick": "Gina", "userType": "guest"}]})");
	// Both guests are waiting already, so being listed again causes no second status event.
	EXPECT_EQ(Trace(), (Events{"OnNicknameChanged(g1,Gil)"}));
	EXPECT_TRUE(Room("g2")->IsUserForbit());
}

// An error reply carries no list: nobody leaves the room and the count stays.
TEST_F(ParticipantsTest, ReplyWithoutUserListRemovesNobody)
{
	UsersList(R"({"count": 2, "userlist": [{"userId": "a"}, {"userId": "b"}]})");
	ClearTrace();
	// Covers a missing list, lists of the wrong type, text that isn't JSON and JSON that isn't an
	// object. An empty array is different: it is a real list and does remove people.
	for (const char *reply : {R"({"code": 500, "msg": "busy"})", R"({"userlist": {}})",
				  R"({"userlist": "a"})", "not json", "[1, 2]"}) {
		UsersList(reply);
		EXPECT_TRUE(Trace().empty()) << reply;
		EXPECT_TRUE(Room("a") && Room("b")) << reply;
		EXPECT_EQ(room->GetRoomStatus(), 2) << reply;
	}
	room->OnUsersListComplete(false, "[HTTP]:3100007-response:0()");
	EXPECT_TRUE(Room("a") && Room("b"));
}

TEST_F(ParticipantsTest, UsersOnStageAndTheLocalUserOutliveARefresh)
{
	room->OnRtcUserJoin("r1");
	ClearTrace();
	// This valid, empty list would remove an ordinary user; r1 stays for being on stage and "self"
	// for being the local user.
	UsersList(R"({"count": 0, "userlist": []})");
	EXPECT_TRUE(Room("r1"));
	EXPECT_TRUE(Room("self"));
	EXPECT_TRUE(Trace().empty());

	// Off the stage, r1 has lost what protected it, and the same empty list now leaves it out.
	room->OnRtcUserLeave("r1");
	UsersList(R"({"count": 0, "userlist": []})");
	EXPECT_FALSE(Room("r1"));
}

TEST_F(ParticipantsTest, UnansweredInvitationFallsBackAtTheNextRefresh)
{
	SharedUserPtr guest = AddUser("g1", "guest");
	room->SendConnect(guest, true);
	ASSERT_EQ(guest->UserConnectStatus(), ConnectInvited);
	ClearTrace();
	// Within the timeout a refresh must not undo the invitation, although the list shows the guest
	// as usual.
	UsersList(R"({"userlist": [{"userId": "g1", "nick": "g1", "userType": "guest"}]})");
	EXPECT_TRUE(Trace().empty());

	// Moves the clock by the whole timeout instead of waiting for it.
	EngineProbe::AdvanceUserClock(LiveEngineUser::connectTimeoutMs);
	UsersList(R"({"userlist": [{"userId": "g1", "nick": "g1", "userType": "guest"}]})");
	// The guest goes back to waiting, status 1, and not out of the connect line.
	EXPECT_EQ(Trace(), (Events{"OnConnectStatusChanged(g1,1)"}));
}

TEST_F(ParticipantsTest, SearchMarksFollowTheLastSearch)
{
	AddUser("a", "student");
	ClearTrace();
	// The broken text and the number 5 are skipped one by one, and the good hits around them are
	// kept in reply order.
	room->OnSearchUserComplete(true, R"({"data": ["{\"userId\": \"a\", \"nick\": \"a\"}",
		"{bad", 5, "{\"userId\": \"b\", \"nick\": \"Bo\"}"]})");
	EXPECT_EQ(room->GetSearchHits(), (std::vector<std::string>{"a", "b"}));
	EXPECT_TRUE(Room("a")->IsSearchUser() && Room("b")->IsSearchUser());
	// "a" was in the room and is only marked, while "b" has to be added. The search event comes
	// once, after the adds.
	EXPECT_EQ(Trace(), (Events{"OnAddLiveUser(b)", "OnSearchUser()"}));

	ClearTrace();
	// No hits is still an answer: the old marks go, but "b" keeps its room entry for now.
	room->OnSearchUserComplete(true, R"({"data": []})");
	EXPECT_TRUE(room->GetSearchHits().empty());
	EXPECT_FALSE(Room("a")->IsSearchUser() || Room("b")->IsSearchUser());
	EXPECT_EQ(Trace(), (Events{"OnSearchUser()"}));

	ClearTrace();
	// An unreadable reply and a failed request aren't answers, so no search event is sent.
	room->OnSearchUserComplete(true, "{bad");
	room->OnSearchUserComplete(false, "[HTTP]:3100028-response:0()");
	EXPECT_TRUE(Trace().empty());
}

// Invited, on stage and closing each take a place; waiting and none don't. With limit 2, invited
// plus on stage makes 2 and the limit is reached, while waiting plus on stage makes 1 and it
// isn't. Limit 0 is reached with nobody there.
struct ConnectLimitCase {
	int limit;
	std::vector<int> states;
	bool reached;
};

// Doesn't build on ParticipantsTest, because that one has already signed in before a test could
// choose the limit.
class ConnectLimitTest : public RoomStateFixture,
			 public ::testing::WithParamInterface<ConnectLimitCase>
{
};

TEST_P(ConnectLimitTest, CountsStagePlaces)
{
	const ConnectLimitCase &c = GetParam();
	SignIn("teacher", c.limit);
	int n = 0;
	for (int state : c.states)
		AddUser("u" + std::to_string(n++), "student")->SetConnectStaus(state);
	EXPECT_EQ(room->IsConnectLimitReached(), c.reached) << c.limit << " " << n;
}

INSTANTIATE_TEST_SUITE_P(
	Participants, ConnectLimitTest,
	::testing::Values(ConnectLimitCase{2, {ConnectInvited, ConnectOnStage}, true},
			  ConnectLimitCase{2, {ConnectWaiting, ConnectOnStage}, false},
			  ConnectLimitCase{2, {ConnectClosing, ConnectOnStage, ConnectNone}, true},
			  ConnectLimitCase{0, {}, true}, ConnectLimitCase{1, {}, false}));

TEST_F(ParticipantsTest, WaitListFollowsTheConnectList)
{
	AddUser("g1", "guest");
	AddUser("g2", "guest");
	// "loginId" finds the room entry and "userId" is the RTC id that keys the waiting list.
	room->OnJoinRequest(R"({"user": {"loginId": "g1", "userId": "rg1"}})");
	room->OnRtcUserJoin("r5");
	ClearTrace();

	ConnectList(R"({"joinList": [], "waitList": [{"loginId": "g1", "userId": "rg1"},
		{"loginId": "g2", "userId": "rg2"}], "master": ""})");
	// g1 has been waiting since its join request, so only g2 changes status.
	EXPECT_EQ(Trace(), (Events{"OnConnectStatusChanged(g2,1)"}));
	EXPECT_EQ(Participants().WaitingUsers().size(), 2u);
	EXPECT_EQ(Room("g2")->GetRtcUid(), "rg2");

	ClearTrace();
	// A missing "waitList" empties the line, unlike a missing "userlist", which leaves the room as
	// it is.
	ConnectList(R"({"joinList": [], "master": ""})");
	EXPECT_TRUE(Participants().WaitingUsers().empty());
	EXPECT_EQ(Room("g1")->UserConnectStatus(), ConnectNone);
	// Once out of the line, the guest's RTC id falls back to the login id.
	EXPECT_EQ(Room("g1")->GetRtcUid(), "g1");
	// An empty join list doesn't take anyone off the RTC list.
	EXPECT_EQ(Participants().RtcUsers().count("r5"), 1u);
}

// A guest who asks again under a new RTC id waits once, under the new id.
TEST_F(ParticipantsTest, GuestWaitingAgainUnderANewRtcIdIsListedOnce)
{
	SharedUserPtr guest = AddUser("g1", "guest");
	room->OnJoinRequest(R"({"user": {"loginId": "g1", "userId": "rg1"}})");
	room->OnJoinRequest(R"({"user": {"loginId": "g1", "userId": "rg1b"}})");
	ASSERT_EQ(Participants().WaitingUsers().size(), 1u);
	// The list is keyed by RTC id, so the entry under "rg1" has to go when "rg1b" is added, or the
	// guest would wait twice.
	EXPECT_EQ(Participants().WaitingUsers().at("rg1b"), guest);

	// A connect list can bring a new id as well and must re-key the entry in the same way.
	ConnectList(R"({"joinList": [], "waitList": [{"loginId": "g1", "userId": "rg1c"}],
		"master": ""})");
	ASSERT_EQ(Participants().WaitingUsers().size(), 1u);
	EXPECT_EQ(Participants().WaitingUsers().at("rg1c"), guest);
	EXPECT_EQ(guest->GetRtcUid(), "rg1c");
	EXPECT_EQ(guest->UserConnectStatus(), ConnectWaiting);
}

// An RTC user first known by its RTC id takes over its login id: one room entry, found
// by later removals, and the stale record of that login id leaves.
TEST_F(ParticipantsTest, JoinListMovesTheRtcRecordToItsLoginId)
{
	AddUser("L9", "guest", "Old");
	room->OnRtcUserJoin("r9");
	// The join of an unknown RTC user leaves a connect list task pending; its reply is what ties
	// "r9" to a login id.
	EXPECT_NE(Helpers(*room).connectList.Task(), 0u);
	ClearTrace();

	ConnectList(R"({"joinList": [{"loginId": "L9", "userId": "r9", "nick": "Nina",
		"userType": "guest"}], "waitList": [], "master": "r9",
		"classStatus": {"paint": 1, "banned": 1}})");

	SharedUserPtr rtc = Participants().RtcUsers().at("r9");
	// The record is moved, not copied: both lists share one object, and the key "r9" is gone from
	// the room.
	EXPECT_EQ(Room("L9"), rtc);
	EXPECT_FALSE(Room("r9"));
	EXPECT_EQ(rtc->UserNickName(), "Nina");
	EXPECT_EQ(rtc->UserAccessLevel(), 1);
	EXPECT_TRUE(rtc->IsUserForbit());
	EXPECT_EQ(room->GetMainViewUid(), "r9");
	// The add follows both removals, so a view that applies the events in order ends with one L9
	// entry. Nickname, drawing, ban and main view come after the add, when that entry exists.
	EXPECT_EQ(Trace(), (Events{"OnRemoveLiveUser(L9)", "OnRemoveLiveUser(L9)",
				  "OnAddLiveUser(L9)", "OnNicknameChanged(L9,Nina)",
				  "OnRemoteDrawAccess(L9,1)", "OnForbitSpeak(L9,true)",
				  "OnEngineMainView(r9)"}));
	ExpectRoomConsistent();

	// The user has to leave the stage first, since a record on stage is kept by the logout checks.
	room->OnRtcUserLeave("r9");
	room->RemoveUser("L9");
	EXPECT_FALSE(Room("L9"));
	ExpectRoomConsistent();
}

// The record that held the login id is on stage under another RTC id, so the logout
// checks keep it: the re-key must still take it off every list, or it would stay on the
// stage where no removal by login id can find it.
TEST_F(ParticipantsTest, JoinListDisplacesARecordOnStageUnderAnotherRtcId)
{
	SharedUserPtr holder = AddUser("L9", "guest", "Old");
	// No separate RTC id is known for the guest, so this join matches the login id and puts
	// "holder" itself on stage. The next join creates a second record.
	room->OnRtcUserJoin("L9");
	room->OnRtcUserJoin("r9");
	ASSERT_EQ(holder->UserConnectStatus(), ConnectOnStage);
	ClearTrace();

	ConnectList(R"({"joinList": [{"loginId": "L9", "userId": "r9", "nick": "Nina",
		"userType": "guest"}], "waitList": [], "master": ""})");

	SharedUserPtr rtc = Participants().RtcUsers().at("r9");
	EXPECT_EQ(Room("L9"), rtc);
	EXPECT_FALSE(Room("r9"));
	// Looks for the object in all four lists, because a leftover could sit under a key the test
	// doesn't expect.
	for (const RoomParticipants::UserMap *list :
	     {&Participants().RoomUsers(), &Participants().RtcUsers(),
	      &Participants().PendingRtcUsers(), &Participants().WaitingUsers()}) {
		for (const auto &entry : *list)
			EXPECT_NE(entry.second, holder) << entry.first;
	}
	// Here the old record also leaves the stage, and that is announced before its room entry goes.
	EXPECT_EQ(Trace(),
		  (Events{"OnRemoveRtcUser(L9)", "OnRemoveLiveUser(L9)", "OnRemoveLiveUser(L9)",
			  "OnAddLiveUser(L9)", "OnNicknameChanged(L9,Nina)"}));
	ExpectRoomConsistent();

	room->OnRtcUserLeave("r9");
	room->RemoveUser("L9");
	EXPECT_FALSE(Room("L9"));
	// With r9 gone nobody may be left on stage; a forgotten "holder" would show up here.
	EXPECT_TRUE(Participants().RtcUsers().empty());
	ExpectRoomConsistent();
}

TEST_F(ParticipantsTest, RtcUsersMissingFromTheJoinListLoseTheMasterRight)
{
	room->OnRtcUserJoin("r1");
	room->UpdateMasterAccess(Participants().RtcUsers().at("r1"), true);
	ClearTrace();
	ConnectList(R"({"joinList": [], "master": ""})");
	// The 0 says that the right was taken away.
	EXPECT_EQ(Trace(), (Events{"OnRemoteMasterAccess(r1,0)"}));
	ClearTrace();
	// The right is already gone, so the same list again has nothing to report.
	ConnectList(R"({"joinList": [], "master": ""})");
	EXPECT_TRUE(Trace().empty());
}
