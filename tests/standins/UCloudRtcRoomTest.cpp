// The UCloud RTC SDK stand-in against the local service's RTC room: joining with the
// service's credentials, what the room records of a client's media and mix, simulated
// remote users, CDN push faults, a room that drops its clients, and the SDK's own
// lifetime. No media core here: frames are pushed by hand.

#include "LocalService.h"

#include <UCloudRtcEngine.h>
#include <UCloudRtcProbe.h>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

const char room[] = "c100003";
const char host[] = "30001";

// Every listener call as one line of text, in order.
class ListenerLog : public UCloudRtcEventListener
{
public:
	// Returns a copy, so a test can walk through the lines while the callback thread keeps adding
	// to them.
	std::vector<std::string> Lines()
	{
		std::lock_guard<std::mutex> lock(mutex);
		return lines;
	}
	// Searches the whole log from its start, so a line recorded before the call satisfies it at
	// once. Call Clear() first when waiting for a repeat of an earlier event. The match is by
	// prefix: "onJoinRoom 0 30001" accepts whatever room follows. Returns false on timeout.
	bool WaitFor(const std::string &prefix, int timeoutMs = 5000)
	{
		std::unique_lock<std::mutex> lock(mutex);
		return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
			for (const std::string &line : lines)
				if (line.compare(0, prefix.size(), prefix) == 0)
					return true;
			return false;
		});
	}
	void Clear()
	{
		std::lock_guard<std::mutex> lock(mutex);
		lines.clear();
	}
	// The thread of the most recent listener call, overwritten by each one.
	std::thread::id callbackThread;
	// How long each listener call is held after its line is recorded; 0 returns at once.
	int blockMs = 0;

	void onServerDisconnect() override { Add("onServerDisconnect"); }
	void onJoinRoom(int code, const char *msg, const char *uid, const char *roomId) override
	{
		Add("onJoinRoom " + std::to_string(code) + " " + uid + " " + roomId);
	}
	void onLeaveRoom(int code, const char *, const char *uid, const char *) override
	{
		Add("onLeaveRoom " + std::to_string(code) + " " + uid);
	}
	void onRejoining(const char *uid, const char *) override { Add(std::string("onRejoining ") + uid); }
	void onReJoinRoomResult(const char *uid, const char *) override
	{
		Add(std::string("onReJoinRoomResult ") + uid);
	}
	void onLocalPublish(int code, const char *, const UCloudRtcStreamInfo &info) override
	{
		Add("onLocalPublish " + std::to_string(code) + " " + std::to_string(info.mediaType));
	}
	void onRemoteUserJoin(const char *uid) override { Add(std::string("onRemoteUserJoin ") + uid); }
	void onRemoteUserLeave(const char *uid, int reason) override
	{
		Add(std::string("onRemoteUserLeave ") + uid + " " + std::to_string(reason));
	}
	void onRemotePublish(const UCloudRtcStreamInfo &info) override
	{
		Add(std::string("onRemotePublish ") + info.userId + " " + std::to_string(info.mediaType));
	}
	void onRemoteUnPublish(const UCloudRtcStreamInfo &info) override
	{
		Add(std::string("onRemoteUnPublish ") + info.userId + " " +
		    std::to_string(info.mediaType));
	}
	void onSubscribeResult(int code, const char *, const UCloudRtcStreamInfo &info) override
	{
		Add("onSubscribeResult " + std::to_string(code) + " " + info.userId + " " +
		    std::to_string(info.mediaType));
	}
	void onRemoteTrackNotify(const char *uid, int mediaType, int trackType, bool mute) override
	{
		Add(std::string("onRemoteTrackNotify ") + uid + " " + std::to_string(trackType) + " " +
		    std::to_string(mute));
	}
	void onNetworkQuality(const char *uid, int kind, int quality) override
	{
		Add(std::string("onNetworkQuality ") + uid + " " + std::to_string(kind) + " " +
		    std::to_string(quality));
	}
	void onRemoteAudioLevel(const char *uid, int volume) override
	{
		Add(std::string("onRemoteAudioLevel ") + uid + " " + std::to_string(volume));
	}
	void onRtmpStreamingStateChanged(int state, const char *url, int code) override
	{
		Add("onRtmpStreamingStateChanged " + std::to_string(state) + " " + url);
	}
	void onRtmpUpdateMixStreamRes(int cmd, int code, const char *) override
	{
		Add("onRtmpUpdateMixStreamRes " + std::to_string(cmd) + " " + std::to_string(code));
	}
	void onKickoff(int code) override { Add("onKickoff " + std::to_string(code)); }
	void onWarning(int code) override { Add("onWarning " + std::to_string(code)); }

