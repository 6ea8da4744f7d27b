// The fifteen procedures as the engine calls them on the output's handler.

#include "ZephyrTestSupport.h"

#include <string>
#include <vector>

namespace
{

// Calls the output's procedures through its handler and checks what reaches the SDK. The output is
// created but not started, so a test can call a procedure before the room, go live, and compare
// the effect. The helpers pack arguments into a calldata and read results out of it. A failed
// ASSERT in SetUp keeps the test body from running, so the tests use the output unchecked.
class ZephyrLinkProcedures : public ZephyrLinkFixture
{
protected:
	void SetUp() override
	{
		ZephyrLinkFixture::SetUp();
		ASSERT_TRUE(Create());
	}

	// The procedure fills the caller's vector through the bare pointer in "devices", so both sides
	// must agree on the type. The vector only has to live through the call, which returns when the
	// list is complete.
	std::vector<PlaybackDeviceRecord> Devices()
	{
		std::vector<PlaybackDeviceRecord> devices;
		calldata_t data;
		calldata_init(&data);
		calldata_set_ptr(&data, "devices", &devices);
		Call("EnumPlaybackDevices", &data);
		calldata_free(&data);
		return devices;
	}

	long long Volume()
	{
		calldata_t data;
		calldata_init(&data);
		Call("PlaybackVolume", &data);
		// The result lies in the calldata itself and has to be read before the free.
		long long volume = calldata_int(&data, "volume");
		calldata_free(&data);
		return volume;
	}

	bool Muted()
	{
		calldata_t data;
		calldata_init(&data);
		Call("PlaybackDeviceMute", &data);
		bool muted = calldata_bool(&data, "mute");
		calldata_free(&data);
		return muted;
	}

	void SetUserView(const char *user, long long window)
	{
		calldata_t data;
		calldata_init(&data);
		calldata_set_int(&data, "window_id", window);
		calldata_set_string(&data, "userId", user);
		Call("SetUserView", &data);
		calldata_free(&data);
	}

	// The list is passed by address, and taking it by value gives a vector that is not const to
	// point at. Its order counts: the first user gets the main view.
	void MixLayout(std::vector<std::string> users)
	{
		calldata_t data;
		calldata_init(&data);
		calldata_set_ptr(&data, "userslist", &users);
		Call("UpdateStreamMixLayout", &data);
		calldata_free(&data);
	}

