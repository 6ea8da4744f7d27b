/*
 * Tests how participants move between the room, the connect line and the stage, and what that does
 * to the main view and the mixed stream. A test signs in, brings participants into a state, clears
 * the recorded traces and then calls a room slot or operation. It compares complete lists of
 * events, queued messages and engine calls, so an extra or reordered entry fails as well as a
 * missing one. In the traces a connect status is a number: 0 is ConnectNone, 1 ConnectWaiting and
 * 4 ConnectOnStage.
 */
#include "RoomFixture.h"
#include "RoomHelpers.h"

#include <enginekit/testing/EngineProbe.h>

namespace {

using Events = std::vector<std::string>;
using Texts = std::vector<std::string>;

class StageTest : public RoomStateFixture {
protected:
	// The engine's mix layout calls since the last clear.
	static Texts MixCalls()
	{
		Texts calls;
		for (const std::string &call : EngineProbe::Calls()) {
			// rfind with position 0 tests for a prefix, so the arguments that follow the name
			// don't matter.
			if (call.rfind("UpdateMixStreamLayout", 0) == 0 ||
			    call.rfind("SetRTCClientRole", 0) == 0)
				calls.push_back(call);
		}
		return calls;
	}
};

} // namespace

TEST_F(StageTest, JoinRequestPutsAKnownGuestInTheConnectLine)
{
	SignIn("teacher");
	// A request from someone the room doesn't list is dropped: no record, no event.
	room->OnJoinRequest(R"({"user": {"loginId": "nobody", "userId": "r0"}})");
	EXPECT_TRUE(Trace().empty());
	EXPECT_TRUE(Participants().WaitingUsers().empty());

	SharedUserPtr guest = AddUser("g1", "guest");
	ClearTrace();
	// loginId finds the participant and userId becomes its RTC id, which is also its key in the
	// waiting list.
	room->OnJoinRequest(R"({"user": {"loginId": "g1", "userId": "rg1"}})");
	EXPECT_EQ(Trace(), (Events{"OnConnectStatusChanged(g1,1)", "OnJoinRequest(g1)",
				  "OnUserActive(g1,WAIT)"}));
	EXPECT_EQ(Participants().WaitingUsers().at("rg1"), guest);
	EXPECT_EQ(guest->GetRtcUid(), "rg1");

	ClearTrace();
	// Leaving the line is announced by RTC id alone. The record then falls back to its unique id,
	// so "rg1" becomes "g1" again.
	room->OnJoinLeave(R"({"user": {"userId": "rg1"}})");
	EXPECT_EQ(Trace(), (Events{"OnConnectStatusChanged(g1,0)", "OnJoinLeave(g1)"}));
	EXPECT_TRUE(Participants().WaitingUsers().empty());
	EXPECT_EQ(guest->GetRtcUid(), "g1");
}

// Accepting (status 1) leaves the guest invited, since it is not on stage until it joins the
// channel. Declining (status 0) puts it back to waiting, and an answer from an unknown id changes
// nothing.
TEST_F(StageTest, InvitationAnswers)
{
	SignIn("teacher");
	struct Case {
		const char *answer;
		Events events;
		int status;
	} cases[] = {
		{R"({"userId": "g1", "status": 1})", {"OnRemoteInviteAnswer(g1,true)"}, ConnectInvited},
		{R"({"userId": "g1", "status": 0})",
		 {"OnConnectStatusChanged(g1,1)", "OnRemoteInviteAnswer(g1,false)"}, ConnectWaiting},
		{R"({"userId": "other", "status": 0})", {}, ConnectInvited},
	};
	SharedUserPtr guest = AddUser("g1", "guest");
	for (const Case &c : cases) {
		// Every row starts from the same invited state, because the previous answer may have
		// changed it.
		guest->SetConnectStaus(ConnectInvited);
		guest->SetGuestWait(true);
		ClearTrace();
		room->OnJoinAnswer(c.answer);
		EXPECT_EQ(Trace(), c.events) << c.answer;
		EXPECT_EQ(guest->UserConnectStatus(), c.status) << c.answer;
	}
}

