#pragma once

#include "RoomLink.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

typedef struct json_t json_t;
class MediaLog;

// What the room tells a session; on the link's network thread.
class RoomSessionEvents
{
public:
	virtual ~RoomSessionEvents() = default;
	// The room took the join (rejoin: again after a drop, with what was published sent anew).
	virtual void OnRoomJoined(bool rejoin) = 0;
	// The join failed: the room refused it (its code) or could not be reached (0).
	virtual void OnRoomJoinFailed(int code, const std::string &why) = 0;
	// The leave asked for is done.
	virtual void OnRoomLeft() = 0;
	// The room dropped us; the session joins again until it succeeds or is told to leave.
	virtual void OnRoomLost() = 0;
	// The first attempt to join again after a drop.
	virtual void OnRoomRejoining() = 0;
	// The room sent us out for good (kicked).
	virtual void OnRoomKicked(int code) = 0;
	// Any other message of the room ("ev" and its fields); valid during the call only.
	// A "publish_result" that is no success (PublishSucceeded) has already taken the
	// refused stream off what the session publishes.
	virtual void OnRoomEvent(const std::string &event, json_t *message) = 0;
};

// Publish codes the room counts as success: done, done already, published already.
bool PublishSucceeded(int code);

// A stand-in SDK's membership of the local service's RTC room (the WebSocket protocol of
// tools/local-service/korvo_service/rtcroom/server.py): join, leave, rejoin after a drop
// with what was published, the media statistics every half second, and the operations
// the SDK forwards. Calls come from any thread; events on the network thread.
class RoomSession : private RoomLinkListener
{
public:
	RoomSession(RoomSessionEvents *events, MediaLog &media, const char *threadName);
	~RoomSession() override;
	RoomSession(const RoomSession &) = delete;
	RoomSession &operator=(const RoomSession &) = delete;

	struct Identity {
		std::string appId, roomId, userId, token, sdk;
	};
	// False while in a room already.
	bool Join(const std::string &hostAndPort, const Identity &identity);
	// False when not in a room. OnRoomLeft follows (at once when the room is not joined yet).
	bool Leave();
	bool InRoom();
	bool Joined();

	// Remembered for a rejoin and sent while joined.
	void Profile(int width, int height, int fps, int kbps);
	void Publish(int mediaType, bool video, bool audio);
	void Unpublish(int mediaType);
	void Mute(int track, bool mute);
	// mixJson: a JSON object text, or "" for none.
	void PushAdd(const std::string &url, const std::string &mixJson);
	void PushRemove(const std::string &url);
	void MixUpdate(const std::string &url, const std::string &mixJson);
	void Subscribe(const std::string &uid, int mediaType);
	void SetAutoSubscribe(bool on);

	// Ends the network thread; no event comes after it returns.
	void Stop();

private:
	enum class State { Out, Joining, Joined, Rejoining, Leaving };

	void Send(json_t *message);
	void SendState(const std::vector<std::string> &gone);
	void Reconnect();
	// After a join: forgets the users the room does not list, and tells of those that
	// left while the session was away (rejoin); returns those.
	std::vector<std::string> TakeRoomUsers(json_t *joinResult, bool rejoin);
	void OnRoomOpen() override;
	void OnRoomText(const std::string &text) override;
	void OnRoomFail(const std::string &why) override;
	void OnRoomClosed(const std::string &why) override;
	void OnRoomTick() override;

	RoomSessionEvents *events;
	MediaLog &media;
	RoomLink link;

	std::mutex mutex; // everything below
	State state = State::Out;
	Identity identity;
	std::string address;
	bool rejoinAnnounced = false;
	bool autoSubscribe = true;
	int width = 0, height = 0, fps = 0, kbps = 0;
	std::map<int, std::pair<bool, bool>> published; // media type -> video, audio
	bool audioMuted = false, videoMuted = false;
	std::map<std::string, std::string> pushes; // url -> mix JSON text
	// The other users the room told of; after a rejoin those it no longer lists are told
	// as gone.
	std::set<std::string> remoteUsers;
};
