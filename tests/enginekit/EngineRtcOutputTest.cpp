// The engine in RTC mode with the real room client against the local service: signed in
// to the zephyr channel, the client's RTC configuration makes the engine's "zephyr_link"
// output (ResetOutput), StartStreamOutput publishes the canvas into the local RTC room, a
// simulated guest reaches the room client through its output callback, and every
// procedure the engine passes through answers.

#include <QApplication>
#include <QWidget>

#include "EngineEventObserve.h"
#include "EngineTestSupport.h"
#include "LogCapture.h"
#include "RoomFixture.h"
#include "enginekit/EngineSourceIds.h"
#include "enginekit/LiveCoreEngine.h"
#include "enginekit/testing/EngineProbe.h"

#include <UCloudRtcProbe.h>

#include <gtest/gtest.h>

#include <obs.h>

#include <functional>
#include <memory>

namespace
{

using namespace std::chrono_literals;

// The host signs in to this channel. The guest id goes out as the uid of each simulated action and
// has to come back from the room client as the participant's id.
const char channel[] = "100003";
const char guest[] = "guest-7";

// SetUp leaves the engine with its RTC output made but not started, and tests go live through
// GoLive and EndLive. They look from three sides: handler records what the engine reports,
// recorder what the room client fires, and the service's admin calls show what the room really
// holds.
class EngineRtcOutputTest : public RoomServiceFixture
{
protected:
	void SetUp() override
	{
		RoomServiceFixture::SetUp();
		// A fatal failure in SetUp skips the test body but not TearDown, so CloseEngine is called
		// even when InitEngine was never reached.
		ASSERT_TRUE(service.IsAvailable()) << service.Problem().toStdString();
		UCloudRtcProbe::UseDefaultRoomAddress();
		UCloudRtcProbe::SetAuto(true);
		handler = std::make_unique<RecordingHandler>(EngineEventObserve::Instance());

		std::string message;
		// The login comes before InitEngine because it is what the RTC mode checked on the next
		// line depends on.
		ASSERT_EQ(room->SyncLogin(channel, "ppt-t", "", message), 0) << message;
		ASSERT_EQ(engine->GetOutputMode(), OutputModeRTC);
		ASSERT_TRUE(
		    engine->InitEngine(handler.get(), TestStartParams("RudorEruza.ini", "rtc")));
		OBSSourceAutoRelease microphone = obs_get_output_source(ChannelMicrophone);
		ASSERT_TRUE(microphone);
		OBSDataAutoRelease tone = obs_data_create();
		// A test device feeds the microphone, so the check for published audio samples does not
		// hang on the machine's hardware.
		obs_data_set_string(tone, EngineSourceIds::AudioDeviceProperty, "test_audio");
		obs_source_update(microphone, tone);
		// Both values must be stored before ApplyRtcConfig, which makes the output from the
		// configuration. The first test finds them again in the room as bitrate 800 and mix layout
		// 5.
		config_set_uint(engine->Config(), "RtcOutput", "VBitrate", 800);
		config_set_int(engine->Config(), "Output", "MixLayout", 1);

		room->ApplyRtcConfig();
		ASSERT_TRUE(EngineProbe::Output());
		ASSERT_STREQ(obs_output_get_id(EngineProbe::Output()), RtcOutput::ZephyrLinkId);
		roomId = QString::fromStdString(room->GetLoginData().channelId);
		host = QString::fromStdString(room->GetLocalUser()->UserUniqueId());
	}

	void TearDown() override
	{
		// The engine closes first, while the base fixture's room client and service are still
		// there. It was also given handler as a raw pointer, which stays valid until the fixture
		// is destroyed after TearDown.
		engine->CloseEngine();
		RoomServiceFixture::TearDown();
	}

