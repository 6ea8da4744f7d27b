#pragma once

#include <QString>

#include <cstdint>
#include <string>

class RoomManager;
class RoomParticipants;
struct RoomShared;

// The sign-in to a channel: the request (asynchronous for the dialog, synchronous for the
// launch address), the reply parsed into the login data and the local user, and the
// initial output mode. GUI thread.
class RoomSignIn
{
public:
	RoomSignIn(RoomManager &room, RoomShared &shared, RoomParticipants &participants);

	void RequestTeacherLogin(std::string channel, std::string password, std::string nickname);
	int SyncLogin(const std::string &channel, const std::string &password,
		      const std::string &nickname, std::string &message);
	void OnLoginResult(bool success, const QString &result);
	int ParseLoginData(const std::string &text, std::string &message);
	// The sign-in dialog closes: the pending request delivers no result. True when it
	// named no task any more.
	bool CancelSignInRequest();
	uint32_t &Task() { return loginTask; }

private:
	RoomManager &room;
	RoomShared &s;
	RoomParticipants &participants;
	uint32_t loginTask = 0;
	// A forced removal still lets the completion queue its slot call: the results that
	// were due when the request was cancelled are counted and dropped.
	bool loginResultDue = false;
	int droppedLoginResults = 0;
};