// waiting and status describe the local guest before the response arrives; events and sent are
// what the response must cause.
struct InvitationCase {
	const char *response;
	bool waiting;
	int status;
	Events events;
	Texts sent;
};

class InvitationTest : public RoomStateFixture, public ::testing::WithParamInterface<InvitationCase>
{
};

TEST_P(InvitationTest, AtTheGuest)
{
	const InvitationCase &c = GetParam();
	SignIn("guest");
	// Gives the last case a listed participant, so its response is ignored for being addressed to
	// someone else and not for naming an unknown user.
	AddUser("someone", "guest");
	SharedUserPtr self = room->GetLocalUser();
	self->SetGuestWait(c.waiting);
	self->SetConnectStaus(c.status);
	ClearTrace();
	room->OnJoinResponse(c.response);
	EXPECT_EQ(Trace(), c.events) << c.response << c.status;
	EXPECT_EQ(Sent(), c.sent) << c.response << c.status;
}

// An invitation that needs an answer is accepted without asking if the guest already waits with a
// raised request or is on stage; otherwise the local user is asked and nothing is sent yet. With
// needAnswer 0 the teacher has granted a request, so the guest goes straight on to a joinRequest
// with status 0.
INSTANTIATE_TEST_SUITE_P(
	Stage, InvitationTest,
	::testing::Values(
		InvitationCase{R"({"needAnswer": 1, "user": {"userId": "self"}})", true, ConnectWaiting, {},
			       {R"(joinAnswer:{"userId": "self", "status": 1})"}},
		InvitationCase{R"({"needAnswer": 1, "user": {"userId": "self"}})", false, ConnectOnStage, {},
			       {R"(joinAnswer:{"userId": "self", "status": 1})"}},
		InvitationCase{R"({"needAnswer": 1, "user": {"userId": "self"}})", false, ConnectNone,
			       {"OnLocalInviteRequest()"}, {}},
		InvitationCase{R"({"needAnswer": 0, "user": {"userId": "self"}})", false, ConnectNone,
			       {"OnLocalConnectResponse()"},
			       {R"(joinRequest:{"user": {"loginId": "self", "userId": "self", "nick": "Self"}, "status": 0})"}},
		InvitationCase{R"({"needAnswer": 1, "user": {"userId": "someone"}})", true, ConnectWaiting, {}, {}}));

TEST_F(StageTest, SendingOperationsSetTheirStatesAndQueueTheirMessages)
{
	SignIn("teacher");
	SharedUserPtr guest = AddUser("g1", "guest");
	room->SendConnect(guest, true);
	EXPECT_EQ(guest->UserConnectStatus(), ConnectInvited);
	room->OnRtcUserJoin("g1");
	// Gives the guest the main view, so that closing its connection also has to hand the view
	// back: CloseConnect queues the permission message first and then the switchView to "self".
	room->CheckMainView("g1");
	room->CloseConnect(guest);
	EXPECT_EQ(guest->UserConnectStatus(), ConnectClosing);
	EXPECT_EQ(Sent(), (Texts{
		R"(joinResponse:{"roomId": "c100002", "channelId": "100002", "user": {"userId": "g1"}, "needAnswer": 1})",
		R"(message:{"EVENT": "TEACHER_SET_PERMISSION", "roomId": "c100002", "userId": "g1", "type": "voice", "status": "0", "mediaType": "video"})",
		R"(switchView:{"roomId": "c100002", "userId": "self"})"}));
	// Acknowledges the messages front first until the queue is empty; the main view is checked
	// after that.
	while (AckFront()) {
	}
	EXPECT_EQ(room->GetMainViewUid(), "self");
	EXPECT_EQ(Trace().back(), "OnEngineMainView(self)");
}

TEST_F(StageTest, HangUpSwitchesTheLocalGuestToAudience)
{
	SignIn("guest");
	SharedUserPtr self = room->GetLocalUser();
	// Puts the guest on stage first, since a switch to audience from the audience would reach
	// neither the engine nor the trace.
	room->SwitchRtcClientRole(self, 1);
	EngineProbe::ClearCalls();
	ClearTrace();
	room->HangupConnect(self);
	EXPECT_EQ(Sent(), (Texts{R"(joinLeave:{"roomId": "c100002", "user": {"userId": "self"}})"}));
	EXPECT_EQ(MixCalls(), (Texts{"SetRTCClientRole(2)"}));
	EXPECT_EQ(Trace(), (Events{"OnLocalRtcRole(2)", "OnConnectStatusChanged(self,1)"}));
}

