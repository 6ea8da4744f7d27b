/*
 * Feeds JSON texts to the room client's slots and checks the events raised, the participants'
 * state, the log lines and what is sent out. Deliver is the usual path: it clears the trace, hands
 * over one message, drains, and returns the events as texts such as "OnAddLiveUser(g1)". Each test
 * starts signed in as a teacher with the engine forced inactive, and signs in as a guest or forces
 * the engine active where a rule depends on it.
 */
#include "LogCapture.h"
#include "RoomFixture.h"
#include "RoomHelpers.h"

#include <enginekit/testing/EngineProbe.h>

#include <functional>

namespace {

using Events = std::vector<std::string>;

class InboundTest : public RoomStateFixture {
protected:
	void SetUp() override
	{
		RoomStateFixture::SetUp();
		SignIn("teacher");
		EngineProbe::ForceActive(0);
	}
	void TearDown() override
	{
		// The forced engine state is not held by the fixture, so it is put back here before the
		// base teardown.
		EngineProbe::ForceActive(-1);
		RoomStateFixture::TearDown();
	}
	Events Deliver(const std::string &message)
	{
		// Clearing first means the result holds only what this message caused, and draining before
		// the read lets work it queued add its events.
		ClearTrace();
		room->OnMessage(QString::fromStdString(message));
		Drain();
		return Trace();
	}
};

} // namespace

TEST_F(InboundTest, LoginAndLogout)
{
	// A user whose source is "chatroom" is not added to the room and raises no event, yet the head
	// count in the message is still taken over.
	EXPECT_EQ(Deliver(R"({"EVENT": "LOGIN", "onlineUserNumber": 5,
		"user": {"userId": "c1", "userSource": "chatroom", "nick": "C"}})"), Events{});
	EXPECT_FALSE(Room("c1"));
	EXPECT_EQ(room->GetRoomStatus(), 5);

	// A login that names the local user must not overwrite its own record: the nick stays "Self"
	// although the message says "Renamed".
	EXPECT_EQ(Deliver(R"({"EVENT": "LOGIN", "onlineUserNumber": 6,
		"user": {"userId": "self", "nick": "Renamed"}})"), Events{});
	EXPECT_EQ(room->GetLocalUser()->UserNickName(), "Self");

	EXPECT_EQ(Deliver(R"({"EVENT": "LOGIN", "onlineUserNumber": 7,
		"user": {"userId": "g1", "nick": "Gus", "userType": "guest"}})"),
		  Events{"OnAddLiveUser(g1)"});
	// A guest who has just logged in starts out waiting, not on stage.
	EXPECT_EQ(Room("g1")->UserConnectStatus(), ConnectWaiting);

	EXPECT_EQ(Deliver(R"({"EVENT": "LOGOUT", "onlineUserNumber": 6, "userId": "g1"})"),
		  Events{"OnRemoveLiveUser(g1)"});
	// The logout carries its own head count, which replaces the 7 from the guest's login.
	EXPECT_EQ(room->GetRoomStatus(), 6);
}

TEST_F(InboundTest, MessageTable)
{
	SharedUserPtr g1 = AddUser("g1", "guest", "Gus");
	// What the rows leave in g1's record: its nick and its chat ban.
	struct Case {
		const char *message;
		Events events;
		// The default fits only the rows before SET_NICK. The rows after it have to say "Gil",
		// since the record keeps the new nick.
		const char *nick = "Gus";
		bool banned = false;
	} cases[] = {
		{R"({"EVENT": "RELOGIN", "user": {"userId": "g1"}})", {}},
		{R"({"EVENT": "KICK", "user": {"userId": "g1"}})", {}},
		{R"({"EVENT": "KICK", "user": {"userId": "self"}})", {"OnRoomExit(0)"}},
		{R"({"EVENT": "RELOGIN", "user": {"userId": "self"}})", {"OnRoomExit(1)"}},
		{R"({"EVENT": "SET_NICK", "userId": "g1", "nick": "Gil"})",
		 {"OnNicknameChanged(g1,Gil)"}, "Gil"},
		{R"({"EVENT": "SET_NICK", "userId": "nobody", "nick": "N"})", {}, "Gil"},
		{R"({"EVENT": "ADD_SHIELD", "data": {"userId": "g1"}})", {"OnForbitSpeak(g1,true)"},
		 "Gil", true},
		{R"({"EVENT": "REMOVE_SHIELD", "data": {"userId": "g1"}})",
		 {"OnForbitSpeak(g1,false)"}, "Gil", false},
		{R"({"EVENT": "S_QUESTION", "user": {"userId": "g1"}})",
		 {"OnUserActive(g1,S_QUESTION)"}, "Gil"},
		{R"({"EVENT": "onSliceOpen", "data": {"autoId": 0, "pageId": 1, "step": 0}})", {}, "Gil"},
		{R"({"EVENT": "onSliceDraw"})", {}, "Gil"},
		{R"({"EVENT": "onSliceID", "data": {"pptAndVedioPosition": 1}})", {}, "Gil"},
		{R"({"EVENT": "changeVideoAndPPTPosition", "status": 0})", {"OnRoomCenterView(0)"},
		 "Gil"},
		{R"({"EVENT": "LOGOUT_EXCEED"})", {}, "Gil"},
	};
	// The rows run in order on the same g1, so each one starts from what the last one left:
	// ADD_SHIELD sets the ban and the next row lifts it. Reordering the rows changes the expected
	// values.
	for (const Case &c : cases) {
		EXPECT_EQ(Deliver(c.message), c.events) << c.message;
		EXPECT_EQ(g1->UserNickName(), c.nick) << c.message;
		EXPECT_EQ(g1->IsUserForbit(), c.banned) << c.message;
	}
}

