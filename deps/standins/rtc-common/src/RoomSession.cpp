/*
 * Keeps a member's session with a room alive over a link that may drop. Join moves the state from
 * Out to Joining, an accepted join_result to Joined, and a lost connection to Rejoining, where it
 * retries until it gets in, is refused or leaves. What the caller published, muted and pushed is
 * remembered, so that SendState can repeat it after each successful join. The mutex guards this
 * memory and is released before listener events are called, so a listener may call back into the
 * session.
 */
#include "RoomSession.h"

#include "MediaLog.h"
#include "RoomJson.h"

#include <vector>

namespace
{

// Join codes the room counts as success: done, or done already.
bool JoinSucceeded(int code)
{
	// Codes other than these end the session in OnRoomText, on a rejoin as well.
	return code == 0 || code == 5004 || code == 5006;
}

} // namespace

bool PublishSucceeded(int code)
{
	// Any other code makes OnRoomText forget the stream, so a rejoin does not publish it again.
	return code == 0 || code == 5004 || code == 5009;
}

RoomSession::RoomSession(RoomSessionEvents *events, MediaLog &media, const char *threadName)
    : events(events), media(media), link(this, threadName)
{
}

RoomSession::~RoomSession()
{
	Stop();
}

void RoomSession::Stop()
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		// Posted ahead of the teardown in link.Stop, so it is handled first. With state Out,
		// connection events that still come in are not reported.
		if (state != State::Out && state != State::Joining)
			link.Send("{\"op\":\"leave\"}");
		state = State::Out;
	}
	// Outside the lock: this joins the network thread, whose handlers take the same mutex.
	link.Stop();
}

bool RoomSession::Join(const std::string &hostAndPort, const Identity &who)
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		// Also refuses while a Leave still waits for its answer; a new Join is possible once the
		// state is Out.
		if (state != State::Out)
			return false;
		identity = who;
		address = hostAndPort;
		state = State::Joining;
		rejoinAnnounced = false;
		// A new session starts with no streams, pushes or mutes, while the profile and the
		// auto-subscribe choice carry over from before.
		published.clear();
		pushes.clear();
		audioMuted = videoMuted = false;
	}
	link.Connect(hostAndPort);
	return true;
}

bool RoomSession::Leave()
{
	State was;
	{
		std::lock_guard<std::mutex> lock(mutex);
		was = state;
		if (was == State::Out || was == State::Leaving)
			return false;
		// Only a joined member has to wait for the room's leave_result. While joining or rejoining
		// there is nothing to leave, so the session is out at once.
		state = was == State::Joined ? State::Leaving : State::Out;
		published.clear();
		pushes.clear();
	}
	if (was == State::Joined) {
		Send(json_pack("{s:s}", "op", "leave"));
		return true; // the room answers, then the link closes
	}
	link.Abort();
	// Posted rather than called here, so the listener hears of it on the network thread, as with
	// the other ways to leave.
	link.Post([this] { events->OnRoomLeft(); });
	return true;
}

bool RoomSession::InRoom()
{
	std::lock_guard<std::mutex> lock(mutex);
	// Joining, rejoining and leaving count as in the room too; Joined is the stricter question.
	return state != State::Out;
}

bool RoomSession::Joined()
{
	std::lock_guard<std::mutex> lock(mutex);
	return state == State::Joined;
}

// Takes over the caller's reference. Null, which json_pack returns on failure, is ignored. Text
// sent while no connection is open is lost, which is why the setters below store their values
// before sending.
void RoomSession::Send(json_t *message)
{
	if (!message)
		return;
	char *text = json_dumps(message, JSON_COMPACT);
	json_decref(message);
	if (text)
		link.Send(text);
	free(text);
}

void RoomSession::Profile(int w, int h, int rate, int bitrate)
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		width = w, height = h, fps = rate, kbps = bitrate;
	}
	Send(json_pack("{s:s,s:i,s:i,s:i,s:i}", "op", "profile", "width", w, "height", h, "fps",
		       rate, "bitrate", bitrate));
}

