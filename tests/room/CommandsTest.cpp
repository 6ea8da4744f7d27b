/*
 * Issues room commands and compares two records: the texts queued for sending, read with Sent, and
 * the events raised, read with Trace. AckFront plays the acknowledgement of the front entry, and
 * several commands take effect only then. SetUp signs in as teacher; tests about guests sign in
 * again. ClearTrace between steps keeps events from earlier steps, such as adding users, out of
 * the comparison.
 */
#include "RoomFixture.h"
#include "RoomHelpers.h"

#include <enginekit/testing/EngineProbe.h>

namespace {

using Events = std::vector<std::string>;
using Texts = std::vector<std::string>;

// The line break and tabs lie between JSON tokens, so they are not part of the data; the forwarded
// text is expected on one line.
const char kDocumentStatusReply[] = R"({"code": 200, "data": {"pptAndVedioPosition": 1,
		"data": {"sessionId": "s42", "duration": 9000, "autoId": 0, "pageId": 3, "step": 1}}})";

class CommandsTest : public RoomStateFixture {
protected:
	void SetUp() override
	{
		RoomStateFixture::SetUp();
		SignIn("teacher");
	}
	// Compares only the start of a recorded call, so a function name matches whatever arguments
	// follow it. With position 0, rfind can match nowhere else.
	static bool EngineCalled(const std::string &prefix)
	{
		for (const std::string &call : EngineProbe::Calls()) {
			if (call.rfind(prefix, 0) == 0)
				return true;
		}
		return false;
	}
};

} // namespace

TEST_F(CommandsTest, MainViewChangesFireOnce)
{
	// Four calls give two events: a repeated uid is silent, and the empty uid counts as a value
	// like r1.
	room->CheckMainView("r1");
	room->CheckMainView("r1");
	room->CheckMainView("");
	room->CheckMainView("");
	EXPECT_EQ(Trace(), (Events{"OnEngineMainView(r1)", "OnEngineMainView()"}));
}

TEST_F(CommandsTest, MasterAcknowledgementMovesTheMainView)
{
	SharedUserPtr guest = AddUser("g1", "guest");
	guest->SetRtcUid("rg1");
	room->SetUserMasterAccess(guest, true);
	room->SetUserMasterAccess(guest, false);
	EXPECT_EQ(Sent(), (Texts{
		R"(message:{"EVENT": "TEACHER_SET_PERMISSION", "roomId": "c100002", "sessionId": "", "userId": "g1", "type": "speaker", "status": "1"})",
		R"(message:{"EVENT": "TEACHER_SET_PERMISSION", "roomId": "c100002", "sessionId": "", "userId": "g1", "type": "speaker", "status": "0"})"}));
	ClearTrace();
	// The first acknowledgement queues its switchView behind the second permission message, so the
	// second call still acknowledges a permission message. The view goes to the guest's rtc uid
	// rg1, not the user id g1, and withdrawing the right returns it to self.
	ASSERT_TRUE(AckFront());
	ASSERT_TRUE(AckFront());
	// The right itself waits for the server's permission message.
	EXPECT_EQ(guest->UserAccessLevel(), 0);
	EXPECT_EQ(Sent(), (Texts{R"(switchView:{"roomId": "c100002", "userId": "rg1"})",
				 R"(switchView:{"roomId": "c100002", "userId": "self"})"}));
	AckFront();
	AckFront();
	EXPECT_EQ(Trace(), (Events{"OnEngineMainView(rg1)", "OnEngineMainView(self)"}));
	EXPECT_EQ(room->GetMainViewUid(), "self");
}

TEST_F(CommandsTest, ApplyFiresOnChangeUpdateAlways)
{
	SharedUserPtr guest = AddUser("g1", "guest");
	SharedUserPtr self = room->GetLocalUser();
	ClearTrace();
	// The guest starts without the draw right, so only the second of the three Apply calls is a
	// change and fires. Update then reports the unchanged value again.
	room->ApplyDrawAccess(guest, false);
	room->ApplyDrawAccess(guest, true);
	room->ApplyDrawAccess(guest, true);
	room->UpdateDrawAccess(guest, true);
	room->ApplyMasterAccess(self, true);
	room->UpdateMasterAccess(self, true);
	room->ApplyMasterAccess(guest, false);
	EXPECT_EQ(Trace(), (Events{"OnRemoteDrawAccess(g1,1)", "OnRemoteDrawAccess(g1,1)",
				  "OnLocalMasterAccess(3)", "OnLocalMasterAccess(3)"}));

	ClearTrace();
	room->SetUserDrawAccess(guest, false);
	AckFront();
	EXPECT_EQ(Trace(), (Events{"OnRemoteDrawAccess(g1,0)"}));
}

