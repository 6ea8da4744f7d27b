/*
 * Drives a single RoomManager, created and logged in on the first input and kept until the process
 * ends. Each input goes to one choice of slots, pending Qt events are then delivered, and
 * CheckConsistent inspects the result. Because the room is not reset between inputs, a failure may
 * depend on the inputs that ran before it.
 */
#include "EngineEventObserve.h"
#include "EngineMetaTypes.h"
#include "RoomHelpers.h"
#include "RoomManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <util/base.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Arbitrary texts into the room client's inbound message slots and list replies. The
// first byte picks the slot, the rest is the text. After each input the room's sets must
// still be consistent; a violation aborts, which the fuzzer reports.

namespace {

void QuietLog(int, const char *, va_list, void *) {}

// Every host of the service on a closed local port, so no request leaves the machine.
void PointServiceAtNothing()
{
	QString path = QDir::temp().filePath("korvo-fuzz-endpoints.ini");
	QFile file(path);
	if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
		file.write("[Endpoints]\nApi=127.0.0.1:9\nLiveWeb=127.0.0.1:9\nWatch=127.0.0.1:9\n"
			   "Document=127.0.0.1:9\nPlayer=127.0.0.1:9\nDownload=127.0.0.1:9\n");
		file.close();
	}
	// The last argument replaces a value already in the environment, so an outer setting cannot
	// win over this file.
	setenv("KORVOLIVE_ENDPOINTS", path.toLocal8Bit().constData(), 1);
}

// Runs once. The endpoints are set before the manager is first fetched, and the login comes before
// any input because CheckConsistent demands a local user after each one.
RoomManager *StartRoom()
{
	// QCoreApplication keeps references to argc and argv, so they must live as long as it does;
	// hence the statics. The application itself is never deleted.
	static int argc = 1;
	static char name[] = "room_message_fuzz";
	static char *argv[] = {name, nullptr};
	static QCoreApplication *app = new QCoreApplication(argc, argv);
	(void)app;
	base_set_log_handler(QuietLog, nullptr);
	PointServiceAtNothing();
	RegisterEngineMetaTypes();
	RoomManager *room = RoomManager::GetInstance();
	std::string message;
	room->ParseLoginData(
		R"({"status": "ok", "needUpdate": "N", "liveScene": "topclass", "account": "100002",
		"channelId": "c100002", "chatDomain": "127.0.0.1:9", "chatApiDomain": "127.0.0.1:9",
		"rtcType": "trtc", "InteractNumLimit": 4, "InteractUid": "self", "role": "teacher",
		"teacherNickname": "Self"})",
		message);
	return room;
}

void Fail(const char *what, const std::string &detail)
{
	fprintf(stderr, "room state broken: %s (%s)\n", what, detail.c_str());
	abort();
}

void CheckConsistent(RoomManager *room)
{
	RoomParticipants &people = Helpers(*room).participants;
	std::vector<const LiveEngineUser *> listed;
	for (const auto &entry : people.RoomUsers()) {
		if (!entry.second)
			Fail("empty room record", entry.first);
		if (entry.first != entry.second->UserUniqueId())
			Fail("room entry under a foreign key", entry.first);
		if (entry.first.empty())
			Fail("room entry without an id", entry.first);
		listed.push_back(entry.second.get());
	}
	// Compares addresses, not ids: sorting puts equal pointers side by side, so a record held by
	// two entries shows up as neighbours.
	std::sort(listed.begin(), listed.end());
	if (std::adjacent_find(listed.begin(), listed.end()) != listed.end())
		Fail("participant listed twice", "");
	for (const RoomParticipants::UserMap *set :
	     {&people.WaitingUsers(), &people.RtcUsers(), &people.PendingRtcUsers()}) {
		for (const auto &entry : *set) {
			if (!entry.second)
				Fail("empty record in a stage set", entry.first);
		}
	}
	// Compares shared pointers, so the room must hold the very same record as the local user; a
	// copy with the same id fails.
	SharedUserPtr self = room->GetLocalUser();
	if (!self || room->FindUser(self->UserUniqueId()) != self)
		Fail("local user left the room", "");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static RoomManager *room = StartRoom();
	if (size == 0)
		return 0;
	// Bytes that are not valid UTF-8 become replacement characters, so the slots still get a
	// well-formed string. An input of one byte gives an empty text.
	QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
	// Three of the sixteen values go to OnMessage. A first byte of 0x23 is 35, and 35 % 16 = 3, so
	// it calls OnJoinRequest; 15 takes the default branch and clears the RTC users.
	switch (data[0] % 16) {
	case 0:
	case 1:
	case 2:
		room->OnMessage(text);
		break;
	case 3:
		room->OnJoinRequest(text);
		break;
	case 4:
		room->OnJoinLeave(text);
		break;
	case 5:
		room->OnJoinResponse(text);
		break;
	case 6:
		room->OnJoinAnswer(text);
		break;
	case 7:
		room->OnMuteUserMedia(text);
		room->OnSwicthView(text);
		room->OnSwitchPage(text);
		break;
	case 8:
		room->OnUsersListComplete(true, text);
		break;
	case 9:
		room->OnConnectListComplete(true, text);
		break;
	case 10:
		room->OnSearchUserComplete(true, text);
		break;
	case 11:
		room->OnRecoverUserInfo(true, text, "r1");
		// The user id is fixed, so the reply can concern a user that an earlier text added as
		// "r1".
		break;
	case 12:
		room->OnQueryDocStatusComplete(true, text);
		break;
	case 13:
		room->OnRtcUserJoin(text.left(8));
		break;
	case 14:
		room->OnRtcUserLeave(text.left(8));
		break;
	default:
		room->OnClearRtcUsers();
		break;
	}
	// Calls queued by the slots run now, so their effects are checked with the input that caused
	// them and not with a later one.
	QCoreApplication::processEvents();
	CheckConsistent(room);
	return 0;
}
