#pragma once

#include "RoomFixture.h"
#include "RoomManager.h"

#include <string>
#include <vector>

// A signed-in room client whose slots the tests call directly, as the socket's listeners
// and the HTTP completions would post them. Events are read back as a trace of texts,
// "OnConnectStatusChanged(g1,1)", with each participant shown by its unique id.
class RoomStateFixture : public RoomFixture {
protected:
	// Signs in with the given user type; the local user's unique and RTC id is "self".
	void SignIn(const char *userType, int interactLimit = 4);
	// Adds (or updates) a participant as a users-list entry would.
	SharedUserPtr AddUser(const std::string &id, const char *userType,
			      const std::string &nick = std::string());

	std::vector<std::string> Trace() const;
	void ClearTrace();
	// Queued room messages as "event:json".
	std::vector<std::string> Sent() const;
	bool AckFront(const std::string &text = "ok");
	// Runs queued slot calls (acknowledgements post to the GUI thread).
	static void Drain();
	SharedUserPtr Room(const std::string &uniqueId) const;
};
