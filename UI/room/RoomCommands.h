#pragma once

#include "RoomManager.h"

#include <QString>

#include <cstdint>
#include <string>

class RoomConnection;
struct RoomShared;

// The host's commands: main view, drawing and speaker rights, chat ban, kick, remote and
// local mutes, commands to the whole room, the end of the class, the reset of all rights
// and the document status reply. State a command changes is applied when its
// acknowledgement comes back to the slots. GUI thread.
class RoomCommands
{
public:
	RoomCommands(RoomManager &room, RoomShared &shared, RoomConnection &connection);

	void SendMainView(SharedUserPtr user);
	void CheckMainView(const std::string &rtcUid);
	void OnSetMainView(const QString &rtcUid);
	void SetUserDrawAccess(SharedUserPtr user, bool on);
	void SetUserMasterAccess(SharedUserPtr user, bool on);
	void OnSetDrawSuccess(const QString &uniqueId, bool draw);
	void OnSetMasterSuccess(const QString &uniqueId, bool master);
	// always: the event is fired even when the right did not change.
	void ApplyAccess(SharedUserPtr user, bool on, bool master, bool always);
	void SetSpeakerUser(const std::string &uniqueId, bool on);
	void ForbitUser(SharedUserPtr user, bool forbid);
	void OnForbitUser(const QString &uniqueId, bool value);
	void KickUser(SharedUserPtr user);
	void OnKickUser(const QString &uniqueId);
	void MuteUserAudio(SharedUserPtr user, bool mute);
	void MuteUserVideo(SharedUserPtr user, bool mute);

	void MuteUserAudio(bool mute);
	void MuteLocalPlayback(bool mute);
	void MuteLocalVideo(bool mute);
	void ResetLocalMutes();

	void MuteRoomVideoAudio(int mode, bool mute);
	void SendOpenMicrophone(int type, bool open, bool acknowledged);
	bool SendVideoPptPosition(int status);
	void SendFinishClass();
	void FinishClass();
	void NotifyStreamEnd();
	void ResetAccess();
	void OnResetAccessComplete(bool success, const QString &result);
	void OnQueryDocStatusComplete(bool success, const QString &result);

	const std::string &MainViewUid() const { return mainViewUid; }
	const std::string &SpeakerUserId() const { return speakerUserId; }
	int32_t LiveDuration() const { return liveDuration; }
	uint32_t &ResetAccessTask() { return resetAccessTask; }
	uint32_t &LiveStatusEndTask() { return liveStatusEndTask; }

private:
	void MuteUserMedia(SharedUserPtr user, bool video, bool mute);

	RoomManager &room;
	RoomShared &s;
	RoomConnection &connection;
	std::string mainViewUid;
	std::string speakerUserId;
	int32_t liveDuration = 0;
	uint32_t resetAccessTask = 0;
	uint32_t liveStatusEndTask = 0;
};
