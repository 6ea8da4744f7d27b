#include "enginekit/LiveEngineUser.h"

#include <gtest/gtest.h>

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
	EXPECT_EQ(b->UserUniqueId(), "");
}