// Page messages wait for the engine, except the start of a document, which opens it.
TEST_F(InboundTest, DocumentMessagesFollowTheEngine)
{
	const std::string start =
		R"({"EVENT": "onSliceStart", "data": {"autoId": 0, "pageId": 2, "step": 0}})";
	Events inactive = Deliver(start);
	// Even with the engine inactive the start of a document raises two events, the raw message
	// first and then the load.
	ASSERT_EQ(inactive.size(), 2u);
	EXPECT_EQ(inactive[0], "OnRecvDocSockMsg(" + start + ")");
	// rfind with position 0 can match only at the start, so this compares the event's name and
	// leaves its arguments open.
	EXPECT_EQ(inactive[1].rfind("OnLoadDocument(", 0), 0u);

	EngineProbe::ForceActive(1);
	// The same message raises nothing in MessageTable, where the engine is inactive. Here it
	// raises two events.
	EXPECT_EQ(Deliver(R"({"EVENT": "onSliceOpen", "data": {"autoId": 0, "pageId": 1, "step": 0}})").size(), 2u);
	EXPECT_EQ(Deliver(R"({"EVENT": "onSliceID", "data": {"pptAndVedioPosition": 1}})").back(),
		  "OnRoomCenterView(1)");
	// Without "data" there is no position to apply, so one event is left instead of a closing
	// OnRoomCenterView.
	EXPECT_EQ(Deliver(R"({"EVENT": "onSliceID"})").size(), 1u);
	EXPECT_EQ(Deliver(R"({"EVENT": "onSliceControl"})").size(), 1u);
}

TEST_F(InboundTest, PermissionStatusReadsAsANumber)
{
	SharedUserPtr guest = AddUser("g1", "guest");
	struct Case {
		const char *status;
		int level;
	} cases[] = {{R"("status": "1")", 1}, {R"("status": "0")", 0}, {R"("status": "0x1")", 1},
		     {R"("status": "x")", 0},   {R"("status": "01")", 1}, {"\"other\": 1", 0},
		     {R"("status": 1)", 0}};
	// The status is text read as a number, so "0x1" and "01" both give 1. The rows share one
	// guest: "x" and the missing member each follow a row that left level 1, so their 0 is a real
	// loss of the right. The last row starts from 0 and shows that a bare number 1 grants nothing.
	for (const Case &c : cases) {
		Deliver(std::string(R"({"EVENT": "TEACHER_SET_PERMISSION", "userId": "g1", "type": "paint", )") +
			c.status + "}");
		EXPECT_EQ(guest->UserAccessLevel(), c.level) << c.status;
	}
	// The "speaker" permission raises g1 to level 3 and also makes it the speaker that the command
	// side reports.
	EXPECT_EQ(Deliver(R"({"EVENT": "TEACHER_SET_PERMISSION", "userId": "g1", "type": "speaker", "status": "1"})"),
		  Events{"OnRemoteMasterAccess(g1,3)"});
	EXPECT_EQ(Helpers(*room).commands.SpeakerUserId(), "g1");
}

