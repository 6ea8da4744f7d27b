#pragma once

#include <QString>

class LiveEngineUser;

// The name a participant goes by wherever the views show one (its tile, its row in the
// People list): its nickname, or, for a user the room has not named (one the RTC room knows
// and the class room does not), "User <id>" with its RTC id, or its unique id until it has
// one. Empty only for a user with neither.
QString ParticipantName(const LiveEngineUser &user);
// The same with a nickname given apart from the record (a nickname event's).
QString ParticipantName(const LiveEngineUser &user, const QString &nickName);