	// StartStreamOutput only begins the start; the stream counts as running when OnStreamingStart
	// arrives, for which this waits up to 10 seconds. An ASSERT in here leaves only this helper,
	// so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test too.
	void GoLive()
	{
		ASSERT_TRUE(engine->StartStreamOutput());
		ASSERT_TRUE(WaitFor([&] { return handler->Count("OnStreamingStart") > 0; }, 10000))
		    << "the room's push never ran";
		EXPECT_TRUE(engine->StreamingActive());
	}

	void EndLive()
	{
		engine->StopStreamOutput();
		// Code "0" is the ordinary stop; a failed start ends with an error code in the same event.
		ASSERT_TRUE(handler->WaitFor("OnStreamingStop", "0", 5s));
		EXPECT_FALSE(engine->StreamingActive());
		EXPECT_FALSE(engine->IsActive());
	}

	QJsonObject Room() const
	{
		// Each call asks the service anew, so a WaitFor condition built on it sees the room
		// change.
		return service.Admin("GET", "/admin/rtc/rooms/" + roomId).toObject();
	}
	// While the host is not in the room this is an empty object, and lookups in it give 0, false
	// or empty. Conditions can therefore poll it before the join is through.
	QJsonObject Host() const { return Room()["members"].toObject()[host].toObject(); }
	QJsonObject LastMix() const
	{
		return Room()["mixes"].toArray().last().toObject()["mix"].toObject();
	}

	void Guest(const QJsonObject &action) const
	{
		// The action is copied and completed with room and uid, so tests pass only what differs
		// between actions.
		QJsonObject body = action;
		body["roomId"] = roomId;
		body["uid"] = guest;
		service.Admin("POST", "/admin/rtc/user", body);
	}
	void RoomSettings(const QJsonObject &settings) const
	{
		service.Admin("POST", "/admin/rtc/settings", settings);
	}

	// The arguments of the last call of the event the room client fired.
	QStringList LastArgs(const char *event) const
	{
		// Each match overwrites the one before, so the last call wins. Without a call the list
		// stays empty and a comparison with expected arguments fails.
		QStringList args;
		for (const EventRecorder::Call &call : recorder->calls()) {
			if (call.event == event)
				args = call.args;
		}
		return args;
	}