TEST_F(InboundTest, VoicePermissionSwitchesTheLocalGuest)
{
	SignIn("guest");
	SharedUserPtr self = room->GetLocalUser();
	// The master right is given first so that there is one to lose: the voice permission takes it
	// away, then switches the RTC role, then puts the guest on stage. The three events must come
	// in that order.
	self->SetMasterAccess(true);
	EXPECT_EQ(Deliver(R"({"EVENT": "TEACHER_SET_PERMISSION", "userId": "self", "type": "voice", "status": "1"})"),
		  (Events{"OnLocalMasterAccess(0)", "OnLocalRtcRole(1)",
			 "OnConnectStatusChanged(self,4)"}));
	EXPECT_EQ(self->UserConnectStatus(), ConnectOnStage);
}

TEST_F(InboundTest, RaisedHands)
{
	SharedUserPtr guest = AddUser("g1", "guest");
	const char *raise = R"({"EVENT": "TEACHER_SET_PERMISSION", "userId": "g1", "type": "specialRaiseHand", "status": "1"})";
	const char *lower = R"({"EVENT": "TEACHER_SET_PERMISSION", "userId": "g1", "type": "specialRaiseHand", "status": "0"})";
	// Raising a hand leaves the connect status at 1 and only sets the wait flag, so the status
	// event repeats the old value. The WAIT activity comes with raising, not with lowering.
	EXPECT_EQ(Deliver(raise), (Events{"OnConnectStatusChanged(g1,1)", "OnUserActive(g1,WAIT)"}));
	EXPECT_TRUE(guest->GuestWait());
	// The flag already has this value, so a repeated message raises no event. The same holds for
	// the second lowering below.
	EXPECT_EQ(Deliver(raise), Events{});
	EXPECT_EQ(Deliver(lower), Events{"OnConnectStatusChanged(g1,1)"});
	EXPECT_FALSE(guest->GuestWait());
	EXPECT_EQ(Deliver(lower), Events{});

	SharedUserPtr student = AddUser("s1", "student");
	// A raised hand counts for guests: the same message for a student raises nothing.
	EXPECT_EQ(Deliver(R"({"EVENT": "TEACHER_SET_PERMISSION", "userId": "s1", "type": "specialRaiseHand", "status": "1"})"),
		  Events{});

	SignIn("guest");
	SharedUserPtr self = room->GetLocalUser();
	// Waiting with the hand up is the state of a local guest who has asked to connect. Lowering
	// the hand from outside then counts as a failed request, which is reported before the status
	// event.
	self->SetConnectStaus(ConnectWaiting);
	self->SetGuestWait(true);
	EXPECT_EQ(Deliver(R"({"EVENT": "TEACHER_SET_PERMISSION", "userId": "self", "type": "specialRaiseHand", "status": "0"})"),
		  (Events{"OnLocalConnectFailed()", "OnConnectStatusChanged(self,1)"}));
}

TEST_F(InboundTest, MuteMessagesForTheLocalUserOnly)
{
	ClearTrace();
	// A mute message addressed to g1 must leave the local devices alone, so no event may appear.
	room->OnMuteUserMedia(R"({"userId": "g1", "type": "video", "mute": true})");
	EXPECT_TRUE(Trace().empty());
	room->OnMuteUserMedia(R"({"userId": "self", "type": "video", "mute": true})");
	room->OnMuteUserMedia(R"({"userId": "self", "type": "audio", "mute": true})");
	EXPECT_EQ(Trace(), (Events{"OnLocalMuteVideo(true)", "OnLocalMuteAudio(true)"}));
	// The event alone would not show that the engine was told, so the call itself is checked too.
	EXPECT_TRUE(EngineProbe::WasCalled("MuteLocalVideoSource"));

	ClearTrace();
	// The two slots read different shapes: the view switch takes "userId" at the top level, the
	// page switch a numeric "pageId" inside "data".
	room->OnSwicthView(R"({"userId": "r2"})");
	room->OnSwitchPage(R"({"data": {"pageId": 4}})");
	EXPECT_EQ(Trace(), (Events{"OnEngineMainView(r2)", "OnSwitchDocPage(4)"}));
}