private:
	// Every override ends here. The line is stored and waiters are woken before the optional
	// sleep, and the lock is released for it, so a test can see the line while the listener call
	// is still running.
	void Add(const std::string &line)
	{
		std::unique_lock<std::mutex> lock(mutex);
		callbackThread = std::this_thread::get_id();
		lines.push_back(line);
		changed.notify_all();
		if (blockMs) {
			lock.unlock();
			std::this_thread::sleep_for(std::chrono::milliseconds(blockMs));
		}
	}

	std::mutex mutex;
	std::condition_variable changed;
	std::vector<std::string> lines;
};

// The engine is a shared instance and the probe's settings are static, so both outlive a test
// unless they are put back. SetUp() therefore resets the service and the probe before it takes the
// engine, and TearDown() destroys the engine.
class UCloudRtcRoom : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(service.IsAvailable()) << service.Problem().toStdString();
		service.Reset();
		// One test points the probe at a dead address; restoring the default here and in
		// TearDown() keeps that out of the next test.
		UCloudRtcProbe::UseDefaultRoomAddress();
		UCloudRtcProbe::SetAuto(true);
		UCloudRtcProbe::ClearCalls();
		ASSERT_FALSE(UCloudRtcProbe::RoomAddress().empty()) << "no RtcRoom in the endpoints";
		UCloudRtcInitContext context;
		engine = UCloudRtcEngine::sharedInstance(context);
		// Registered before a test joins, so that no event of the join is missed.
		engine->regRtcEventListener(&log);
		engine->setAutoSubscribe(true);
		engine->enableVolumeIndication(true);
		engine->enableNetworkQualityReport(true);
	}
	void TearDown() override
	{
		// The engine holds a pointer to log, a member of this fixture, so it must be destroyed
		// before the fixture is. After the test that destroys the engine itself, this is a second
		// call without an engine.
		UCloudRtcEngine::destroy();
		UCloudRtcProbe::UseDefaultRoomAddress();
	}

	QJsonObject Credentials(const std::string &uid)
	{
		return service
		    .Admin("GET", QString("/admin/signin/credentials?vendor=zephyr&channelId=%1&uid=%2")
					  .arg(room, QString::fromStdString(uid)))
		    .toObject();
	}

	// The return value tells only whether the request was accepted; the room's verdict comes later
	// through onJoinRoom. UCloudRtcAuth holds character pointers, so the appId and token strings
	// are kept in locals that last until joinChannel returns.
	int Join(const std::string &uid = host)
	{
		QJsonObject credentials = Credentials(uid);
		std::string appId = credentials["appId"].toString().toStdString();
		std::string token = credentials["token"].toString().toStdString();
		UCloudRtcAuth auth;
		auth.appId = appId.c_str();
		auth.roomId = room;
		auth.userId = uid.c_str();
		auth.token = token.c_str();
		return engine->joinChannel(auth);
	}

	// Most tests start here. Each step waits for its callback before the next, because publishing
	// is refused while the client is not in a room. An ASSERT that fails here ends this helper,
	// not the test that called it.
	void JoinAndPublish()
	{
		ASSERT_EQ(Join(), 0);
		ASSERT_TRUE(log.WaitFor("onJoinRoom 0 30001 c100003"));
		ASSERT_EQ(engine->publish(UCLOUD_RTC_MEDIATYPE_VIDEO, true, true), 0);
		ASSERT_TRUE(log.WaitFor("onLocalPublish 0 1"));
	}

	QJsonObject Room() { return service.Admin("GET", QString("/admin/rtc/rooms/") + room).toObject(); }
	// Yields an empty object when the user is not in the room, so the fields then read as empty
	// strings or zeros.
	QJsonObject Member(const char *uid = host) { return Room()["members"].toObject()[uid].toObject(); }

	// Makes the service act as a remote user in the test's room; the caller supplies the uid, the
	// action and its details.
	void Guest(const QJsonObject &action)
	{
		QJsonObject body = action;
		body["roomId"] = room;
		service.Admin("POST", "/admin/rtc/user", body);
	}

	// Asks the service up to 100 times with 50 ms between, about five seconds, because membership
	// changes reach the room after the client call has returned.
	bool WaitForMembers(bool present)
	{
		for (int wait = 0; wait < 100; ++wait) {
			if (Room()["members"].toObject().contains(host) == present)
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
		return false;
	}
	bool WaitForMember() { return WaitForMembers(true); }
	bool WaitForNoMembers() { return WaitForMembers(false); }

	LocalService service;
	ListenerLog log;
	UCloudRtcEngine *engine = nullptr;
};

