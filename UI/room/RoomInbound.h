#pragma once

#include "RoomManager.h"

#include <QString>

#include <cstdint>
#include <string>

class RoomParticipants;
struct RoomShared;
struct json_t;

// The room's messages from the service ("message", "MuteUserMedia", "switchView",
// "assistantSliceControl"): which operation runs with which values and which event is
// fired. A message without the members its kind needs, or with members of the wrong JSON
// type, is dropped with one log line and changes nothing. GUI thread.
class RoomInbound
{
public:
	RoomInbound(RoomManager &room, RoomShared &shared, RoomParticipants &participants);

	void OnMessage(const QString &message);
	void OnMuteUserMedia(const QString &message);
	void OnSwicthView(const QString &message);
	void OnSwitchPage(const QString &message);

private:
	void ApplyPermission(json_t *root);
	void ApplyRaiseHand(SharedUserPtr user, const std::string &rtcId, uint32_t value);

	RoomManager &room;
	RoomShared &s;
	RoomParticipants &participants;
};