TEST_F(CommandsTest, OneSpeakerAtATime)
{
	SharedUserPtr a = AddUser("a", "guest");
	SharedUserPtr b = AddUser("b", "guest");
	ClearTrace();
	// Naming the current speaker again repeats the event. When b takes over, a drops to 0 before b
	// gets 3.
	room->SetSpeakerUser("a", true);
	room->SetSpeakerUser("a", true);
	room->SetSpeakerUser("b", true);
	EXPECT_EQ(Trace(), (Events{"OnRemoteMasterAccess(a,3)", "OnRemoteMasterAccess(a,3)",
				  "OnRemoteMasterAccess(a,0)", "OnRemoteMasterAccess(b,3)"}));
	EXPECT_EQ(Helpers(*room).commands.SpeakerUserId(), "b");

	ClearTrace();
	// An id that is not in the room still costs b the right, yet SpeakerUserId keeps b because
	// nobody takes over.
	room->SetSpeakerUser("stranger", true);
	EXPECT_EQ(Trace(), (Events{"OnRemoteMasterAccess(b,0)"}));
	EXPECT_EQ(Helpers(*room).commands.SpeakerUserId(), "b");
}

TEST_F(CommandsTest, ChatBanAndKickTakeEffectOnAcknowledgement)
{
	SharedUserPtr guest = AddUser("g1", "guest");
	guest->SetForbitSpeak(true);
	ClearTrace();
	room->ForbitUser(guest, true);
	room->KickUser(guest);
	EXPECT_EQ(Sent(), (Texts{
		R"(message:{"EVENT": "ADD_SHIELD", "roomId": "c100002", "channelId": "100002", "data": {"userId": "g1"}})",
		R"(message:{"EVENT": "KICK", "roomId": "c100002", "channelId": "100002", "user": {"userId": "g1"}})"}));
	EXPECT_TRUE(Trace().empty());
	AckFront();
	EXPECT_EQ(Trace(), (Events{"OnForbitSpeak(g1,true)"}));
	AckFront();
	EXPECT_FALSE(Room("g1"));
	EXPECT_EQ(Trace().back(), "OnRemoveLiveUser(g1)");
	// A late acknowledgement about a user who is gone does nothing.
	room->OnForbitUser("g1", false);
	room->OnSetDrawSuccess("g1", true);
	EXPECT_EQ(Trace().size(), 2u);
}

TEST_F(CommandsTest, AKickCountsTheUserOutOfTheOnlineNumberAtOnce)
{
	SharedUserPtr guest = AddUser("g1", "guest");
	AddUser("s1", "student");
	Helpers(*room).participants.SetOnlineUserCount(3);
	room->KickUser(guest);
	AckFront();
	// The users list that would tell it comes only some seconds later.
	EXPECT_EQ(room->GetRoomStatus(), 2);
	// A late second acknowledgement, or one for a user not listed, counts nobody.
	room->OnKickUser("g1");
	room->OnKickUser("stranger");
	EXPECT_EQ(room->GetRoomStatus(), 2);
}

TEST_F(CommandsTest, LocalMediaReachTheEngineByOutputMode)
{
	struct Case {
		int mode;
		bool videoStream;
	} cases[] = {{OutputModeCDN, false}, {OutputModeRecord, false}, {OutputModeRTC, true}};
	for (const Case &c : cases) {
		// The records are cleared after the mode switch, so that nothing the switch causes is
		// taken for an effect of the mute.
		LiveCoreEngine::GetEngine()->ResetOutputMode(c.mode);
		EngineProbe::ClearCalls();
		ClearTrace();
		room->MuteLocalVideo(true);
		EXPECT_EQ(EngineCalled("MuteLocalVideoStream"), c.videoStream) << c.mode;
		EXPECT_TRUE(room->GetLocalUser()->IsVideoMute());
		EXPECT_EQ(Trace(), (Events{"OnLocalMuteVideo(true)"}));
		room->MuteLocalVideo(false);
	}
}