TEST_F(UCloudRtcRoom, JoinsWithTheServiceCredentialsOnTheCallbackThread)
{
	ASSERT_EQ(Join(), 0);
	ASSERT_TRUE(log.WaitFor("onJoinRoom 0 30001 c100003"));
	// Listener calls must not arrive on the thread that called joinChannel.
	EXPECT_NE(log.callbackThread, std::this_thread::get_id());
	EXPECT_TRUE(UCloudRtcProbe::Joined());
	EXPECT_EQ(Member()["appId"].toString(), "ucloud-c100003");
	// The token is in no log the service keeps.
	QJsonArray joins = service.Admin("GET", "/admin/rtc/log?op=join").toArray();
	// last() requires a non-empty array, so this has to stop the test.
	ASSERT_FALSE(joins.isEmpty());
	EXPECT_FALSE(joins.last().toObject()["message"].toObject()["token"].toString().contains("ucloud-token"));
}

TEST_F(UCloudRtcRoom, RefusesEmptyOrForeignCredentials)
{
	struct Case {
		// The cases are an empty token, a token for another channel, a foreign appId and a
		// malformed token.
		const char *appId, *token;
	} cases[] = {{"ucloud-c100003", ""},
		     {"ucloud-c100003", "ucloud-token-c100009-30001"},
		     {"ucloud-other", "ucloud-token-c100003-30001"},
		     {"ucloud-c100003", "garbage"}};
	for (const Case &c : cases) {
		// Each case waits for the same line, so without clearing the log the second case would
		// pass on the first one's refusal.
		log.Clear();
		UCloudRtcAuth auth;
		auth.appId = c.appId, auth.roomId = room, auth.userId = host, auth.token = c.token;
		// The call itself succeeds even with bad credentials, as the refusal comes from the room
		// through the listener. The missing appId further down is different: it is rejected at
		// once by the return value.
		ASSERT_EQ(engine->joinChannel(auth), 0);
		EXPECT_TRUE(log.WaitFor("onJoinRoom 5002 30001")) << c.appId << " " << c.token;
		EXPECT_FALSE(UCloudRtcProbe::Joined());
	}
	UCloudRtcAuth missing;
	missing.roomId = room, missing.userId = host, missing.token = "t";
	EXPECT_EQ(engine->joinChannel(missing), UCLOUD_RTC_RET_INVALID_ARGUMENT);
}

TEST_F(UCloudRtcRoom, UnreachableRoomFailsTheJoin)
{
	// Nothing is expected to listen on this port. The code 5001 keeps a failed connection apart
	// from 5002, which the test above gets for refused credentials.
	UCloudRtcProbe::SetRoomAddress("127.0.0.1:1");
	ASSERT_EQ(Join(), 0);
	EXPECT_TRUE(log.WaitFor("onJoinRoom 5001 30001"));
	EXPECT_FALSE(UCloudRtcProbe::Joined());
}

