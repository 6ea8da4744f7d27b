/*
 * Tests what a user record decides and what it writes: when a pending connect state times out,
 * when a user counts as logged out, whether the client role changed, and the JSON messages built
 * from its ids. Time is moved by EngineProbe instead of by waiting, so the limits are checked to
 * the millisecond. Messages are parsed back with jansson and compared member by member, so the
 * order of members and their spacing do not matter.
 */
#include "enginekit/LiveEngineUser.h"
#include "enginekit/testing/EngineProbe.h"

#include <jansson.h>

#include <gtest/gtest.h>

#include <functional>

// Only the two pending states expire, each back to the state it came from: an invitation to
// waiting, a closing to on stage.
TEST(LiveEngineUserJudgement, PendingConnectStatesTimeOut)
{
	struct Case {
		int status;
		bool timesOut;
		int after;
	} cases[] = {
		{ConnectNone, false, ConnectNone},         {ConnectWaiting, false, ConnectWaiting},
		{ConnectInvited, true, ConnectWaiting},    {ConnectClosing, true, ConnectOnStage},
		{ConnectOnStage, false, ConnectOnStage},
	};
	for (const Case &c : cases) {
		// A new user for each case: the clock keeps running on from case to case, and the time of
		// a state counts from when it was set.
		SharedUserPtr user = CreateLiveUser();
		user->SetConnectStaus(c.status);
		EXPECT_FALSE(user->CheckConnectTimeout()) << c.status;
		EngineProbe::AdvanceUserClock(LiveEngineUser::connectTimeoutMs - 1);
		EXPECT_FALSE(user->CheckConnectTimeout()) << c.status;
		// The limit is inclusive: one millisecond short is still pending, the exact value times
		// out.
		EngineProbe::AdvanceUserClock(1);
		EXPECT_EQ(user->CheckConnectTimeout(), c.timesOut) << c.status;
		EXPECT_EQ(user->UserConnectStatus(), c.after) << c.status;
		// A timeout is reported once, because the state it leaves behind is no longer a pending
		// one.
		EXPECT_FALSE(user->CheckConnectTimeout()) << c.status;
	}
}

TEST(LiveEngineUserJudgement, RenewedInvitationRestartsItsTime)
{
	SharedUserPtr user = CreateLiveUser();
	user->SetConnectStaus(ConnectInvited);
	EngineProbe::AdvanceUserClock(LiveEngineUser::connectTimeoutMs - 10);
	user->SetConnectStaus(ConnectWaiting);
	user->SetConnectStaus(ConnectInvited);
	// This is 10 ms past the limit of the first invitation but only 20 ms into the second.
	EngineProbe::AdvanceUserClock(20);
	EXPECT_FALSE(user->CheckConnectTimeout());
}

TEST(LiveEngineUserJudgement, LogoutAndClientRole)
{
	SharedUserPtr user = CreateLiveUser();
	EXPECT_TRUE(user->CheckUserLogout());
	user->SetConnectStaus(ConnectOnStage);
	EXPECT_FALSE(user->CheckUserLogout());
	user->SetConnectStaus(ConnectWaiting);
	EXPECT_TRUE(user->CheckUserLogout());
	// The user's own record is not reported as logged out, though the same status gave true just
	// above.
	user->SetSelf(true);
	EXPECT_FALSE(user->CheckUserLogout());

	// True means the role differs from the one last seen, which the call then remembers; asking
	// again with the same role gives false.
	EXPECT_TRUE(user->CheckRtcClientRole(ClientAudience));
	EXPECT_FALSE(user->CheckRtcClientRole(ClientAudience));
	EXPECT_TRUE(user->CheckRtcClientRole(ClientBroadcaster));
	EXPECT_FALSE(user->CheckRtcClientRole(ClientBroadcaster));
}