TEST_F(CommandsTest, RemoteMutesMarkTheRecordAndQueue)
{
	SharedUserPtr guest = AddUser("g1", "guest");
	room->MuteUserAudio(guest, true);
	room->MuteUserVideo(guest, false);
	// Nothing has been acknowledged yet: the mute is on the record as soon as the command is
	// issued.
	EXPECT_TRUE(guest->IsAudioMute());
	EXPECT_EQ(Sent(), (Texts{
		R"(message:{"EVENT": "MuteUserMedia", "roomId": "c100002", "userId": "g1", "type": "audio", "mute": true})",
		R"(message:{"EVENT": "MuteUserMedia", "roomId": "c100002", "userId": "g1", "type": "video", "mute": false})"}));
}

TEST_F(CommandsTest, RoomWideCommands)
{
	room->SendOpenMicrophone(2, true);
	EXPECT_EQ(room->GetConnectMediaType(), 2);
	room->MuteRoomVideoAudio(5, true);
	room->MuteRoomVideoAudio(5, false);
	room->SendFinishClass();
	EXPECT_EQ(Sent(), (Texts{
		R"(message:{"EVENT": "OPEN_MICROPHONE", "roomId": "c100002", "teacherId": "self", "type": "audio", "status": "open"})",
		R"(message:{"EVENT": "MUTE_USER_MEDIA", "type": "audio", "mute": true, "roomId": "c100002", "emitMode": 0})",
		R"(message:{"EVENT": "MUTE_USER_MEDIA", "type": "audio", "mute": false, "roomId": "c100002", "emitMode": 0})",
		R"(message:{"roomId": "c100002", "channelId": "100002", "userId": "self", "EVENT": "finishClass", "version": "4.3.1"})"}));
	// AckFront returns false when nothing is left, which ends the loop. Four acknowledgements give
	// three events, as finishClass raises none. Ending the room-wide mute reports 2, the value
	// SendOpenMicrophone set, in place of 5.
	while (AckFront()) {
	}
	EXPECT_EQ(Trace(), (Events{"OnOpenRoomConnect(true)", "OnAVConnectMode(5)", "OnAVConnectMode(2)"}));
}

TEST_F(CommandsTest, MasterOnlyAndLevelThreeOnlyCommands)
{
	// Signing in as teacher is not enough: without master access the call returns false and queues
	// nothing.
	EXPECT_FALSE(room->SendVideoPptPosition(1)) << "the room does not carry it";
	EXPECT_TRUE(Sent().empty());
	room->GetLocalUser()->SetMasterAccess(true);
	EXPECT_TRUE(room->SendVideoPptPosition(1));
	EXPECT_EQ(Sent(), (Texts{R"(message:{"EVENT": "changeVideoAndPPTPosition", "roomId": "c100002", "status": 1, "emitMode": 1})"}));
}

TEST_F(CommandsTest, MasterOnlyCommandsOfAGuestSendNothing)
{
	// Replaces the teacher sign-in from SetUp. The refused SendOpenMicrophone also leaves the
	// connect media type at 1.
	SignIn("guest");
	room->SendOpenMicrophone(2, true);
	room->FinishClass();
	EXPECT_TRUE(Sent().empty());
	EXPECT_EQ(room->GetConnectMediaType(), 1);
}

TEST_F(CommandsTest, DocumentStatusReply)
{
	room->OnQueryDocStatusComplete(true, kDocumentStatusReply);
	// The teacher's session id stays empty although the reply carries s42; the duration is taken
	// all the same.
	EXPECT_EQ(Helpers(*room).shared.sessionId, "");
	EXPECT_EQ(room->GetLiveDuration(), 9000);
	Events trace = Trace();
	ASSERT_EQ(trace.size(), 3u);
	EXPECT_EQ(trace[0].rfind("OnLoadDocument(", 0), 0u);
	EXPECT_EQ(trace[1], "OnRoomCenterView(1)");
	EXPECT_EQ(trace[2], R"(OnRecvDocSockMsg({"pptAndVedioPosition": 1, "data": {"sessionId": "s42", "duration": 9000, "autoId": 0, "pageId": 3, "step": 1}}))");

	ClearTrace();
	// An error code, a failed request and malformed JSON are each dropped without an event.
	room->OnQueryDocStatusComplete(true, R"({"code": 500, "data": {"pptAndVedioPosition": 1}})");
	room->OnQueryDocStatusComplete(false, "[HTTP]:3100007-response:0()");
	room->OnQueryDocStatusComplete(true, "{oops");
	EXPECT_TRUE(Trace().empty());
}

TEST_F(CommandsTest, DocumentStatusReplyGivesAGuestTheSession)
{
	SignIn("guest");
	room->OnQueryDocStatusComplete(true, kDocumentStatusReply);
	EXPECT_EQ(Helpers(*room).shared.sessionId, "s42");
}