TEST_F(UCloudRtcRoom, RecordsWhatTheClientPublishesAtTheProfileRate)
{
	UCloudRtcVideoConfig profile;
	// 15 frames per second is half the rate of the frames pushed below, so the engine has to drop
	// every second one.
	profile.width = 320, profile.height = 180, profile.frameRate = 15, profile.bitrateKbps = 350;
	ASSERT_EQ(engine->setVideoProfile(UCLOUD_RTC_VIDEO_PROFILE_CUSTOM, profile), 0);
	JoinAndPublish();

	// Two seconds of a 30 fps canvas, pushed as fast as we can.
	std::vector<uint8_t> picture(320 * 180 * 3 / 2, 90);
	// 480 frames of two interleaved channels, 960 values. The picture above takes one and a half
	// bytes per pixel, 86400 in all.
	std::vector<int16_t> pcm(480 * 2, 1000);
	for (int i = 0; i < 60; ++i) {
		UCloudRtcVideoFrame frame;
		frame.buffer = picture.data(), frame.width = 320, frame.height = 180;
		// Timestamps advance by a thirtieth of a second in whole milliseconds: 10000, 10033,
		// 10066, 10100. The loop does not sleep, so the rate limit has to follow these times and
		// not the clock.
		frame.timestampMs = 10000 + i * 1000 / 30;
		EXPECT_EQ(engine->pushExtendVideoFrame(frame), 0);
		UCloudRtcAudioFrame audio;
		audio.buffer = pcm.data(), audio.channels = 2, audio.frames = 480;
		audio.timestampMs = frame.timestampMs;
		EXPECT_EQ(engine->pushExtendAudioFrame(audio), 0);
	}
	// 60 frames at 30 per second against a 15 per second profile: 30 are kept and 30 dropped.
	EXPECT_EQ(UCloudRtcProbe::Video().frames, 30u);
	EXPECT_EQ(UCloudRtcProbe::Video().dropped, 30u);

	QJsonObject member;
	ASSERT_TRUE(service.IsAvailable());
	// The statistics reach the room some time after the push, so poll for up to about five
	// seconds. On timeout the checks below show the last values seen.
	for (int wait = 0; wait < 50; ++wait) {
		member = Member();
		if (member["stats"].toObject()["video"].toObject()["frames"].toInt() == 30)
			break;
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	QJsonObject video = member["stats"].toObject()["video"].toObject();
	EXPECT_EQ(video["frames"].toInt(), 30);
	EXPECT_EQ(video["width"].toInt(), 320);
	EXPECT_EQ(video["height"].toInt(), 180);
	EXPECT_NEAR(member["fps"].toDouble(), 15.0, 0.6);
	EXPECT_EQ(member["profile"].toObject()["fps"].toInt(), 15);
	// Audio is not thinned out like video: all 60 pushes count. A sample here covers both
	// channels, so the total is 28800 and not twice that.
	EXPECT_EQ(member["stats"].toObject()["audio"].toObject()["samples"].toInt(), 60 * 480);
	EXPECT_EQ(member["published"].toObject()["1"].toObject()["audio"].toBool(), true);
}

TEST_F(UCloudRtcRoom, CdnPushRunsFailsAndIsRestoredWithItsMixRecorded)
{
	JoinAndPublish();
	// Owns the id strings; the mix entries below hold only pointers into them, so the vector must
	// outlive the calls that use the mix.
	std::vector<std::string> ids = {host, "guest-1"};
	UCloudRtcMixUser users[2];
	users[0].userId = ids[0].c_str(), users[1].userId = ids[1].c_str();
	users[1].mediaType = 2;
	UCloudRtcTranscodeConfig mix;
	mix.frameRate = 15, mix.bitrateKbps = 1000, mix.width = 1280, mix.height = 720;
	mix.layout = 5, mix.users = users, mix.userCount = 2, mix.mainViewUserId = host;
	const char url[] = "rtmp://127.0.0.1/live/s100003";

	ASSERT_EQ(engine->addPublishStreamUrl(url, &mix), 0);
	ASSERT_TRUE(log.WaitFor(std::string("onRtmpStreamingStateChanged 1 ") + url));
	// Only the layout changes, so the recorded update can be told from the first mix, which had 5.
	mix.layout = 4;
	ASSERT_EQ(engine->updateTranscodeConfig(url, &mix), 0);
	ASSERT_TRUE(log.WaitFor("onRtmpUpdateMixStreamRes 1 0"));

	QJsonArray mixes = Room()["mixes"].toArray();
	// One entry for adding the push and one for the update, in that order.
	ASSERT_EQ(mixes.size(), 2);
	QJsonObject updated = mixes[1].toObject()["mix"].toObject();
	EXPECT_EQ(mixes[0].toObject()["op"].toString(), "add");
	EXPECT_EQ(updated["layout"].toInt(), 4);
	EXPECT_EQ(updated["users"].toArray()[1].toObject()["userId"].toString(), "guest-1");
	EXPECT_EQ(updated["users"].toArray()[1].toObject()["mediaType"].toInt(), 2);
	EXPECT_EQ(Room()["pushes"].toObject()[url].toObject()["state"].toString(), "running");

	// The states in the log lines are 1 for running, 2 for failed and 0 for removed.
	service.Admin("POST", "/admin/rtc/push", QJsonObject{{"roomId", room}, {"action", "fail"}});
	EXPECT_TRUE(log.WaitFor(std::string("onRtmpStreamingStateChanged 2 ") + url));
	// The line for state 1 is already in the log from the first start, so it has to be cleared for
	// the wait after the restore to mean anything.
	log.Clear();
	service.Admin("POST", "/admin/rtc/push", QJsonObject{{"roomId", room}, {"action", "restore"}});
	EXPECT_TRUE(log.WaitFor(std::string("onRtmpStreamingStateChanged 1 ") + url));

	ASSERT_EQ(engine->removePublishStreamUrl(url), 0);
	EXPECT_TRUE(log.WaitFor(std::string("onRtmpStreamingStateChanged 0 ") + url));
	EXPECT_TRUE(Room()["pushes"].toObject().isEmpty());
}

TEST_F(UCloudRtcRoom, SimulatedGuestJoinsPublishesMutesAndLeaves)
{
	JoinAndPublish();
	const std::string guest(600, 'g'); // ids are not cut anywhere
	const QString guestId = QString::fromStdString(guest);
	Guest({{"uid", guestId}, {"action", "join"}});
	EXPECT_TRUE(log.WaitFor("onRemoteUserJoin " + guest));
	Guest({{"uid", guestId}, {"action", "publish"}, {"mediaType", 1}});
	EXPECT_TRUE(log.WaitFor("onRemotePublish " + guest + " 1"));
	// The test never calls subscribe(): this comes from the automatic subscription that SetUp()
	// turned on.
	EXPECT_TRUE(log.WaitFor("onSubscribeResult 0 " + guest + " 1"));
	Guest({{"uid", guestId}, {"action", "mute"}, {"track", "audio"}, {"mute", true}});
	// The first number is the track, 1 for audio and 2 for video; the second is 1 for muted.
	EXPECT_TRUE(log.WaitFor("onRemoteTrackNotify " + guest + " 1 1"));
	Guest({{"uid", guestId}, {"action", "mute"}, {"track", "video"}, {"mute", true}});
	EXPECT_TRUE(log.WaitFor("onRemoteTrackNotify " + guest + " 2 1"));
	Guest({{"uid", guestId}, {"action", "leave"}});
	EXPECT_TRUE(log.WaitFor("onRemoteUserLeave " + guest + " 0"));
	EXPECT_TRUE(Member()["subscriptions"].toArray().first().toString().startsWith("ggg"));
}

TEST_F(UCloudRtcRoom, JoiningLateLearnsWhoIsThereAndHearsReports)
{
	// Reports every 100 ms keep the waits for quality and volume short.
	service.Admin("POST", "/admin/rtc/settings",
		      QJsonObject{{"report_interval_ms", 100}, {"quality", 3}});
	// All of this happens before the client joins, so the events expected below can only come from
	// the state the room passes on to a late joiner.
	Guest({{"uid", "early"}, {"action", "join"}});
	Guest({{"uid", "early"}, {"action", "publish"}, {"mediaType", 2}});
	Guest({{"uid", "early"}, {"action", "mute"}, {"track", "video"}, {"mute", true}});
	Guest({{"uid", "early"}, {"action", "volume"}, {"volume", 55}});
	JoinAndPublish();
	EXPECT_TRUE(log.WaitFor("onRemoteUserJoin early"));
	EXPECT_TRUE(log.WaitFor("onSubscribeResult 0 early 2"));
	EXPECT_TRUE(log.WaitFor("onRemoteTrackNotify early 2 1"));
	EXPECT_TRUE(log.WaitFor("onNetworkQuality 30001 1 3"));
	EXPECT_TRUE(log.WaitFor("onRemoteAudioLevel early 55"));
}

TEST_F(UCloudRtcRoom, FailedAutomaticSubscribeCanBeRetriedByHand)
{
	JoinAndPublish();
	// Makes one subscription fail. The automatic one uses it up, so the manual attempt below goes
	// through.
	service.Admin("POST", "/admin/rtc/settings", QJsonObject{{"subscribe_fail", 1}});
	Guest({{"uid", "g2"}, {"action", "join"}});
	// No media type is given; the log line expected next shows that the service takes it as 1.
	Guest({{"uid", "g2"}, {"action", "publish"}});
	EXPECT_TRUE(log.WaitFor("onSubscribeResult 5011 g2 1"));
	UCloudRtcStreamInfo info;
	info.userId = "g2", info.mediaType = 1;
	ASSERT_EQ(engine->subscribe(info), 0);
	EXPECT_TRUE(log.WaitFor("onSubscribeResult 0 g2 1"));
}

TEST_F(UCloudRtcRoom, RoomThatDropsTheClientIsJoinedAgainWithItsStreams)
{
	JoinAndPublish();
	service.Admin("POST", "/admin/rtc/drop",
		      QJsonObject{{"roomId", room}, {"refuse_connections", 1}});
	EXPECT_TRUE(log.WaitFor("onServerDisconnect"));
	EXPECT_TRUE(log.WaitFor("onRejoining 30001"));
	// Allows more than the default five seconds, since a refused attempt comes before the
	// successful one.
	EXPECT_TRUE(log.WaitFor("onReJoinRoomResult 30001", 8000));
	int rejoining = 0;
	for (const std::string &line : log.Lines())
		rejoining += line.rfind("onRejoining", 0) == 0;
	EXPECT_EQ(rejoining, 1) << "announced once per outage";
	EXPECT_TRUE(WaitForMember());
}

TEST_F(UCloudRtcRoom, LeaveIsAnsweredAndEndsTheMembership)
{
	JoinAndPublish();
	ASSERT_EQ(engine->leaveChannel(), 0);
	EXPECT_TRUE(log.WaitFor("onLeaveRoom 0 30001"));
	EXPECT_TRUE(Room()["members"].toObject().isEmpty());
	// After leaving, calls that need a room fail at once through the return value and produce no
	// callback to wait for.
	EXPECT_EQ(engine->leaveChannel(), UCLOUD_RTC_RET_NOT_IN_ROOM);
	EXPECT_EQ(engine->publish(1, true, true), UCLOUD_RTC_RET_NOT_IN_ROOM);
}

TEST_F(UCloudRtcRoom, DestroyWaitsForTheRunningListenerCallAndDropsTheRest)
{
	JoinAndPublish();
	// Set after joining, so that only the events from here on are slowed down.
	log.blockMs = 400;
	Guest({{"uid", "slow"}, {"action", "join"}});
	// Returns while the listener call is still sleeping, because the line is recorded before the
	// pause.
	ASSERT_TRUE(log.WaitFor("onRemoteUserJoin slow"));
	// Raised while the callback thread is still held by the 400 ms call, so it is pending when
	// destroy() begins.
	UCloudRtcProbe::EmitWarning(1);
	auto start = std::chrono::steady_clock::now();
	UCloudRtcEngine::destroy();
	// The listener call sleeps 400 ms and part of that has passed by now, so 200 ms is the lower
	// bound that shows destroy() waited for it.
	EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
	size_t seen = log.Lines().size();
	// Without an engine there is nothing to deliver to, and the probe says so by returning false.
	EXPECT_FALSE(UCloudRtcProbe::EmitWarning(2));
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	// The count must not grow after destroy() has returned, since the listener may be gone by
	// then.
	EXPECT_EQ(log.Lines().size(), seen);
	EXPECT_FALSE(UCloudRtcProbe::EngineExists());
	// The room saw the client leave.
	EXPECT_TRUE(WaitForNoMembers());
}

} // namespace
