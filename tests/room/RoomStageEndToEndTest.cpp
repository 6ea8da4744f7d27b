#include "GuestRoomFixture.h"
#include "LogCapture.h"
#include "RoomFixture.h"
#include "RoomManager.h"
#include "RoomHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>

#include <enginekit/testing/EngineProbe.h>

#include <cstring>
#include <memory>
#include <thread>

namespace {

const char connectListApplied[] = " connectlist update  success -";

class RoomStageEndToEndTest : public GuestRoomFixture {
protected:
	// Waits until the room client has applied a connect list and returns the reply it
	// applied (empty when none came).
	QJsonObject AppliedConnectList()
	{
		std::string reply;
		bool applied = WaitFor(
		    [&] {
			    for (const std::string &line : log.Lines()) {
				    size_t at = line.find(connectListApplied);
				    if (at != std::string::npos) {
					    reply =
						line.substr(at + std::strlen(connectListApplied));
					    return true;
				    }
			    }
			    return false;
		    },
		    10000);
		log.Clear();
		return applied ? QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object()
			       : QJsonObject();
	}
	// Room list entries that hold the record.
	int RoomEntriesOf(const SharedUserPtr &record) const
	{
		int entries = 0;
		for (const auto &entry : Participants().RoomUsers())
			entries += entry.second == record ? 1 : 0;
		return entries;
	}
	std::string TeacherRtcId() const { return room->GetLocalUser()->GetRtcUid(); }

	LogCapture log;
};

} // namespace

TEST_F(RoomStageEndToEndTest, GuestJoinsTheStageIsMutedAndKicked)
{
	SharedUserPtr record = Guest();
	EXPECT_EQ(record->UserNickName(), "Gus");
	EXPECT_EQ(record->GetUserRole(), RoleGuest);

	// Join request: the guest raises a hand, the teacher sees it in the connect line.
	ASSERT_TRUE(guest->Send("joinRequest", guest->user->GenRequestConnectMsg(true)));
	ASSERT_TRUE(WaitFor([&] { return Count("OnJoinRequest") == 1; }));
	EXPECT_EQ(record->UserConnectStatus(), ConnectWaiting);
	EXPECT_EQ(Participants().WaitingUsers().count("rg1"), 1u);

	// Invitation and answer.
	room->SendConnect(record, true);
	ASSERT_TRUE(guest->WaitReceived("joinResponse", {"\"needAnswer\": 1", "\"g1\""}));
	EXPECT_EQ(record->UserConnectStatus(), ConnectInvited);
	ASSERT_TRUE(guest->Send("joinAnswer", guest->user->GenAnswerConnectMsg(true)));
	ASSERT_TRUE(WaitFor([&] { return Count("OnRemoteInviteAnswer") == 1; }));

	// The RTC output reports the guest in the channel.
	EngineProbe::ClearCalls();
	ASSERT_TRUE(RaiseRtcUser("rg1", false));
	ASSERT_TRUE(WaitFor([&] { return Count("OnAddRtcUser") == 1; }));
	EXPECT_EQ(Participants().RtcUsers().at("rg1"), record);
	EXPECT_EQ(record->UserConnectStatus(), ConnectOnStage);
	EXPECT_TRUE(EngineProbe::WasCalled("UpdateMixStreamLayout(" + TeacherRtcId() + ",rg1)"));

	// Mute: the guest's program receives the command addressed to it.
	room->MuteUserAudio(record, true);
	ASSERT_TRUE(guest->WaitReceived("MuteUserMedia",
					{"\"userId\": \"g1\"", "\"audio\"", "\"mute\": true"}));
	EXPECT_TRUE(record->IsAudioMute());

	// Off the stage, then kicked: the teacher drops the record on the acknowledgement
	// and the room closes the guest's connection.
	ASSERT_TRUE(RaiseRtcUser("rg1", true));
	ASSERT_TRUE(WaitFor([&] { return Count("OnRemoveRtcUser") == 1; }));
	room->KickUser(record);
	ASSERT_TRUE(guest->WaitReceived("message", {"\"KICK\"", "\"g1\""}));
	ASSERT_TRUE(WaitFor([&] { return !room->FindUser("g1"); }));
	EXPECT_EQ(Count("OnRemoveLiveUser"), 1);
	EXPECT_TRUE(WaitFor([&] { return !guest->IsOpen(); }));
}