	// The participant record of the first "OnAddRtcUser".
	SharedUserPtr AddedUser() const
	{
		for (const EventRecorder::Call &call : recorder->calls()) {
			if (call.event == "OnAddRtcUser")
				return call.values.value(0).value<SharedUserPtr>();
		}
		return nullptr;
	}

	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	std::unique_ptr<RecordingHandler> handler;
	QString roomId;
	QString host;
};

TEST_F(EngineRtcOutputTest, HostPublishesTheCanvasAtTheProfilesSizeAndRate)
{
	ASSERT_NO_FATAL_FAILURE(GoLive());
	// At 15 frames a second, 30 frames are about two seconds of picture, which gives the measured
	// rate below something to settle on.
	ASSERT_TRUE(WaitFor(
	    [&] { return Host()["stats"].toObject()["video"].toObject()["frames"].toInt() >= 30; },
	    10000));
	QJsonObject member = Host();
	QJsonObject video = member["stats"].toObject()["video"].toObject();
	EXPECT_EQ(video["width"].toInt(), 640);
	EXPECT_EQ(video["height"].toInt(), 360);
	// The rate is measured, hence the tolerance: 12.5 to 17.5 passes.
	EXPECT_NEAR(member["fps"].toDouble(), 15.0, 2.5);
	EXPECT_EQ(member["profile"].toObject()["bitrate"].toInt(), 800);
	EXPECT_GT(member["stats"].toObject()["audio"].toObject()["samples"].toInt(), 0);

	// The CDN push of the room, with the mix of "Output"/"MixLayout".
	const char *pushUrl = config_get_string(engine->Config(), "RtcOutput", "rtcStreamPath");
	ASSERT_TRUE(pushUrl && *pushUrl);
	QJsonObject push = Room()["pushes"].toObject()[pushUrl].toObject();
	EXPECT_EQ(push["state"].toString(), "running");
	QJsonObject mix = LastMix();
	// The stored MixLayout 1 reaches the room as layout 5; the two sides number layouts
	// differently.
	EXPECT_EQ(mix["layout"].toInt(), 5);
	EXPECT_EQ(mix["users"].toArray().first().toObject()["userId"].toString(), host);

	// The start reached the room client through the hub.
	EXPECT_TRUE(WaitFor([&] { return Count("OnStreamingStart") == 1; }));
	ASSERT_NO_FATAL_FAILURE(EndLive());
	// The host leaves asynchronously, so this waits. The push is then checked once without
	// waiting, so it has to be gone by the time the member is.
	EXPECT_TRUE(WaitFor([&] { return Room()["members"].toObject().isEmpty(); }));
	EXPECT_TRUE(Room()["pushes"].toObject().isEmpty());
	EXPECT_TRUE(WaitFor([&] { return Count("OnStreamingStop") == 1; }));
	// No statistics of a CDN stream in RTC mode: the room reports its own quality.
	EXPECT_EQ(handler->Count("OnCDNStreamStats"), 0u);
}

TEST_F(EngineRtcOutputTest, SimulatedGuestReachesTheRoomClient)
{
	ASSERT_NO_FATAL_FAILURE(GoLive());
	Guest({{"action", "join"}});
	Guest({{"action", "publish"}});
	ASSERT_TRUE(WaitFor([&] { return Count("OnAddRtcUser") == 1; }));
	// The record is kept from the first event on. The later mutes and the leave must change this
	// same object, not a new one.
	SharedUserPtr user = AddedUser();
	ASSERT_TRUE(user);
	EXPECT_EQ(user->GetRtcUid(), guest);
	EXPECT_EQ(user->UserConnectStatus(), 4);

	Guest({{"action", "mute"}, {"track", "audio"}, {"mute", true}});
	ASSERT_TRUE(WaitFor([&] { return Count("OnRemoteMuteAudio") == 1; }));
	EXPECT_TRUE(user->IsAudioMute());
	Guest({{"action", "mute"}, {"track", "video"}, {"mute", true}});
	ASSERT_TRUE(WaitFor([&] { return Count("OnRemoteMuteVideo") == 1; }));
	EXPECT_TRUE(user->IsVideoMute());

	Guest({{"action", "leave"}});
	ASSERT_TRUE(WaitFor([&] { return Count("OnRemoveRtcUser") == 1; }));
	// Leaving resets the mute that was set just before.
	EXPECT_FALSE(user->IsVideoMute());
	ASSERT_NO_FATAL_FAILURE(EndLive());
}

TEST_F(EngineRtcOutputTest, EveryProcedureAnswers)
{
	// The playback devices, before the start: the output exists from ResetOutput on.
	std::string longName(600, 'n');
	UCloudRtcProbe::SetPlaybackDevices({{"Speakers", "spk-1"}, {longName, "hs-2"}});
	std::vector<AudioDevsInfo> devices;
	engine->EnumPlaybackDevices(&devices);
	ASSERT_EQ(devices.size(), 2u);
	EXPECT_STREQ(devices[0].name, "Speakers");
	EXPECT_STREQ(devices[0].id, "spk-1");
	// The 600-character name must arrive cut to 511 characters and a terminator, with the id of
	// the same entry intact.
	EXPECT_EQ(strlen(devices[1].name), 511u);
	EXPECT_STREQ(devices[1].id, "hs-2");
	// Devices are chosen by id, not by the name shown to the user.
	engine->SetPlaybackDevice("hs-2");
	EXPECT_EQ(UCloudRtcProbe::CurrentPlaybackDevice(), "hs-2");
	engine->SetPlaybackVolume(40);
	EXPECT_EQ(engine->PlaybackVolume(), 40);
	engine->MutePlaybackDevice(true);
	EXPECT_TRUE(engine->PlaybackDeviceMute());
	// Answered with event 1, which the room client turns into "OnPlaybackMuted".
	EXPECT_TRUE(WaitFor([&] { return LastArgs("OnPlaybackMuted") == QStringList{"b:true"}; }));
	engine->MutePlaybackDevice(false);
	EXPECT_FALSE(engine->PlaybackDeviceMute());
	EXPECT_TRUE(WaitFor([&] { return LastArgs("OnPlaybackMuted") == QStringList{"b:false"}; }));

	ASSERT_NO_FATAL_FAILURE(GoLive());
	// The mutes are read from the host's entry in the room, which is why this part follows GoLive.
	engine->MuteLocalAudioStream(true);
	engine->MuteLocalVideoStream(true);
	EXPECT_TRUE(WaitFor([&] {
		QJsonObject mutes = Host()["mutes"].toObject();
		return mutes["audio"].toBool() && mutes["video"].toBool();
	}));
	engine->MuteLocalAudioStream(false);
	engine->MuteLocalVideoStream(false);
	EXPECT_TRUE(WaitFor([&] {
		QJsonObject mutes = Host()["mutes"].toObject();
		return !mutes["audio"].toBool() && !mutes["video"].toBool();
	}));

	// Role 2 makes the host withdraw what it publishes, and role 1 makes it publish again without
	// a new start.
	engine->SetRTCClientRole(2);
	EXPECT_TRUE(WaitFor([&] { return Host()["published"].toObject().isEmpty(); }));
	engine->SetRTCClientRole(1);
	EXPECT_TRUE(WaitFor([&] { return !Host()["published"].toObject().isEmpty(); }));

	// The arguments are width, height, frame rate and bitrate. Width and height belong to one
	// profile, so only the width needs waiting for.
	engine->ResetVideoEncoder(320, 180, 10, 400);
	EXPECT_TRUE(WaitFor([&] { return Host()["profile"].toObject()["width"].toInt() == 320; }));
	EXPECT_EQ(Host()["profile"].toObject()["height"].toInt(), 180);

	engine->SetMixLayoutMode(2);
	EXPECT_TRUE(WaitFor([&] { return LastMix()["layout"].toInt() == 4; }));

	Guest({{"action", "join"}});
	Guest({{"action", "publish"}});
	ASSERT_TRUE(WaitFor([&] { return Count("OnAddRtcUser") == 1; }));
	// The first id in the list gets the main view, here the guest ahead of the host.
	engine->UpdateMixStreamLayout({guest, host.toStdString()});
	EXPECT_TRUE(WaitFor([&] { return LastMix()["mainViewUserId"].toString() == guest; }));

	QWidget tile;
	// The attribute gives the tile a native window of its own, whose handle is passed on as a
	// plain integer.
	tile.setAttribute(Qt::WA_NativeWindow);
	tile.resize(160, 90);
	tile.show();
	engine->SetRemoteUserView(int64_t(tile.winId()), guest);
	engine->SetRemoteStreamType(1, guest);
	ASSERT_EQ(UCloudRtcProbe::RemoteViews().size(), 1u);
	EXPECT_EQ(UCloudRtcProbe::RemoteViews()[0].window, int64_t(tile.winId()));
	EXPECT_EQ(UCloudRtcProbe::RemoteViews()[0].userId, guest);
	// Window 0 detaches the guest's view. It happens before tile goes out of scope, so no view is
	// left pointing at a destroyed window.
	engine->SetRemoteUserView(0, guest);
	EXPECT_TRUE(UCloudRtcProbe::RemoteViews().empty());
	ASSERT_NO_FATAL_FAILURE(EndLive());
}

TEST_F(EngineRtcOutputTest, StopWhileWaitingForTheCdnPushEndsAtOnce)
{
	// Holding the push back for 5 seconds opens the gap this test needs: the push is listed in the
	// room, StreamingActive is already true, but OnStreamingStart has not come.
	RoomSettings({{"push_delay_ms", 5000}});
	ASSERT_TRUE(engine->StartStreamOutput());
	ASSERT_TRUE(WaitFor([&] { return !Room()["pushes"].toObject().isEmpty(); }));
	EXPECT_EQ(handler->Count("OnStreamingStart"), 0u);
	EXPECT_TRUE(engine->StreamingActive());

	auto asked = std::chrono::steady_clock::now();
	engine->StopStreamOutput();
	ASSERT_TRUE(handler->WaitFor("OnStreamingStop", "0", 2s));
	// Less than 2 seconds against a delay of 5 shows that the stop does not sit out the pending
	// push.
	EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
	EXPECT_EQ(handler->Count("OnStreamingStart"), 0u);
	EXPECT_FALSE(engine->StreamingActive());
	EXPECT_TRUE(WaitFor([&] { return Room()["members"].toObject().isEmpty(); }));
}

TEST_F(EngineRtcOutputTest, RefusedJoinsAndEmptyCredentialsEndTheStartAndTheEngineStaysUsable)
{
	LogCapture log;
	// Each entry can switch its refusal on and off again, so the loop leaves the next case a
	// working room.
	const struct {
		const char *name;
		std::function<void(bool refuse)> set;
	} refusals[] = {
	    {"join refused",
	     [this](bool refuse) {
		     RoomSettings({{"refuse_join", refuse ? 5002 : 0}});
	     }},
	    {"room unreachable",
	     [](bool refuse) {
		     if (refuse)
			     UCloudRtcProbe::SetRoomAddress("127.0.0.1:1");
		     else
			     UCloudRtcProbe::UseDefaultRoomAddress();
	     }},
	};
	for (const auto &refusal : refusals) {
		SCOPED_TRACE(refusal.name);
		// Both records are emptied for each case, or the stop event and log line of the first
		// refusal would satisfy the second.
		handler->Clear();
		log.Clear();
		refusal.set(true);
		// The start is accepted although the join will fail; the failure arrives later as a stop
		// event with OBS_OUTPUT_CONNECT_FAILED, the -2 looked for in the log.
		ASSERT_TRUE(engine->StartStreamOutput());
		bool stopped = handler->WaitFor("OnStreamingStop",
						std::to_string(OBS_OUTPUT_CONNECT_FAILED), 10s);
		// The refusal is lifted before the ASSERT, which could otherwise leave the test with it
		// still in force.
		refusal.set(false);
		ASSERT_TRUE(stopped);
		EXPECT_EQ(handler->Count("OnStreamingStart"), 0u);
		EXPECT_TRUE(log.Contains("stopped with code -2"));
		EXPECT_FALSE(engine->StreamingActive());
	}

	// A stored empty application id wins over the room's: the output cannot start.
	handler->Clear();
	// Unlike a refused join, this fails at once: the call itself returns false and the stop event
	// carries OBS_OUTPUT_ERROR. The changed value takes effect through ApplyRtcConfig.
	config_set_string(engine->Config(), "RtcOutput", "AppId", "");
	room->ApplyRtcConfig();
	EXPECT_FALSE(engine->StartStreamOutput());
	ASSERT_TRUE(handler->WaitFor("OnStreamingStop", std::to_string(OBS_OUTPUT_ERROR), 1s));
	EXPECT_TRUE(log.Contains("refused to start"));
	EXPECT_FALSE(engine->IsActive());

	handler->Clear();
	// The value is removed rather than replaced, so the room's own id applies again. A full start
	// and stop then proves that the earlier failures left nothing behind.
	config_remove_value(engine->Config(), "RtcOutput", "AppId");
	room->ApplyRtcConfig();
	ASSERT_NO_FATAL_FAILURE(GoLive());
	ASSERT_NO_FATAL_FAILURE(EndLive());
}

} // namespace

// The room client and the hub deliver through the GUI thread's event loop; the remote
// view needs a window.
int main(int argc, char **argv)
{
	// The application object comes before the tests and lives until they have all run, as tile and
	// the event delivery depend on it.
	QApplication app(argc, argv);
	RegisterEngineMetaTypes();
	::testing::AddGlobalTestEnvironment(new EngineTestEnvironment(false));
	::testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