void RoomSession::Publish(int mediaType, bool video, bool audio)
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		// Publishing the same media type again replaces its entry, so SendState repeats only the
		// latest flags.
		published[mediaType] = {video, audio};
	}
	Send(json_pack("{s:s,s:i,s:b,s:b}", "op", "publish", "mediaType", mediaType, "video", video,
		       "audio", audio));
}

void RoomSession::Unpublish(int mediaType)
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		// Nothing is sent for a stream that is not published, including one the room refused.
		if (!published.erase(mediaType))
			return;
	}
	Send(json_pack("{s:s,s:i}", "op", "unpublish", "mediaType", mediaType));
}

// Track 1 is audio and any other value is taken as video. The flag is stored even with nothing
// published, and SendState uses it once a stream exists.
void RoomSession::Mute(int track, bool mute)
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		(track == 1 ? audioMuted : videoMuted) = mute;
	}
	Send(json_pack("{s:s,s:i,s:b}", "op", "mute", "track", track, "mute", mute));
}

void RoomSession::PushAdd(const std::string &url, const std::string &mixJson)
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		// The mix is stored as the caller wrote it; a second add for the same URL replaces it.
		pushes[url] = mixJson;
	}
	Send(json_pack("{s:s,s:s,s:o}", "op", "push_add", "url", url.c_str(), "mix",
		       MixWithout(mixJson)));
}

void RoomSession::PushRemove(const std::string &url)
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		pushes.erase(url);
	}
	Send(json_pack("{s:s,s:s}", "op", "push_remove", "url", url.c_str()));
}

void RoomSession::MixUpdate(const std::string &url, const std::string &mixJson)
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		// Looked up instead of indexed, so an update for an unknown URL does not create a push
		// that a rejoin would then start.
		auto found = pushes.find(url);
		if (found != pushes.end())
			found->second = mixJson;
	}
	Send(json_pack("{s:s,s:s,s:o}", "op", "mix_update", "url", url.c_str(), "mix",
		       MixWithout(mixJson)));
}

void RoomSession::Subscribe(const std::string &uid, int mediaType)
{
	Send(json_pack("{s:s,s:s,s:i}", "op", "subscribe", "uid", uid.c_str(), "mediaType",
		       mediaType));
}

void RoomSession::SetAutoSubscribe(bool on)
{
	std::lock_guard<std::mutex> lock(mutex);
	autoSubscribe = on;
}

// After a (re)join the room knows nothing of us: profile, publish, mutes and pushes, whose
// mixes no longer hold the users who left while the session was away.
void RoomSession::SendState(const std::vector<std::string> &gone)
{
	// Built under the lock so that they show one consistent state, and sent after it is released.
	// The order matters: the profile and the streams go ahead of the mutes and pushes that refer
	// to them.
	std::vector<json_t *> messages;
	{
		std::lock_guard<std::mutex> lock(mutex);
		// Zero width means no profile was ever set, so none is sent.
		if (width > 0)
			messages.push_back(json_pack("{s:s,s:i,s:i,s:i,s:i}", "op", "profile",
						     "width", width, "height", height, "fps", fps,
						     "bitrate", kbps));
		for (auto &stream : published)
			messages.push_back(json_pack("{s:s,s:i,s:b,s:b}", "op", "publish",
						     "mediaType", stream.first, "video",
						     stream.second.first, "audio",
						     stream.second.second));
		if (!published.empty()) {
			messages.push_back(json_pack("{s:s,s:i,s:b}", "op", "mute", "track", 1,
						     "mute", audioMuted));
			messages.push_back(json_pack("{s:s,s:i,s:b}", "op", "mute", "track", 2,
						     "mute", videoMuted));
		}
		for (auto &push : pushes) {
			// The reduced mix is also written back, so the next drop starts from it and does not
			// bring departed users back. JsonTextOf consumes a reference, hence the extra one; the
			// original goes into the message through the o format.
			json_t *mix = MixWithout(push.second, gone);
			if (!json_is_null(mix))
				push.second = JsonTextOf(json_incref(mix));
			messages.push_back(json_pack("{s:s,s:s,s:o}", "op", "push_add", "url",
						     push.first.c_str(), "mix", mix));
		}
	}
	for (json_t *message : messages)
		Send(message);
}

