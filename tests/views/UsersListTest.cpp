#include "ParticipantTestSupport.h"

#include "UsersListView.h"

#include <gtest/gtest.h>

TEST_F(ParticipantListFixture, SameUserAddedTwiceGivesOneRow)
{
	SignInAs("teacher");
	Add("a", "student", "Anna");
	Add("a", "student", "Anna again");
	EXPECT_EQ(ShownNicks(), QStringList({"Self", "Anna"}));
}
