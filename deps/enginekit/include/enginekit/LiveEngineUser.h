#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Room roles as the engine derives them from a participant's user type text.
enum UserRole {
	RoleUnknown = 0,
	RoleMaster = 1, // "teacher": the room's host
	RoleGuest = 2,  // "guest": may ask to join the stage
	// The service's user types give the next three to no one yet; the client still treats
	// them as the room's messages number them.
	RoleSpeaker = 3,   // publishes in RTC, takes draw and master rights, may be kicked
	RoleAudience = 4,  // "student": falls back to connect status 0 off stage
	RoleListener = 5,  // may only be kicked or forbidden to speak
	RoleObserver = 6,  // nothing is done to it from the participant list
	RoleAssistant = 7, // "assistant": may publish to the CDN
};

// Where a participant stands in the connect line.
enum ConnectStatus {
	ConnectNone = 0,
	ConnectWaiting = 1,
	ConnectInvited = 2,
	ConnectClosing = 3,
	ConnectOnStage = 4,
};

enum ClientRole {
	ClientBroadcaster = 1,
	ClientAudience = 2,
};

// Role number of a user type text; 0 for a text the engine does not know.
int UserRoleFromType(const std::string &userType);

// One participant of the room, as the engine keeps it. Plain data: every setter stores
// its value and the matching getter returns it. Records are written on the GUI thread.
class LiveEngineUser
{
public:
	virtual ~LiveEngineUser() = default;

	const std::string &UserUniqueId() const { return uniqueId; }
	void SetUniqueId(const std::string &id) { uniqueId = id; }

	const std::string &GetRtcUid() const { return rtcUid; }
	void SetRtcUid(const std::string &id) { rtcUid = id; }

	const std::string &UserNickName() const { return nickName; }
	bool SetNickName(const std::string &name);

	// Setting the user type also sets the role derived from it.
	const std::string &GetUserType() const { return userType; }
	void SetUserType(const std::string &type);
	int GetUserRole() const { return role; }

	const std::string &UserSocketId() const { return socketId; }
	void SetSocketId(const std::string &id) { socketId = id; }

	const std::string &UserAvatar() const { return avatar; }
	void SetUserAvatar(const std::string &url) { avatar = url; }

	const std::string &UserActor() const { return actor; }
	void SetUserActor(const std::string &text) { actor = text; }

	bool IsUserForbit() const { return forbidSpeak; }
	bool SetForbitSpeak(bool forbid);

	int UserConnectStatus() const { return connectStatus; }
	// Notes when an invitation (2) or a close (3) began, for CheckConnectTimeout.
	void SetConnectStaus(int status);

	bool GuestWait() const { return guestWait; }
	void SetGuestWait(bool wait) { guestWait = wait; }

	bool IsAudioMute() const { return audioMute; }
	void SetAudioMute(bool mute) { audioMute = mute; }
	bool IsVideoMute() const { return videoMute; }
	void SetVideoMute(bool mute) { videoMute = mute; }
	bool IsPlaybackMuted() const { return playbackMute; }
	void SetPlaybackMute(bool mute) { playbackMute = mute; }

	// 3 with the master right, else 1 with the draw right, else 0.
	int UserAccessLevel() const;
	bool SetDrawAccess(bool on);
	bool SetMasterAccess(bool on);
	bool HasDrawAccess() const { return drawAccess; }
	bool HasMasterAccess() const { return masterAccess; }

	bool IsSearchUser() const { return searchHit; }
	void SetUserSearch(bool hit) { searchHit = hit; }

	bool IsSelf() const { return self; }
	void SetSelf(bool isSelf) { self = isSelf; }

	// The participant list's order: true when this record comes before other. The local
	// user first, then the master, then users on stage, being connected, asking to
	// connect and the rest; within a group by nickname, then unique id (bytes). A strict
	// weak order: no record comes before itself.
	bool operator>(const LiveEngineUser &other) const;
	// The record's group in that order, lower first: 0 the local user, 1 the master, 2 on
	// stage, 3 being connected, 4 asking to connect, 5 the rest.
	int ListGroup() const;

	// Judgements the room client leaves to the engine.
	// An invitation (2) or a close (3) that the other side has not finished within
	// connectTimeoutMs is given up: 2 falls back to 1, 3 back to 4. True when that
	// happened now.
	bool CheckConnectTimeout();
	// False for the local user's own record and for a user on stage (4): those leave the
	// room only by leaving the stage first.
	bool CheckUserLogout() const;
	// True when role (ClientRole) differs from the RTC client role last switched to for
	// this record, which it then becomes.
	bool CheckRtcClientRole(int role);

	// Room message payloads about this record, as JSON text. The members of each are in
	// docs/room-protocol.md.
	std::string GenLoginMsg(const std::string &channelId, const std::string &account) const;
	std::string GenRequestConnectMsg(bool raiseHand) const;
	std::string GenSendConnectMsg(const std::string &channelId, const std::string &account,
				      bool needAnswer) const;
	std::string GenAnswerConnectMsg(bool accept) const;
	std::string GenHangupConnectMsg(const std::string &channelId) const;
	std::string GenCloseConnectMsg(const std::string &channelId, bool isVideo) const;
	std::string GenSetMainViewMsg(const std::string &channelId) const;
	std::string GenAccessMsg(const std::string &channelId, const std::string &sessionId,
				 const std::string &type, bool on) const;
	std::string GenForbitSpeakMsg(const std::string &channelId, const std::string &account,
				      bool forbid) const;
	std::string GenKickMsg(const std::string &channelId, const std::string &account) const;
	std::string GenMuteMediaMsg(const std::string &channelId, const std::string &type,
				    bool mute) const;

	static const int64_t connectTimeoutMs = 60000;

private:
	friend class EngineProbe;

	std::string uniqueId;
	std::string rtcUid;
	std::string nickName;
	std::string userType;
	std::string socketId;
	std::string avatar;
	std::string actor;
	int role = RoleUnknown;
	int connectStatus = ConnectNone;
	bool forbidSpeak = false;
	bool guestWait = false;
	bool audioMute = false;
	bool videoMute = false;
	bool playbackMute = false;
	bool drawAccess = false;
	bool masterAccess = false;
	bool searchHit = false;
	bool self = false;
	int64_t connectSince = 0;
	int rtcClientRole = 0;
};

using SharedUserPtr = std::shared_ptr<LiveEngineUser>;

// The only way to make a participant record.
SharedUserPtr CreateLiveUser();