// Malformed messages change nothing and leave one log line each. The local user is a
// guest on stage with the master right and the other guest may draw, so a member of the
// wrong type read as 0 or "" would show as a lost right, a status change or an event.
TEST_F(InboundTest, MalformedMessagesAreIgnoredWithOneLine)
{
	SignIn("guest");
	SharedUserPtr self = room->GetLocalUser();
	self->SetMasterAccess(true);
	self->SetConnectStaus(ConnectOnStage);
	SharedUserPtr guest = AddUser("g1", "guest", "Gus");
	guest->SetDrawAccess(true);
	// The ban is set so that a "banned" member of the wrong type, read as false, would show as a
	// lifted ban.
	guest->SetForbitSpeak(true);
	// Nobody with this id is in the room, so the message only sets the head count to 4. Rows that
	// carry 9, "9" or "3" would show as a change from it.
	Deliver(R"({"EVENT": "LOGOUT", "onlineUserNumber": 4, "userId": "nobody"})");
	// The document rows would act only while the engine is active.
	EngineProbe::ForceActive(1);

	using Slot = std::function<void(RoomManager &, const QString &)>;
	// This slot takes a success flag before the text, so the lambda gives it the signature the
	// other slots already have. Passing true makes it look at the body instead of treating the
	// query as failed.
	const Slot docStatus = [](RoomManager &r, const QString &text) {
		r.OnQueryDocStatusComplete(true, text);
	};
	// A row breaks a message that would otherwise act. The KICK with "EVENT" written twice would
	// raise OnRoomExit(0) if the repeated key were accepted, and the paint permission with the
	// number 0 would cost g1 its draw right if the number were read like the text "0".
	struct Case {
		Slot slot;
		const char *text;
		// The document status reply always traces itself first.
		int lines = 1;
	} cases[] = {
	    {&RoomManager::OnMessage, "not json"},
	    {&RoomManager::OnMessage, "[1]"},
	    {&RoomManager::OnMessage, R"({"EVENT": 5})"},
	    {&RoomManager::OnMessage, R"({"EVENT": "login"})"},
	    {&RoomManager::OnMessage, R"({"EVENT": "NO_SUCH"})"},
	    {&RoomManager::OnMessage, R"({"EVENT": "LOGIN", "onlineUserNumber": 9})"},
	    {&RoomManager::OnMessage, R"({"EVENT": "LOGIN", "user": "g2"})"},
	    {&RoomManager::OnMessage, R"({"EVENT": "LOGIN", "user": {"userId": ""}})"},
	    {&RoomManager::OnMessage,
	     R"({"EVENT": "LOGIN", "onlineUserNumber": "9", "user": {"userId": "g2", "nick": "N"}})"},
	    {&RoomManager::OnMessage, R"({"EVENT": "LOGIN", "user": {"userId": "g1", "nick": 5}})"},
	    {&RoomManager::OnMessage,
	     R"({"EVENT": "LOGIN", "user": {"userId": "g1", "classStatus": {"banned": "0"}}})"},
	    {&RoomManager::OnMessage,
	     R"({"EVENT": "LOGIN", "user": {"userId": "g1", "classStatus": [0]}})"},
	    {&RoomManager::OnMessage,
	     R"({"EVENT": "LOGIN", "user": {"userId": "g1", "userSource": true}})"},
	    {&RoomManager::OnMessage, R"({"EVENT": "LOGOUT", "userId": 7})"},
	    {&RoomManager::OnMessage,
	     R"({"EVENT": "LOGOUT", "onlineUserNumber": "3", "userId": "nobody"})"},
	    {&RoomManager::OnMessage, R"({"EVENT": "KICK", "user": {"userId": ["self"]}})"},
	    {&RoomManager::OnMessage, R"({"EVENT": "RELOGIN", "user": "self"})"},
	    {&RoomManager::OnMessage, R"({"EVENT": "SET_NICK", "userId": "g1"})"},
	    {&RoomManager::OnMessage, R"({"EVENT": "ADD_SHIELD", "data": "g1"})"},
	    {&RoomManager::OnMessage, R"({"EVENT": "TEACHER_SET_PERMISSION", "userId": "g1"})"},
	    {&RoomManager::OnMessage,
	     R"({"EVENT": "TEACHER_SET_PERMISSION", "userId": "g1", "type": "fly", "status": "1"})"},
	    {&RoomManager::OnMessage,
	     R"({"EVENT": "TEACHER_SET_PERMISSION", "userId": "g1", "type": ["paint"], "status": "0"})"},
	    {&RoomManager::OnMessage,
	     R"({"EVENT": "TEACHER_SET_PERMISSION", "userId": "g1", "type": "paint", "status": 0})"},
	    {&RoomManager::OnMessage,
	     R"({"EVENT": "TEACHER_SET_PERMISSION", "userId": "self", "type": "voice", "status": 1})"},
	    {&RoomManager::OnMessage, R"({"EVENT": "SPEAK", "user": null})"},
	    {&RoomManager::OnMessage, R"({"EVENT": "changeVideoAndPPTPosition", "status": "1"})"},
	    {&RoomManager::OnMessage,
	     R"({"EVENT": "KICK", "EVENT": "KICK", "user": {"userId": "self"}})"},
	    {&RoomManager::OnMessage,
	     R"({"EVENT": "onSliceStart", "data": {"autoId": "0", "pageId": 1, "step": 0}})"},
	    {&RoomManager::OnMessage, R"({"EVENT": "onSliceStart", "data": "0"})"},
	    {&RoomManager::OnMessage,
	     R"({"EVENT": "onSliceOpen", "data": {"autoId": 0, "pageId": "1", "step": 0}})"},
	    {&RoomManager::OnMessage,
	     R"({"EVENT": "onSliceID", "data": {"pptAndVedioPosition": "1"}})"},
	    {&RoomManager::OnJoinRequest, R"({"user": {"loginId": "g1"}})"},
	    {&RoomManager::OnJoinRequest, R"({"user": {"loginId": "g1", "userId": 3}})"},
	    {&RoomManager::OnJoinLeave, R"({"user": []})"},
	    {&RoomManager::OnJoinAnswer, R"({"userId": "g1", "status": "0"})"},
	    {&RoomManager::OnJoinResponse, R"({"needAnswer": true, "user": {"userId": "self"}})"},
	    {&RoomManager::OnMuteUserMedia, R"({"userId": "self", "type": "audio", "mute": 1})"},
	    {&RoomManager::OnMuteUserMedia,
	     R"({"userId": "self", "type": "screen", "mute": true})"},
	    {&RoomManager::OnMuteUserMedia, R"({"userId": "self", "type": 1, "mute": true})"},
	    {&RoomManager::OnSwicthView, R"({"userId": null})"},
	    {&RoomManager::OnSwitchPage, R"({"data": 4})"},
	    {&RoomManager::OnSwitchPage, R"({"data": {"pageId": "4"}})"},
	    {docStatus,
	     R"({"code": 200, "data": {"data": {"autoId": "0", "pageId": 1, "step": 0}}})", 2},
	    {docStatus, R"({"code": 200, "data": {"pptAndVedioPosition": "1"}})", 2},
	    {docStatus, R"({"code": 200, "data": "x"})", 2},
	    {docStatus, R"({"code": 200, "data": {"data": {"autoId": 0, "sessionId": 7}}})", 2},
	    {docStatus, R"({"code": 200, "data": {"data": {"autoId": 0, "duration": "9"}}})", 2},
	};
	// Taken after the sign-in and after g1 was added, so a g2 let in by a broken LOGIN row would
	// show as one user too many.
	size_t roomSize = Participants().RoomUsers().size();
	for (const Case &c : cases) {
		// A new capture for each row keeps the line count to that row alone.
		LogCapture log;
		ClearTrace();
		c.slot(*room, c.text);
		Drain();
		EXPECT_TRUE(Trace().empty()) << c.text;
		EXPECT_EQ(int(log.Lines().size()), c.lines) << c.text;
		EXPECT_TRUE(log.Contains("[Socket.io]:ignored")) << c.text;
		EXPECT_EQ(Participants().RoomUsers().size(), roomSize) << c.text;
		EXPECT_EQ(room->GetRoomStatus(), 4) << c.text;
		EXPECT_EQ(guest->UserConnectStatus(), ConnectWaiting) << c.text;
		EXPECT_EQ(guest->UserAccessLevel(), 1) << c.text;
		EXPECT_EQ(guest->UserNickName(), "Gus") << c.text;
		EXPECT_TRUE(guest->IsUserForbit()) << c.text;
		EXPECT_EQ(self->UserConnectStatus(), ConnectOnStage) << c.text;
		// Level 3 is the master right given above. The "voice" row with a numeric status would
		// take it away if it were obeyed.
		EXPECT_EQ(self->UserAccessLevel(), 3) << c.text;
		// A broken message must not be answered either, which matters for the join requests and
		// the join response.
		EXPECT_TRUE(Sent().empty()) << c.text;
	}
	// The main view was never set, so the OnSwicthView row with a null user id must leave it
	// empty.
	EXPECT_EQ(room->GetMainViewUid(), "");
}