TEST_F(RoomStageEndToEndTest, RightsAndMainViewReachBothSides)
{
	SharedUserPtr record = Guest();
	room->SetUserDrawAccess(record, true);
	ASSERT_TRUE(guest->WaitReceived("message", {"TEACHER_SET_PERMISSION", "\"paint\""}));
	// The teacher applies the right on the acknowledgement and again on its own echo.
	ASSERT_TRUE(WaitFor([&] { return Count("OnRemoteDrawAccess") >= 2; }));
	EXPECT_EQ(record->UserAccessLevel(), 1);

	record->SetRtcUid("rg1");
	room->SendMainView(record);
	ASSERT_TRUE(guest->WaitReceived("switchView", {"\"rg1\""}));
	ASSERT_TRUE(WaitFor([&] { return room->GetMainViewUid() == "rg1"; }));

	// The guest hangs up while waiting: the teacher takes it out of the connect line.
	ASSERT_TRUE(guest->Send("joinRequest", guest->user->GenRequestConnectMsg(true)));
	ASSERT_TRUE(WaitFor([&] { return Participants().WaitingUsers().count("rg1") == 1; }));
	ASSERT_TRUE(guest->Send("joinLeave", guest->user->GenHangupConnectMsg("c100002")));
	ASSERT_TRUE(WaitFor([&] { return Participants().WaitingUsers().empty(); }));
	EXPECT_EQ(record->UserConnectStatus(), ConnectNone);
}

// The connect list comes from the local room's own record of the stage: a raised hand
// stays in the connect line, and the answered guest is listed on stage under its RTC id.
TEST_F(RoomStageEndToEndTest, ConnectListKeepsTheWaitingGuestThenListsItOnStage)
{
	SharedUserPtr record = Guest();
	ASSERT_TRUE(guest->Send("joinRequest", guest->user->GenRequestConnectMsg(true)));
	ASSERT_TRUE(WaitFor([&] { return Participants().WaitingUsers().count("rg1") == 1; }));

	log.Clear();
	int statusChanges = Count("OnConnectStatusChanged");
	room->RequestConnectList();
	QJsonObject waiting = AppliedConnectList();
	ASSERT_FALSE(waiting.isEmpty());
	EXPECT_TRUE(waiting.value("joinList").toArray().isEmpty());
	ASSERT_EQ(waiting.value("waitList").toArray().size(), 1);
	EXPECT_EQ(waiting.value("waitList")[0].toObject().value("loginId"), "g1");
	EXPECT_EQ(waiting.value("waitList")[0].toObject().value("userId"), "rg1");
	EXPECT_EQ(Participants().WaitingUsers().count("rg1"), 1u);
	EXPECT_EQ(record->UserConnectStatus(), ConnectWaiting);
	EXPECT_EQ(record->GetRtcUid(), "rg1");
	EXPECT_EQ(Count("OnConnectStatusChanged"), statusChanges);

	room->SendConnect(record, true);
	ASSERT_TRUE(guest->WaitReceived("joinResponse", {"\"needAnswer\": 1", "\"g1\""}));
	ASSERT_TRUE(guest->Send("joinAnswer", guest->user->GenAnswerConnectMsg(true)));
	ASSERT_TRUE(WaitFor([&] { return Count("OnRemoteInviteAnswer") == 1; }));
	ASSERT_TRUE(RaiseRtcUser("rg1", false));
	ASSERT_TRUE(WaitFor([&] { return Count("OnAddRtcUser") == 1; }));
	room->SendMainView(record);
	ASSERT_TRUE(guest->WaitReceived("switchView", {"\"rg1\""}));

	room->RequestConnectList();
	QJsonObject onStage = AppliedConnectList();
	ASSERT_EQ(onStage.value("joinList").toArray().size(), 1);
	QJsonObject entry = onStage.value("joinList")[0].toObject();
	EXPECT_EQ(entry.value("loginId"), "g1");
	EXPECT_EQ(entry.value("userId"), "rg1");
	EXPECT_EQ(entry.value("nick"), "Gus");
	EXPECT_TRUE(onStage.value("waitList").toArray().isEmpty());
	EXPECT_EQ(onStage.value("master"), "rg1");

	EXPECT_EQ(Participants().RtcUsers().at("rg1"), record);
	EXPECT_EQ(record->UserUniqueId(), "g1");
	EXPECT_EQ(record->UserConnectStatus(), ConnectOnStage);
	EXPECT_TRUE(Participants().WaitingUsers().empty());
	EXPECT_EQ(RoomEntriesOf(record), 1);
	EXPECT_EQ(room->GetMainViewUid(), "rg1");
	EXPECT_EQ(Count("OnRemoveLiveUser"), 0);
}

