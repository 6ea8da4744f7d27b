#pragma once

#include "RoomManager.h"

#include <string>

// The acknowledgement functions of the room client's queued requests, one per sending
// operation. Each runs on the socket's network thread with the acknowledgement's text:
// it logs, fires through the hub (which queues to the GUI thread) or queues a call of a
// room client slot with the values taken when the request was made.
namespace RequestAcks
{

RoomManager::AckFunction RequestConnect();
RoomManager::AckFunction SendConnect();
RoomManager::AckFunction AnswerConnect();
RoomManager::AckFunction HangupConnect();
RoomManager::AckFunction CloseConnect();
RoomManager::AckFunction SendMainView(RoomManager *room, const std::string &rtcUid);
RoomManager::AckFunction SetUserDrawAccess(RoomManager *room, const std::string &uniqueId,
					   bool draw);
RoomManager::AckFunction SetUserMasterAccess(RoomManager *room, const std::string &uniqueId,
					     bool master);
RoomManager::AckFunction ForbitUser(RoomManager *room, const std::string &uniqueId, bool value);
RoomManager::AckFunction KickUser(RoomManager *room, const std::string &uniqueId);
RoomManager::AckFunction MuteUserAudio();
RoomManager::AckFunction MuteUserVideo();
// Muting fires the mode given; unmuting fires the room's connect media type as it is when
// the acknowledgement is handled on the GUI thread.
RoomManager::AckFunction MuteRoomVideoAudio(RoomManager *room, int mode, bool mute);
RoomManager::AckFunction SendOpenMicrophone(RoomManager *room, bool open);
RoomManager::AckFunction SendVideoPptPosition(int status);
RoomManager::AckFunction SendFinishClass();
RoomManager::AckFunction SendSliceControl();
RoomManager::AckFunction SendSliceOpen();
RoomManager::AckFunction SendSliceStart();

// For a request that carries the local user's own action: when the room never confirms
// it, the hub hears "OnRoomRequestUnconfirmed"(action, subject), the action's name (as the
// window's texts "RoomNotConfirmed.<action>" know it) and the participant it was about
// (their nick name; empty for the room as a whole).
RoomRequest::UnconfirmedFunction Unconfirmed(RoomManager *room, const char *action,
					     const SharedUserPtr &subject = SharedUserPtr());

} // namespace RequestAcks