// The argument 1 asks for the stage and becomes engine role 1; 0 asks for the audience and becomes
// engine role 2.
TEST_F(StageTest, ClientRoleSwitchesOnlyForTheLocalRecord)
{
	SignIn("guest");
	SharedUserPtr self = room->GetLocalUser();
	SharedUserPtr other = AddUser("g2", "guest");
	self->SetGuestWait(true);
	EngineProbe::ClearCalls();
	ClearTrace();

	room->SwitchRtcClientRole(self, 1);
	EXPECT_EQ(self->UserConnectStatus(), ConnectOnStage);
	EXPECT_FALSE(self->GuestWait());
	room->SwitchRtcClientRole(self, 0);
	EXPECT_EQ(self->UserConnectStatus(), ConnectWaiting);
	// Repeating the current role, or naming another participant's record, must cause no engine
	// call and no event: the lists below hold two switches, not four.
	room->SwitchRtcClientRole(self, 0);
	room->SwitchRtcClientRole(other, 1);
	EXPECT_EQ(MixCalls(), (Texts{"SetRTCClientRole(1)", "SetRTCClientRole(2)"}));
	EXPECT_EQ(Trace(), (Events{"OnLocalRtcRole(1)", "OnConnectStatusChanged(self,4)",
				  "OnLocalRtcRole(2)", "OnConnectStatusChanged(self,1)"}));
	EXPECT_EQ(other->UserConnectStatus(), ConnectWaiting);
}

TEST_F(StageTest, UnknownRtcUserIsCreatedOnStageAndLookedUp)
{
	SignIn("teacher");
	// No lookup runs yet; the task id becomes nonzero once a user whom the room doesn't know
	// appears in the channel.
	EXPECT_EQ(Helpers(*room).connectList.Task(), 0u);
	room->OnRtcUserJoin("r7");
	SharedUserPtr user = Participants().RtcUsers().at("r7");
	EXPECT_EQ(Room("r7"), user);
	EXPECT_EQ(user->UserConnectStatus(), ConnectOnStage);
	// The new record is announced to the room's list before the channel's, so a listener has the
	// participant before its stage entry.
	EXPECT_EQ(Trace(), (Events{"OnConnectStatusChanged(r7,4)", "OnAddLiveUser(r7)",
				  "OnAddRtcUser(r7)"}));
	EXPECT_NE(Helpers(*room).connectList.Task(), 0u);
}

TEST_F(StageTest, LeavingTheChannelAndComingBack)
{
	SignIn("teacher");
	// after is the connect status once the user has left the channel; pending tells whether its
	// record is kept under the RTC id for a return. A student falls to none and a guest to
	// waiting, both kept, while a user without a type is not.
	struct Case {
		const char *type;
		int after;
		bool pending;
	} cases[] = {{"student", ConnectNone, true}, {"guest", ConnectWaiting, true},
		     {"", ConnectWaiting, false}};
	for (const Case &c : cases) {
		SharedUserPtr user = AddUser(std::string("u-") + c.type, c.type);
		std::string rtcId = "r-" + std::string(c.type);
		user->SetRtcUid(rtcId);
		room->OnJoinRequest(QString::fromStdString(
			R"({"user": {"loginId": "u-)" + std::string(c.type) + R"(", "userId": ")" +
			rtcId + "\"}}"));
		room->OnRtcUserJoin(QString::fromStdString(rtcId));
		// Muted on purpose, so the check below shows that leaving the channel resets the mute
		// state.
		room->OnRtcMuteAudio(QString::fromStdString(rtcId), true);
		ClearTrace();
		room->OnRtcUserLeave(QString::fromStdString(rtcId));
		EXPECT_EQ(user->UserConnectStatus(), c.after) << c.type;
		EXPECT_FALSE(user->IsAudioMute()) << c.type;
		EXPECT_EQ(Participants().PendingRtcUsers().count(rtcId), c.pending ? 1u : 0u)
		    << c.type;
		EXPECT_EQ(Trace().back(), "OnRemoveRtcUser(u-" + std::string(c.type) + ")");
		EXPECT_TRUE(Room(user->UserUniqueId()));
	}
	// The pending record is recognised as the same participant when it comes back.
	SharedUserPtr guest = Room("u-guest");
	// An unknown RTC id would get a new record, as "r7" does above; comparing the pointers proves
	// that the old one is used again.
	room->OnRtcUserJoin("r-guest");
	EXPECT_EQ(Participants().RtcUsers().at("r-guest"), guest);
	EXPECT_EQ(guest->UserConnectStatus(), ConnectOnStage);
	EXPECT_EQ(Participants().PendingRtcUsers().count("r-guest"), 0u);
}

