/*
 * Tests the plain state of a user record: the role derived from the type text, setters that report
 * a change, the values of a new record, and the order used by the participant list. No engine is
 * started; records come straight from CreateLiveUser.
 */
#include "enginekit/LiveEngineUser.h"

#include <gtest/gtest.h>

#include <vector>

// The type must match exactly: a capital letter or a trailing space gives RoleUnknown, while the
// text itself is kept as set. One record serves all cases, so a known role must also give way to
// an unknown one.
TEST(LiveEngineUser, RoleFollowsUserType)
{
	struct Case {
		const char *type;
		int role;
	} cases[] = {
	    {"teacher", RoleMaster},      {"guest", RoleGuest},     {"student", RoleAudience},
	    {"assistant", RoleAssistant}, {"Teacher", RoleUnknown}, {"", RoleUnknown},
	    {"teacher ", RoleUnknown},
	};
	SharedUserPtr user = CreateLiveUser();
	for (const Case &c : cases) {
		user->SetUserType(c.type);
		EXPECT_EQ(user->GetUserRole(), c.role) << c.type;
		EXPECT_EQ(user->GetUserType(), c.type);
	}
}

// The setters return true only when the value changes, so setting an empty name on a new record
// gives false.
TEST(LiveEngineUser, ChangeReportingSetters)
{
	SharedUserPtr user = CreateLiveUser();
	EXPECT_FALSE(user->SetNickName(""));
	EXPECT_TRUE(user->SetNickName("Anna"));
	EXPECT_FALSE(user->SetNickName("Anna"));
	EXPECT_EQ(user->UserNickName(), "Anna");

	EXPECT_FALSE(user->SetForbitSpeak(false));
	EXPECT_TRUE(user->SetForbitSpeak(true));
	EXPECT_TRUE(user->IsUserForbit());

	EXPECT_EQ(user->UserAccessLevel(), 0);
	EXPECT_TRUE(user->SetDrawAccess(true));
	EXPECT_FALSE(user->SetDrawAccess(true));
	EXPECT_EQ(user->UserAccessLevel(), 1);
	EXPECT_TRUE(user->SetMasterAccess(true));
	EXPECT_EQ(user->UserAccessLevel(), 3);
	// Draw access itself changes, hence true, but master access still holds the level at 3. With
	// draw gone, dropping master below leads to 0 and not to 1.
	EXPECT_TRUE(user->SetDrawAccess(false));
	EXPECT_EQ(user->UserAccessLevel(), 3);
	EXPECT_TRUE(user->SetMasterAccess(false));
	EXPECT_EQ(user->UserAccessLevel(), 0);
}

TEST(LiveEngineUser, FreshRecordIsEmpty)
{
	SharedUserPtr a = CreateLiveUser();
	SharedUserPtr b = CreateLiveUser();
	EXPECT_NE(a, b);
	EXPECT_EQ(a->UserConnectStatus(), ConnectNone);
	EXPECT_FALSE(a->IsSelf() || a->IsAudioMute() || a->IsVideoMute() || a->IsPlaybackMuted() ||
		     a->GuestWait() || a->IsSearchUser());
	a->SetUniqueId("u1");
	a->SetRtcUid("r1");
	a->SetConnectStaus(ConnectOnStage);
	a->SetSelf(true);
	EXPECT_EQ(a->UserUniqueId(), "u1");
	EXPECT_EQ(a->GetRtcUid(), "r1");
	EXPECT_EQ(a->UserConnectStatus(), ConnectOnStage);
	EXPECT_TRUE(a->IsSelf());
	// Changes to one record must not show in another.
	EXPECT_EQ(b->UserUniqueId(), "");
}

// The participant list sorts by operator>: each record of the table comes before every
// record below it, and never before itself.
TEST(LiveEngineUser, ListOrderIsStrictAndGroupsBeforeNames)
{
	auto make = [](const char *id, const char *type, const char *nick, int status, bool self) {
		SharedUserPtr user = CreateLiveUser();
		user->SetUniqueId(id);
		user->SetUserType(type);
		user->SetNickName(nick);
		user->SetConnectStaus(status);
		user->SetSelf(self);
		return user;
	};
	// Names run against the groups on purpose: Zed, Zora and Yan stand above Abe because self,
	// teacher and on stage outrank the name. The two students called Abe differ only by id, which
	// settles the tie.
	const std::vector<SharedUserPtr> ordered = {
	    make("s", "student", "Zed", ConnectNone, true),
	    make("t", "teacher", "Zora", ConnectNone, false),
	    make("on", "student", "Yan", ConnectOnStage, false),
	    make("inv", "guest", "Xia", ConnectInvited, false),
	    make("cls", "guest", "Xib", ConnectClosing, false),
	    make("ask", "guest", "Abe", ConnectWaiting, false),
	    make("a1", "student", "Abe", ConnectNone, false),
	    make("a2", "student", "Abe", ConnectNone, false),
	    make("b", "guest", "Bea", ConnectNone, false),
	};
	for (size_t i = 0; i < ordered.size(); ++i) {
		// Sorting needs a strict order, so no record may come before itself.
		EXPECT_FALSE(*ordered[i] > *ordered[i]) << i;
		// Compares every pair in both directions, not just neighbours, so a tie or a cycle would
		// fail.
		for (size_t j = i + 1; j < ordered.size(); ++j) {
			EXPECT_TRUE(*ordered[i] > *ordered[j]) << i << " before " << j;
			EXPECT_FALSE(*ordered[j] > *ordered[i]) << j << " after " << i;
		}
	}
}