// ---- network thread ------------------------------------------------------------------------

std::vector<std::string> RoomSession::TakeRoomUsers(json_t *joinResult, bool rejoin)
{
	// Compares the users known before the drop with those the room lists now. With a, b and c
	// known and a, c and d listed, b is returned as gone; d is not added here but by its own
	// user_join event. The listed array is borrowed from the message and must not be released.
	json_t *listed = json_object_get(joinResult, "users");
	std::vector<std::string> gone;
	{
		std::lock_guard<std::mutex> lock(mutex);
		if (!rejoin) {
			// A first join hears of everyone in the introductions that follow.
			remoteUsers.clear();
			return gone;
		}
		// Without a list there is no telling who left, so everyone is kept.
		if (!json_is_array(listed))
			return gone;
		std::set<std::string> present;
		size_t index;
		json_t *uid;
		json_array_foreach (listed, index, uid) {
			if (json_is_string(uid))
				present.insert(json_string_value(uid));
		}
		for (const std::string &known : remoteUsers) {
			if (!present.count(known))
				gone.push_back(known);
		}
		for (const std::string &uid : gone)
			remoteUsers.erase(uid);
	}
	// The room cannot report departures to a member who was away, so the listener gets a made-up
	// user_leave for each. The lock is already free, and the event object is released after the
	// call, so a listener that wants to keep it must take its own reference.
	for (const std::string &uid : gone) {
		json_t *leave = json_pack("{s:s,s:s,s:i}", "ev", "user_leave", "uid", uid.c_str(),
					  "reason", 0);
		events->OnRoomEvent("user_leave", leave);
		json_decref(leave);
	}
	return gone;
}

void RoomSession::OnRoomOpen()
{
	json_t *join;
	{
		std::lock_guard<std::mutex> lock(mutex);
		// A Leave or Stop may have come while the connection was being opened; no join is sent
		// then.
		if (state != State::Joining && state != State::Rejoining)
			return;
		join = json_pack("{s:s,s:s,s:s,s:s,s:s,s:b,s:s}", "op", "join", "appId",
				 identity.appId.c_str(), "roomId", identity.roomId.c_str(),
				 "userId", identity.userId.c_str(), "token",
				 identity.token.c_str(), "rejoin", state == State::Rejoining,
				 "sdk", identity.sdk.c_str());
	}
	Send(join);
}

void RoomSession::OnRoomFail(const std::string &why)
{
	State was;
	{
		std::lock_guard<std::mutex> lock(mutex);
		was = state;
		// A failure while rejoining leaves the state alone, so the retry scheduled below goes on
		// every second without limit until the session gets in or leaves.
		if (was == State::Joining || was == State::Leaving)
			state = State::Out;
	}
	if (was == State::Joining)
		events->OnRoomJoinFailed(0, "room unreachable: " + why);
	else if (was == State::Leaving)
		events->OnRoomLeft();
	else if (was == State::Rejoining)
		link.Post([this] { Reconnect(); }, 1000);
}

void RoomSession::OnRoomClosed(const std::string &why)
{
	State was;
	{
		std::lock_guard<std::mutex> lock(mutex);
		was = state;
		// Only a loss from Joined starts a new round of rejoining and clears the announcement. A
		// connection that closes during a retry counts to the same round.
		if (was == State::Joined) {
			state = State::Rejoining;
			rejoinAnnounced = false;
		} else if (was != State::Rejoining) {
			state = State::Out;
		}
	}
	switch (was) {
	case State::Joined:
		events->OnRoomLost();
		// The first retry comes after half a second, later ones after a full second.
		link.Post([this] { Reconnect(); }, 500);
		break;
	case State::Rejoining:
		link.Post([this] { Reconnect(); }, 1000);
		break;
	case State::Joining:
		events->OnRoomJoinFailed(0, "room closed: " + why);
		break;
	case State::Leaving:
		events->OnRoomLeft();
		break;
	case State::Out:
		break;
	}
}