// Mute and volume events for an id outside the channel are dropped without an event or a new
// record.
TEST_F(StageTest, RtcMediaEventsOnlyForUsersInTheChannel)
{
	SignIn("teacher");
	room->OnRtcUserJoin("r1");
	ClearTrace();
	room->OnRtcMuteVideo("r1", true);
	room->OnRtcAudioVolume("r1", 37);
	room->OnRtcMuteAudio("nobody", true);
	room->OnRtcAudioVolume("nobody", 5);
	EXPECT_EQ(Trace(), (Events{"OnRemoteMuteVideo(r1,true)", "OnRemoteAudioVolume(r1,37)"}));
	EXPECT_TRUE(Participants().RtcUsers().at("r1")->IsVideoMute());

	ClearTrace();
	// Clearing the channel gives a single event, with no removal event for the users one by one.
	room->OnClearRtcUsers();
	EXPECT_TRUE(Participants().RtcUsers().empty());
	EXPECT_EQ(Trace(), (Events{"OnClearRtcUsers()"}));
}

TEST_F(StageTest, MixLayoutPutsTheMainViewInSlotZero)
{
	SignIn("teacher");
	room->OnRtcUserJoin("A");
	room->OnRtcUserJoin("B");
	// The layout follows the order of the RtcUsers container, which need not be the order of
	// joining, so the names are taken from an iteration: a is the first key, b the second.
	std::string a, b;
	for (const auto &entry : Participants().RtcUsers())
		(a.empty() ? a : b) = entry.first;

	EngineProbe::ClearCalls();
	room->UpdateMixLayout();
	room->CheckMainView(b);
	room->UpdateMixLayout();
	room->CheckMainView("");
	Participants().RtcUsers().at(a)->SetUserType("teacher");
	room->UpdateMixLayout();
	// The base order is the host, a, b, and the main view trades places with slot zero. With b as
	// the main view, (self,a,b) becomes (b,a,self). With no main view set, a teacher in the
	// channel takes the slot, giving (a,self,b).
	EXPECT_EQ(MixCalls(), (Texts{"UpdateMixStreamLayout(self," + a + "," + b + ")",
				     "UpdateMixStreamLayout(" + b + "," + a + ",self)",
				     "UpdateMixStreamLayout(" + a + ",self," + b + ")"}));
}

// A guest's engine gets neither a layout nor a role call when others come and go; with a teacher
// signed in, the same events update the mix.
TEST_F(StageTest, MixLayoutIsTheMastersOnly)
{
	SignIn("guest");
	room->OnRtcUserJoin("A");
	room->OnRtcUserLeave("A");
	EXPECT_TRUE(MixCalls().empty());
}

