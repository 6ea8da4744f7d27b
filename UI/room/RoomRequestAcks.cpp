/*
 * Builds the functions that the request queue runs when the room acknowledges a message, and the
 * one it runs when it gives a message up. A factory is called while the request is being made and
 * stores its arguments in the returned function, which runs later on another thread. Plain
 * requests only log the acknowledgement; those that change room state queue a RoomManager slot
 * through CallLater, and two report to the event hub. A request that is dropped or cleared from
 * the queue never runs its acknowledgement function, so its slot stays uncalled.
 */
#include "RoomRequestAcks.h"
#include "ThreadCalls.h"
#include "EngineEventObserve.h"

#include <QMetaObject>
#include <QString>

#include <obs.h>

namespace RequestAcks
{

namespace
{

// The function keeps the pointer and not a copy of the text, so format must outlive the request;
// the callers pass string literals. It must hold exactly one %s, which takes the acknowledgement's
// text.
RoomManager::AckFunction LogOnly(const char *format)
{
	return [format](const std::string &text) { blog(LOG_INFO, format, text.c_str()); };
}

QString Utf8(const std::string &text)
{
	return QString::fromUtf8(text.data(), int(text.size()));
}

} // namespace

RoomManager::AckFunction RequestConnect()
{
	return LogOnly("[Socket.io]:joinRequest request connect ack-%s");
}

RoomManager::AckFunction SendConnect()
{
	return LogOnly("[Socket.io]: recv response connect ack-%s");
}

RoomManager::AckFunction AnswerConnect()
{
	return LogOnly("[Socket.io]:joinAnswer answer connect ack-%s");
}

RoomManager::AckFunction HangupConnect()
{
	return LogOnly("[Socket.io]:joinLeave hangup connect ack-%s");
}

RoomManager::AckFunction CloseConnect()
{
	return LogOnly("[Socket.io]: recv close connect ack-%s");
}

RoomManager::AckFunction SendMainView(RoomManager *room, const std::string &rtcUid)
{
	// Converted before the function is built, so that it owns its copy and rtcUid need not outlive
	// this call.
	QString uid = Utf8(rtcUid);
	return [room, uid](const std::string &text) {
		blog(LOG_INFO, "[Socket.io.ack]:recv  user mainview ack-%s", text.c_str());
		CallLater(room, [room, uid] { room->OnSetMainView(uid); });
	};
}

RoomManager::AckFunction SetUserDrawAccess(RoomManager *room, const std::string &uniqueId,
					   bool draw)
{
	QString id = Utf8(uniqueId);
	return [room, id, draw](const std::string &text) {
		// Queued rather than called, because this runs on the network thread. The text is only
		// logged; the slot gets id and draw as they were when the request was made.
		CallLater(room, [room, id, draw] { room->OnSetDrawSuccess(id, draw); });
		blog(LOG_INFO, "[Socket.io]: send user permisson ack-%s", text.c_str());
	};
}

RoomManager::AckFunction SetUserMasterAccess(RoomManager *room, const std::string &uniqueId,
					     bool master)
{
	QString id = Utf8(uniqueId);
	return [room, id, master](const std::string &text) {
		CallLater(room, [room, id, master] { room->OnSetMasterSuccess(id, master); });
		blog(LOG_INFO, "[Socket.io]: send master permisson ack-%s", text.c_str());
	};
}

RoomManager::AckFunction ForbitUser(RoomManager *room, const std::string &uniqueId, bool value)
{
	QString id = Utf8(uniqueId);
	return [room, id, value](const std::string &text) {
		CallLater(room, [room, id, value] { room->OnForbitUser(id, value); });
		blog(LOG_INFO, "[Socket.io]:recv forbit user ack-%s", text.c_str());
	};
}

RoomManager::AckFunction KickUser(RoomManager *room, const std::string &uniqueId)
{
	QString id = Utf8(uniqueId);
	return [room, id](const std::string &text) {
		blog(LOG_INFO, "[Socket.io]:recv kick user sucess:%s", text.c_str());
		CallLater(room, [room, id] { room->OnKickUser(id); });
	};
}

RoomManager::AckFunction MuteUserAudio()
{
	return LogOnly("[Socket.io]:recv mute audio ack-%s");
}

RoomManager::AckFunction MuteUserVideo()
{
	return LogOnly("[Socket.io]:recv mute video ack-%s");
}

RoomManager::AckFunction MuteRoomVideoAudio(RoomManager *room, int mode, bool mute)
{
	// The queued call takes its own copy of text, since the reference ends with this function.
	// With mute true and mode 0 the hub gets 0; with mute false and a connect media type of 1 it
	// gets 1, whatever mode is.
	return [room, mode, mute](const std::string &text) {
		// connectMediaType belongs to the GUI thread; it is read there.
		CallLater(room, [room, mode, mute, text] {
			if (EngineEventObserve *hub = room->GetEventHandler())
				hub->PostAVConnectMode(mute ? mode : room->GetConnectMediaType());
			blog(LOG_INFO, "[Socket.io]:send MuteRoomVideoAudio message-%s",
			     text.c_str());
		});
	};
}

RoomManager::AckFunction SendOpenMicrophone(RoomManager *room, bool open)
{
	return [room, open](const std::string &) {
		// The hub is looked up when the acknowledgement arrives, whereas Unconfirmed fixes it when
		// the request is made. Without a hub nothing is reported.
		if (EngineEventObserve *hub = room->GetEventHandler())
			hub->PostOpenRoomConnect(open);
	};
}

RoomManager::AckFunction SendVideoPptPosition(int status)
{
	return [status](const std::string &) {
		blog(LOG_INFO, "[Socket.io]:send switch center view doc:%d", status);
	};
}

RoomManager::AckFunction SendFinishClass()
{
	return LogOnly("[Socket.io]:send finishclass message-%s");
}

RoomManager::AckFunction SendSliceControl()
{
	return [](const std::string &) { blog(LOG_INFO, "[Socket.io]:send onSliceControl sucess "); };
}

RoomManager::AckFunction SendSliceOpen()
{
	return [](const std::string &) { blog(LOG_INFO, "[Socket.io]:send onSliceOpen sucess"); };
}

RoomManager::AckFunction SendSliceStart()
{
	return [](const std::string &) { blog(LOG_INFO, "[Socket.io]:send on SliceStart sucess"); };
}

RoomRequest::UnconfirmedFunction Unconfirmed(RoomManager *room, const char *action,
					     const SharedUserPtr &subject)
{
	// Hub and nick name are read now, because the returned function runs on the sender thread; a
	// nick name changed later does not show. Only the pointer of action is kept, so it must
	// outlive the request, as a literal does.
	EngineEventObserve *hub = room->GetEventHandler();
	std::string nick = subject ? subject->UserNickName() : std::string();
	return [hub, action, nick] {
		if (hub)
			hub->PostRoomRequestUnconfirmed(action, nick);
	};
}

} // namespace RequestAcks