void RoomSession::Reconnect()
{
	bool announce;
	std::string target;
	{
		std::lock_guard<std::mutex> lock(mutex);
		// The session may have been left during the delay; this check makes the pending retry
		// harmless.
		if (state != State::Rejoining)
			return;
		// One announcement per drop, however many attempts follow.
		announce = !rejoinAnnounced;
		rejoinAnnounced = true;
		target = address;
	}
	if (announce)
		events->OnRoomRejoining();
	link.Connect(target);
}

void RoomSession::OnRoomTick()
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		// Statistics go out only while something is published and the room has accepted us.
		if (state != State::Joined || published.empty())
			return;
	}
	Send(MediaStatsMessage(media));
}

void RoomSession::OnRoomText(const std::string &text)
{
	json_t *message = json_loads(text.c_str(), 0, nullptr);
	if (!json_is_object(message)) {
		json_decref(message);
		return;
	}
	const std::string event = JsonStr(message, "ev");
	if (event == "join_result") {
		// A missing code falls back to one that does not count as success, so a malformed answer
		// is never taken for a join.
		const int code = JsonInt(message, "code", 5008);
		bool rejoin = false, expected;
		{
			std::lock_guard<std::mutex> lock(mutex);
			// A result that arrives after Leave has changed the state is ignored.
			expected = state == State::Joining || state == State::Rejoining;
			rejoin = state == State::Rejoining;
			if (expected)
				state = JoinSucceeded(code) ? State::Joined : State::Out;
		}
		if (expected && JoinSucceeded(code)) {
			// The counters start at zero with a new session, but run on over a reconnect.
			if (!rejoin)
				media.Clear();
			// The argument is evaluated first, so the listener hears who left before the state is
			// sent again, and OnRoomJoined comes last.
			SendState(TakeRoomUsers(message, rejoin));
			events->OnRoomJoined(rejoin);
		} else if (expected) {
			// Dropped before the listener is told, so the end of this connection is not reported
			// as a second event.
			link.Abort();
			events->OnRoomJoinFailed(code, JsonStr(message, "msg"));
		}
	} else if (event == "leave_result") {
		bool leaving;
		{
			std::lock_guard<std::mutex> lock(mutex);
			// An answer nobody waits for changes nothing.
			leaving = state == State::Leaving;
			if (leaving)
				state = State::Out;
		}
		if (leaving) {
			link.Abort();
			events->OnRoomLeft();
		}
	} else if (event == "kickoff") {
		{
			std::lock_guard<std::mutex> lock(mutex);
			// Out rather than Rejoining, so being removed by the room does not lead to a
			// reconnect.
			state = State::Out;
		}
		link.Abort();
		events->OnRoomKicked(JsonInt(message, "code"));
	} else {
		bool subscribe;
		{
			std::lock_guard<std::mutex> lock(mutex);
			// Read under the same lock that updates the user list and the streams; the subscribe
			// and the listener call follow once it is free.
			subscribe = autoSubscribe && state == State::Joined;
			if (event == "user_join")
				remoteUsers.insert(JsonStr(message, "uid"));
			else if (event == "user_leave")
				remoteUsers.erase(JsonStr(message, "uid"));
			else if (event == "publish_result" &&
				 !PublishSucceeded(JsonInt(message, "code")))
				// Refused: not published, so not sent again after a drop.
				published.erase(JsonInt(message, "mediaType", 1));
		}
		if (event == "remote_publish" && subscribe)
			Subscribe(JsonStr(message, "uid"), JsonInt(message, "mediaType", 1));
		events->OnRoomEvent(event, message);
	}
	// Listeners only borrow the message, which ends here.
	json_decref(message);
}