// A participant who leaves the channel for good goes from every list at once and nothing is
// offered for it: one known only to the channel, and one the room said had left while it
// was on stage. One who only leaves the stage stays in the room, its request answered.
TEST_F(StageTest, ADepartedParticipantGoesAtOnce)
{
	SignIn("teacher");
	room->OnRtcUserJoin("r9");
	ClearTrace();
	// "r9" came in through the channel and was in no users list, so no room entry outlives its
	// leaving: the status goes to 0 and it is removed from both lists.
	room->OnRtcUserLeave("r9");
	EXPECT_EQ(Trace(), (Events{"OnConnectStatusChanged(r9,0)", "OnRemoveRtcUser(r9)",
				  "OnRemoveLiveUser(r9)"}));
	EXPECT_FALSE(Room("r9"));
	EXPECT_EQ(Participants().PendingRtcUsers().count("r9"), 0u);

	// Both guests go through the same steps, with RTC ids "rg1" and "rg2"; just the LOGOUT
	// message, sent while g1 is on stage, makes the difference.
	struct Case {
		const char *id;
		bool loggedOut;
	} cases[] = {{"g1", true}, {"g2", false}};
	for (const Case &c : cases) {
		const std::string id = c.id, rtcId = "r" + id;
		SharedUserPtr guest = AddUser(id, "guest");
		room->OnJoinRequest(QString::fromStdString(R"({"user": {"loginId": ")" + id +
							   R"(", "userId": ")" + rtcId + "\"}}"));
		// Raised by hand, so that the final check for g2 would notice a flag left standing.
		guest->SetGuestWait(true);
		room->OnRtcUserJoin(QString::fromStdString(rtcId));
		if (c.loggedOut) {
			room->OnMessage(QString::fromStdString(R"({"EVENT": "LOGOUT", "userId": ")" +
							       id + R"(", "onlineUserNumber": 1})"));
			EXPECT_TRUE(Room(id)) << "on stage it stays listed";
		}
		ClearTrace();
		// For g1 this completes the logout that was held back while it was on stage: status 0, and
		// gone from both lists. g2 returns to waiting with status 1 and keeps its record.
		room->OnRtcUserLeave(QString::fromStdString(rtcId));
		if (c.loggedOut) {
			EXPECT_EQ(Trace(), (Events{"OnConnectStatusChanged(" + id + ",0)",
						  "OnRemoveRtcUser(" + id + ")",
						  "OnRemoveLiveUser(" + id + ")"}));
			EXPECT_FALSE(Room(id));
			EXPECT_EQ(Participants().PendingRtcUsers().count(rtcId), 0u);
		} else {
			EXPECT_EQ(Trace(), (Events{"OnConnectStatusChanged(" + id + ",1)",
						  "OnRemoveRtcUser(" + id + ")"}));
			EXPECT_EQ(Room(id), guest);
			EXPECT_EQ(guest->UserConnectStatus(), ConnectWaiting);
			EXPECT_FALSE(guest->GuestWait()) << "its old request shows as a raised hand";
		}
	}
}

// The room's main view goes into the mix; when its user leaves the channel, the host takes
// the main view back before the user's tile goes, tells the room and mixes itself large.
TEST_F(StageTest, TheHostTakesTheMainViewBackFromAUserWhoLeaves)
{
	SignIn("teacher");
	room->OnRtcUserJoin("A");
	room->OnRtcUserJoin("B");
	EngineProbe::ClearCalls();
	// A switch announced by the room must reach the mix as well, with A in slot zero. Just the
	// start of the call is compared, leaving the order of the others open.
	room->OnSwicthView(R"({"userId": "A"})");
	EXPECT_EQ(room->GetMainViewUid(), "A");
	ASSERT_FALSE(MixCalls().empty());
	EXPECT_EQ(MixCalls().back().rfind("UpdateMixStreamLayout(A,", 0), 0u) << MixCalls().back();

	EngineProbe::ClearCalls();
	ClearTrace();
	room->OnRtcUserLeave("A");
	EXPECT_EQ(room->GetMainViewUid(), "self");
	EXPECT_EQ(Trace(), (Events{"OnEngineMainView(self)", "OnConnectStatusChanged(A,0)",
				  "OnRemoveRtcUser(A)", "OnRemoveLiveUser(A)"}));
	// One single layout update is expected, already without A; a second one would mean that the
	// mix was rebuilt both for the view change and for the leaving.
	EXPECT_EQ(MixCalls(), (Texts{"UpdateMixStreamLayout(self,B)"}));
	EXPECT_EQ(Sent().back(), R"(switchView:{"roomId": "c100002", "userId": "self"})");
}