	// The rate of 26 and the bitrate of 800 come back changed in the mix test. A failed ASSERT in
	// here ends only this helper, not the test that called it.
	void GoLive()
	{
		ASSERT_TRUE(Start(640, 360, 26, 800));
		ASSERT_TRUE(outputSignals->WaitForStart());
		Drain();
	}
};

TEST_F(ZephyrLinkProcedures, DevicesAreListedCutToTheRecordAndSelectedById)
{
	const std::string longName(700, 'n');
	UCloudRtcProbe::SetPlaybackDevices({{"Speakers", "spk"}, {longName, "long"}, {"HDMI", "hdmi"}});
	std::vector<PlaybackDeviceRecord> devices = Devices();
	ASSERT_EQ(devices.size(), 3u);
	EXPECT_STREQ(devices[0].name, "Speakers");
	EXPECT_STREQ(devices[2].id, "hdmi");
	// 700 characters are cut to 511 and a terminating zero; without the zero, reading the name as
	// a string would run on past it.
	EXPECT_EQ(std::string(devices[1].name), std::string(511, 'n'));

	calldata_t data;
	calldata_init(&data);
	calldata_set_string(&data, "deviceId", "hdmi");
	Call("SetPlaybackDevice", &data);
	EXPECT_EQ(UCloudRtcProbe::CurrentPlaybackDevice(), "hdmi");
	// "HDMI" is the display name here, not the id. An id that matches nothing leaves the selected
	// device as it was.
	calldata_set_string(&data, "deviceId", "HDMI"); // ids compare exactly
	Call("SetPlaybackDevice", &data);
	EXPECT_EQ(UCloudRtcProbe::CurrentPlaybackDevice(), "hdmi");
	calldata_free(&data);
}

TEST_F(ZephyrLinkProcedures, MutingPlaybackKeepsTheVolumeForTheUnmute)
{
	EXPECT_EQ(Volume(), 80);
	CallWithInt("SetPlaybackVolume", "volume", 30);
	EXPECT_EQ(UCloudRtcProbe::SpeakerVolume(), 30);

	// Muting is done by setting the speaker to 0, so the wanted volume has to be kept apart from
	// what the SDK holds.
	CallWithBool("MutePlaybackDevice", "mute", true);
	EXPECT_EQ(UCloudRtcProbe::SpeakerVolume(), 0);
	EXPECT_TRUE(Muted());
	auto muted = events.Events(InteractEvent::PlaybackDeviceMuted);
	ASSERT_EQ(muted.size(), 1u);
	EXPECT_EQ(muted[0].param, 1);
	EXPECT_EQ(muted[0].paramSize, 1u);
	EXPECT_FALSE(muted[0].hasUid);

	// The wanted volume goes from 30 to 60 while the speaker stays at 0, and the unmute brings 60,
	// not the 30 from before the mute.
	CallWithInt("SetPlaybackVolume", "volume", 60); // takes effect at the unmute
	EXPECT_EQ(UCloudRtcProbe::SpeakerVolume(), 0);
	EXPECT_EQ(Volume(), 60);
	CallWithBool("MutePlaybackDevice", "mute", false);
	EXPECT_EQ(UCloudRtcProbe::SpeakerVolume(), 60);
	EXPECT_FALSE(Muted());
	EXPECT_EQ(events.Events(InteractEvent::PlaybackDeviceMuted).back().param, 0);
}

TEST_F(ZephyrLinkProcedures, ClientRolePublishesOnlyInTheRoom)
{
	CallWithInt("SetClientRole", "client_role", 1);
	EXPECT_EQ(CallCount("publish"), 0u);
	GoLive();
	// Going live publishes by itself, so the count is taken as a baseline. Role 2 takes the stream
	// back and role 1 publishes it once more.
	size_t published = CallCount("publish");
	CallWithInt("SetClientRole", "client_role", 2);
	EXPECT_EQ(CallCount("unPublish"), 1u);
	CallWithInt("SetClientRole", "client_role", 1);
	EXPECT_EQ(CallCount("publish"), published + 1);
}

TEST_F(ZephyrLinkProcedures, LocalMutesSetBeforePublishingApplyAfterIt)
{
	CallWithBool("MuteLocalAudioStream", "mute", true);
	// The SDK is told at once, even before anything is published.
	EXPECT_EQ(UCloudRtcProbe::Calls("muteLocalMic").back().args.at(0), "1");
	GoLive();
	// Applied again after the publish: audio still muted, video not.
	EXPECT_EQ(UCloudRtcProbe::Calls("muteLocalMic").back().args.at(0), "1");
	EXPECT_EQ(UCloudRtcProbe::Calls("muteLocalVideo").back().args.at(0), "0");

	UCloudRtcProbe::FailCall("muteLocalVideo", -4);
	CallWithBool("MuteLocalVideoStream", "mute", true);
	UCloudRtcProbe::FailCall("muteLocalVideo", 0);
	// A further publish report makes the output apply its mutes again, which shows what it
	// remembers: 0 for video, though 1 was asked last.
	UCloudRtcProbe::EmitLocalPublish(0, "ok", "30001", 1);
	Drain();
	EXPECT_EQ(UCloudRtcProbe::Calls("muteLocalVideo").back().args.at(0), "0")
	    << "a mute the SDK refused is not remembered";
}

TEST_F(ZephyrLinkProcedures, MixFollowsTheListOnlyOnceThePushWasAdded)
{
	// With no push added there is no mix to update, so the list must not reach the SDK.
	MixLayout({"30001", "g1"});
	EXPECT_EQ(CallCount("updateTranscodeConfig"), 0u);
	GoLive();
	// g1 has only a stream of type 2, and the mix has to name that type for it, while the own user
	// 30001 goes in with type 1.
	UCloudRtcProbe::EmitSubscribeResult(0, "ok", "g1", 2);
	Drain();
	MixLayout({"g1", "30001"});
	ASSERT_EQ(CallCount("updateTranscodeConfig"), 1u);
	EXPECT_EQ(LastArg("updateTranscodeConfig", "mainViewUserId"), "mainViewUserId=g1");
	EXPECT_EQ(LastArg("updateTranscodeConfig", "mainViewMediaType"), "mainViewMediaType=2");
	EXPECT_EQ(LastArg("updateTranscodeConfig", "users[1].mediaType"), "users[1].mediaType=1");
	// The mix does not take the start's values as they are: 26 frames become 30 and a bitrate of
	// 800 becomes 1600.
	EXPECT_EQ(LastArg("updateTranscodeConfig", "frameRate"), "frameRate=30");
	EXPECT_EQ(LastArg("updateTranscodeConfig", "bitrateKbps"), "bitrateKbps=1600");

	// No list is passed this time. The mode change sends the two users from the last list again
	// with the new layout.
	CallWithInt("SetMixLayoutMode", "mixlayout", 2);
	EXPECT_EQ(LastArg("updateTranscodeConfig", "layout"), "layout=4");
	EXPECT_EQ(LastArg("updateTranscodeConfig", "userCount"), "userCount=2");
}

TEST_F(ZephyrLinkProcedures, ResetVideoEncoderChangesProfileAndTap)
{
	GoLive();
	calldata_t data;
	calldata_init(&data);
	calldata_set_int(&data, "width", 320);
	calldata_set_int(&data, "height", 180);
	calldata_set_int(&data, "fps", 15);
	calldata_set_int(&data, "bitrate", 200);
	Call("ResetVideoEncoder", &data);
	calldata_free(&data);
	EXPECT_EQ(LastArg("setVideoProfile", "width"), "width=320");
	EXPECT_EQ(LastArg("setVideoProfile", "bitrateKbps"), "bitrateKbps=250");
	// Frames of the old size were already counted. Clearing them makes the two frames waited for
	// come from after the change, at 320 * 180 * 3 / 2 = 86400 bytes each.
	UCloudRtcProbe::ClearMedia();
	ASSERT_TRUE(WaitUntil([] { return UCloudRtcProbe::Video().frames >= 2; }));
	EXPECT_EQ(UCloudRtcProbe::Video().width, 320);
	EXPECT_EQ(UCloudRtcProbe::Video().bytes, 320u * 180 * 3 / 2);
}

TEST_F(ZephyrLinkProcedures, UserViewsFollowTheStreamsAUserHas)
{
	GoLive();
	// A user without a subscribed stream has nothing to show, so no view is started.
	SetUserView("unknown", 0x500001);
	EXPECT_EQ(CallCount("startRemoteView"), 0u);

	// With both streams present the view takes type 2, although type 1 came first.
	UCloudRtcProbe::EmitSubscribeResult(0, "ok", "both", 1);
	UCloudRtcProbe::EmitSubscribeResult(0, "ok", "both", 2);
	Drain();
	SetUserView("both", 0x500002);
	ASSERT_EQ(CallCount("startRemoteView"), 1u);
	EXPECT_EQ(LastArg("startRemoteView", "mediaType"), "mediaType=2");
	EXPECT_EQ(LastArg("startRemoteView", "view"), "view=" + std::to_string(0x500002));
	EXPECT_EQ(LastArg("startRemoteView", "renderMode"), "renderMode=1");
	EXPECT_EQ(LastArg("startRemoteView", "renderType"), "renderType=2");

	// Window 0 takes the view away. The stop still names the old window, so the output has to
	// remember which one it gave the user.
	SetUserView("both", 0);
	ASSERT_EQ(CallCount("stopRemoteView"), 1u);
	EXPECT_EQ(LastArg("stopRemoteView", "view"), "view=" + std::to_string(0x500002));
	EXPECT_EQ(CallCount("startRemoteView"), 1u);
}

TEST_F(ZephyrLinkProcedures, StreamTypeAndRemoteVideoMuteDoNothing)
{
	// Creating the output made the set-up's calls. They are cleared so that an empty list proves
	// neither procedure reached the SDK.
	UCloudRtcProbe::ClearCalls();
	calldata_t data;
	calldata_init(&data);
	calldata_set_string(&data, "userId", "u1");
	calldata_set_int(&data, "stream_type", 1);
	Call("SetUserStreamType", &data);
	calldata_free(&data);
	CallWithBool("MuteAllRemoteVideoStream", "mute", true);
	EXPECT_TRUE(UCloudRtcProbe::Calls().empty());
}

} // namespace