// The RTC output reports the guest before its program's join request is read: the room
// client files an unknown RTC user, asks for the connect list itself, and the list moves
// that record to the guest's login id, so the guest is listed once.
TEST_F(RoomStageEndToEndTest, ConnectListRekeysAnRtcUserReportedFirst)
{
	SharedUserPtr loginRecord = Guest();
	room->SendConnect(loginRecord, false);
	ASSERT_TRUE(guest->WaitReceived("joinResponse", {"\"needAnswer\": 0", "\"g1\""}));
	log.Clear();
	// The connect list comes well after the forwarded join request, whatever the two
	// connections' timing.
	service.AddRule(QJsonObject{
	    {"path", "/front/getInteractStatus"}, {"action", "pass"}, {"delay_ms", 500}});
	// The guest takes up the invitation; the teacher's event loop does not run until the
	// RTC join below has been handled.
	ASSERT_TRUE(guest->Send("joinRequest", guest->user->GenRequestConnectMsg(false)));
	QMetaObject::invokeMethod(room, "OnRtcUserJoin", Qt::DirectConnection,
				  Q_ARG(QString, "rg1"));
	SharedUserPtr rtcRecord = Participants().RtcUsers().at("rg1");
	ASSERT_NE(rtcRecord, loginRecord);
	EXPECT_EQ(rtcRecord->UserUniqueId(), "rg1");

	QJsonObject reply = AppliedConnectList();
	ASSERT_EQ(reply.value("joinList").toArray().size(), 1);
	EXPECT_EQ(reply.value("joinList")[0].toObject().value("loginId"), "g1");
	EXPECT_EQ(reply.value("joinList")[0].toObject().value("userId"), "rg1");
	EXPECT_TRUE(reply.value("waitList").toArray().isEmpty());
	EXPECT_EQ(Count("OnJoinRequest"), 1);

	EXPECT_EQ(rtcRecord->UserUniqueId(), "g1");
	EXPECT_EQ(rtcRecord->UserNickName(), "Gus");
	EXPECT_EQ(rtcRecord->UserConnectStatus(), ConnectOnStage);
	EXPECT_EQ(room->FindUser("g1"), rtcRecord);
	EXPECT_EQ(Participants().RoomUsers().count("rg1"), 0u);
	EXPECT_EQ(RoomEntriesOf(rtcRecord), 1);
	EXPECT_EQ(RoomEntriesOf(loginRecord), 0);
	EXPECT_TRUE(Participants().WaitingUsers().empty());
	EXPECT_EQ(Participants().RtcUsers().size(), 1u);
}