namespace {

// Rejecting duplicates makes a message that writes a member twice fail to parse. The caller owns
// the returned root and must release it.
json_t *Parse(const std::string &text)
{
	json_error_t error;
	json_t *root = json_loads(text.c_str(), JSON_REJECT_DUPLICATES, &error);
	EXPECT_NE(root, nullptr) << text;
	return root;
}

// Follows a dotted path and gives the value as text, so one table can hold strings, numbers and
// booleans. For "user.loginId" the first pass steps into "user" and the second looks up "loginId".
// An integer 1 and the string "1" both read as "1"; an absent member, or a value of another type,
// gives "<missing>".
std::string Text(json_t *root, const char *path)
{
	json_t *value = root;
	std::string rest = path;
	while (value) {
		size_t dot = rest.find('.');
		// Gives null for an absent member or a value that is not an object, which ends the walk.
		value = json_object_get(value, rest.substr(0, dot).c_str());
		if (dot == std::string::npos)
			break;
		rest = rest.substr(dot + 1);
	}
	if (json_is_string(value))
		return json_string_value(value);
	if (json_is_integer(value))
		return std::to_string(json_integer_value(value));
	if (json_is_boolean(value))
		return json_is_true(value) ? "true" : "false";
	return "<missing>";
}

} // namespace

// Each payload is JSON with the members docs/room-protocol.md gives, carrying the values
// passed and the record's ids; texts with quotes and non-ASCII survive.
TEST(LiveEngineUserJudgement, PayloadsCarryTheirValues)
{
	SharedUserPtr user = CreateLiveUser();
	// The quote must be escaped for the message to parse. The login id and the RTC id differ, so a
	// message that carries the wrong one of them is noticed.
	user->SetUniqueId("login\"7");
	user->SetRtcUid("rtc7");
	user->SetNickName("Lehrerin Ä");
	user->SetUserType("guest");

	// Only the members listed are compared; further ones in the message go unchecked.
	struct Case {
		std::function<std::string()> build;
		std::vector<std::pair<const char *, const char *>> members;
	} cases[] = {
		{[&] { return user->GenLoginMsg("c1", "100"); },
		 {{"EVENT", "LOGIN"}, {"roomId", "c1"}, {"channelId", "100"},
		  {"userId", "login\"7"}, {"nick", "Lehrerin Ä"}, {"userType", "guest"}}},
		{[&] { return user->GenRequestConnectMsg(true); },
		 {{"user.loginId", "login\"7"}, {"user.userId", "rtc7"}, {"status", "1"}}},
		{[&] { return user->GenRequestConnectMsg(false); }, {{"status", "0"}}},
		{[&] { return user->GenSendConnectMsg("c1", "100", true); },
		 {{"roomId", "c1"}, {"user.userId", "login\"7"}, {"needAnswer", "1"}}},
		{[&] { return user->GenSendConnectMsg("c1", "100", false); }, {{"needAnswer", "0"}}},
		{[&] { return user->GenAnswerConnectMsg(false); },
		 {{"userId", "login\"7"}, {"status", "0"}}},
		{[&] { return user->GenHangupConnectMsg("c1"); },
		 {{"roomId", "c1"}, {"user.userId", "rtc7"}}},
		{[&] { return user->GenCloseConnectMsg("c1", false); },
		 {{"EVENT", "TEACHER_SET_PERMISSION"}, {"userId", "login\"7"}, {"type", "voice"},
		  {"status", "0"}, {"mediaType", "audio"}}},
		{[&] { return user->GenSetMainViewMsg("c1"); }, {{"roomId", "c1"}, {"userId", "rtc7"}}},
		{[&] { return user->GenAccessMsg("c1", "s9", "paint", true); },
		 {{"EVENT", "TEACHER_SET_PERMISSION"}, {"sessionId", "s9"}, {"userId", "login\"7"},
		  {"type", "paint"}, {"status", "1"}}},
		{[&] { return user->GenForbitSpeakMsg("c1", "100", true); },
		 {{"EVENT", "ADD_SHIELD"}, {"data.userId", "login\"7"}}},
		{[&] { return user->GenForbitSpeakMsg("c1", "100", false); },
		 {{"EVENT", "REMOVE_SHIELD"}}},
		{[&] { return user->GenKickMsg("c1", "100"); },
		 {{"EVENT", "KICK"}, {"user.userId", "login\"7"}}},
		{[&] { return user->GenMuteMediaMsg("c1", "video", true); },
		 {{"EVENT", "MuteUserMedia"}, {"userId", "login\"7"}, {"type", "video"},
		  {"mute", "true"}}},
	};
	for (const Case &c : cases) {
		std::string text = c.build();
		json_t *root = Parse(text);
		for (const auto &member : c.members)
			EXPECT_EQ(Text(root, member.first), member.second) << text;
		// Text returns copies, so nothing refers to the tree any more.
		json_decref(root);
	}
}
