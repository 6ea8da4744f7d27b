/*
 * Follows RTC credentials from the service's reply to the output. ParseLoginData fixes the vendor
 * and role, ParseRtcToken decrypts a reply into the login data, and ApplyRtcConfig writes the
 * profile's RtcOutput section, rebuilds the output and announces the mode. The tests keep to that
 * order, because a token is read according to the vendor of the last sign-in. The last test raises
 * output callbacks from another thread and checks which room events arrive on the GUI thread.
 */
#include "LogCapture.h"
#include "RoomFixture.h"
#include "RoomHelpers.h"
#include "RoomManager.h"
#include "RtcTestReplies.h"

#include <QCoreApplication>
#include <QThread>

#include <enginekit/testing/EngineProbe.h>

namespace
{

const char briskJson[] = R"({"connect_appId":"agora-app","connect_channel_key":"agora-key"})";
const char zephyrJson[] = R"({"appId":"uc-app","appToken":"uc-token","token":"uc-key"})";
// Here appId is not the RTC application: it ends up as cdnAppId, while sdkAppId is the one written
// to the profile as AppId.
const char quillJson[] =
    R"({"sdkAppId":"1400000001","userSign":"trtc-sign","appId":"1250000001","bizId":"9001"})";

class RtcConfigTest : public RoomFixture
{
protected:
	// The ASSERT leaves just this helper when it fails; the calling test goes on, so later
	// failures may stem from a refused sign-in.
	void SignIn(const char *rtcType, const char *role = "teacher")
	{
		std::string message;
		ASSERT_EQ(room->ParseLoginData(
			      Text(LoginReply({{"rtcType", rtcType}, {"role", role}})), message),
			  0);
	}
	const LoginData &Data() const { return room->GetLoginData(); }
	config_t *Profile() const { return LiveCoreEngine::GetEngine()->Config(); }
	std::string RtcValue(const char *key) const
	{
		const char *value = config_get_string(Profile(), "RtcOutput", key);
		return value ? value : "<none>";
	}
};

} // namespace

// Each reply fills the fields of the vendor signed in at that moment. Fields of another vendor
// keep what an earlier reply put there, even across a new sign-in, which is why connectAppId still
// reads "agora-app" under "urtc".
TEST_F(RtcConfigTest, CredentialsOfTheCurrentOutputIdOnly)
{
	SignIn("");
	ASSERT_TRUE(room->ParseRtcToken(MakeRtcReply(briskJson)));
	EXPECT_EQ(Data().connectAppId, "agora-app");
	EXPECT_EQ(Data().connectChannelKey, "agora-key");
	EXPECT_EQ(Data().rtcAppId, "");

	// The same reply read for another vendor: success, with that vendor's keys empty.
	SignIn("urtc");
	ASSERT_TRUE(room->ParseRtcToken(MakeRtcReply(briskJson)));
	EXPECT_EQ(Data().rtcAppId, "");
	EXPECT_EQ(Data().rtcToken, "");
	EXPECT_EQ(Data().connectAppId, "agora-app");

	ASSERT_TRUE(room->ParseRtcToken(MakeRtcReply(zephyrJson)));
	EXPECT_EQ(Data().rtcAppId, "uc-app");
	EXPECT_EQ(Data().rtcAppToken, "uc-token");
	EXPECT_EQ(Data().rtcToken, "uc-key");

	SignIn("trtc");
	ASSERT_TRUE(room->ParseRtcToken(MakeRtcReply(quillJson)));
	EXPECT_EQ(Data().sdkAppId, "1400000001");
	EXPECT_EQ(Data().userSign, "trtc-sign");
	EXPECT_EQ(Data().cdnAppId, "1250000001");
	EXPECT_EQ(Data().bizId, "9001");
}

// A good reply is stored first, so that a refused one which overwrote or emptied a field would be
// noticed.
TEST_F(RtcConfigTest, UnreadableRepliesChangeNothing)
{
	ASSERT_TRUE(LiveCoreEngine::GetEngine()->OpenProfile("KuvelaDorit.ini"));
	SignIn("trtc");
	ASSERT_TRUE(room->ParseRtcToken(MakeRtcReply(quillJson)));
	std::string sealed = SealRtcCredentials(R"({"sdkAppId":"new","userSign":"new"})");
	std::string garbledKey = sealed;
	// Flipping one digit of the first cipher block spoils the start of the base64 text, so the
	// JSON can't be read.
	garbledKey[0] = garbledKey[0] == 'f' ? '0' : 'f';
	std::string duplicate = SealRtcCredentials(R"({"sdkAppId":"a","sdkAppId":"b"})");
	std::string notJson = SealRtcCredentials("sdkAppId=new");
	std::string array = SealRtcCredentials(R"(["new","new"])");
	std::string text = SealRtcCredentials(R"("new")");
	// This text and the next two pair a valid value with one of the wrong type. The valid one must
	// not be stored either: a reply is taken as a whole or not at all.
	std::string numberSign = SealRtcCredentials(R"({"sdkAppId":"new","userSign":7})");
	std::string objectBiz = SealRtcCredentials(R"({"sdkAppId":"new","bizId":{"v":"1"}})");
	std::string nullApp = SealRtcCredentials(R"({"sdkAppId":null,"userSign":"new"})");

	// The code must be the integer 200, given once: the string "200", the real 200.0 and a
	// repeated key are refused though the data is good. The last row cuts 71 of 128 hex digits.
	// The 57 left make 28 whole bytes and thus one full block, whose 16 base64 characters cover
	// just the first 12 characters of the JSON.
	const std::string replies[] = {
	    "not json",
	    "",
	    R"({"code":"200","data":")" + sealed + "\"}",
	    R"({"code":200.0,"data":")" + sealed + "\"}",
	    R"({"code":500,"data":")" + sealed + "\"}",
	    R"({"code":200,"code":200,"data":")" + sealed + "\"}",
	    R"({"code":200})",
	    R"({"code":200,"data":7})",
	    R"({"code":200,"data":"zz-not-hex"})",
	    R"({"code":200,"data":")" + garbledKey + "\"}",
	    R"({"code":200,"data":")" + duplicate + "\"}",
	    R"({"code":200,"data":")" + notJson + "\"}",
	    R"({"code":200,"data":")" + array + "\"}",
	    R"({"code":200,"data":")" + text + "\"}",
	    R"({"code":200,"data":")" + numberSign + "\"}",
	    R"({"code":200,"data":")" + objectBiz + "\"}",
	    R"({"code":200,"data":")" + nullApp + "\"}",
	    R"({"code":200,"data":")" + sealed.substr(0, sealed.size() - 71) + "\"}",
	};
	for (const std::string &reply : replies) {
		// A new capture for each reply, so that a line logged for an earlier one can't satisfy the
		// check.
		LogCapture log;
		EXPECT_FALSE(room->ParseRtcToken(reply)) << reply;
		EXPECT_TRUE(log.Contains("[login]:rtc token")) << reply;
		EXPECT_EQ(Data().sdkAppId, "1400000001") << reply;
		EXPECT_EQ(Data().userSign, "trtc-sign") << reply;
	}
	// The profile gets the credentials of the last readable reply, none of the others.
	room->ApplyRtcConfig();
	EXPECT_EQ(RtcValue("AppId"), "1400000001");
	EXPECT_EQ(RtcValue("ChannelKey"), "trtc-sign");
	EXPECT_EQ(RtcValue("CdnBizId"), "9001");
}

TEST_F(RtcConfigTest, RtcModeWritesTheSectionAsDefaults)
{
	ASSERT_TRUE(LiveCoreEngine::GetEngine()->OpenProfile("ZovodaRidud.ini"));
	// Set as a user value before the configuration is applied. ApplyRtcConfig writes defaults,
	// which a user value hides, so reading ChannelKey gives this text while the token is found
	// through config_get_default_string.
	config_set_string(Profile(), "RtcOutput", "ChannelKey", "kept-by-user");
	SignIn("trtc");
	ASSERT_EQ(LiveCoreEngine::GetEngine()->GetOutputMode(), OutputModeRTC);
	ASSERT_TRUE(room->ParseRtcToken(MakeRtcReply(quillJson)));

	// Forgets the engine calls made during sign-in, so the checks below see what ApplyRtcConfig
	// does.
	EngineProbe::ClearCalls();
	room->ApplyRtcConfig();
	EXPECT_EQ(RtcValue("AppId"), "1400000001");
	EXPECT_EQ(RtcValue("ChannelKey"), "kept-by-user");
	EXPECT_STREQ(config_get_default_string(Profile(), "RtcOutput", "ChannelKey"), "trtc-sign");
	EXPECT_EQ(RtcValue("CdnAppId"), "1250000001");
	EXPECT_EQ(RtcValue("CdnBizId"), "9001");
	EXPECT_EQ(RtcValue("ChannelId"), "c100002");
	EXPECT_EQ(RtcValue("rtcStreamPath"), "rtmp://127.0.0.1/live/s100002");
	EXPECT_EQ(RtcValue("RTCUid"), "20001");
	EXPECT_EQ(RtcValue("UserType"), "teacher");
	EXPECT_EQ(RtcValue("RTCSupply"), "quill_link");
	EXPECT_FALSE(config_get_bool(Profile(), "RtcOutput", "MixStreamEnabled"));
	// The vendor signed in here has no AppKey, so not even a default is written.
	EXPECT_EQ(RtcValue("AppKey"), "<none>");

	EXPECT_TRUE(EngineProbe::WasCalled("RemoveAudioFilter"));
	EXPECT_TRUE(EngineProbe::WasCalled("ResetOutput(1,callback)"));
	EXPECT_TRUE(room->GetLocalUser()->HasMasterAccess());
	ASSERT_EQ(Count("OnOutputModeChanged"), 1);
	// The mode change is expected as the last event, after the mute states; 1 is the RTC mode.
	EXPECT_EQ(recorder->calls().last().args, QStringList{"i:1"});
	EXPECT_EQ(Count("OnLocalMuteAudio") + Count("OnPlaybackMuted") + Count("OnLocalMuteVideo"),
		  3);
}

TEST_F(RtcConfigTest, OtherModesRemoveTheCallback)
{
	ASSERT_TRUE(LiveCoreEngine::GetEngine()->OpenProfile("RevaVeruvoviz.ini"));
	// A guest has no master access in RTC mode, but gets it below once the mode is CDN, although
	// the role is still guest.
	SignIn("trtc", "guest");
	ASSERT_EQ(LiveCoreEngine::GetEngine()->GetOutputMode(), OutputModeRTC);
	room->ApplyRtcConfig();
	EXPECT_FALSE(room->GetLocalUser()->HasMasterAccess());

	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeCDN);
	std::string message;
	room->ParseLoginData(
	    Text(LoginReply({{"rtsEnabled", "Y"}, {"role", "guest"}, {"InteractNumLimit", 0}})),
	    message);
	EngineProbe::ClearCalls();
	room->ApplyRtcConfig();
	EXPECT_TRUE(config_get_bool(Profile(), "SimpleOutput", "UseRTS"));
	EXPECT_TRUE(room->GetLocalUser()->HasMasterAccess());
	EXPECT_TRUE(EngineProbe::WasCalled("LoadAudioFilter"));
	EXPECT_TRUE(EngineProbe::WasCalled("ResetOutput(0,null)"));
	// After a rebuild with a null callback, an output event finds no receiver, which the probe
	// reports as false.
	calldata_t data;
	calldata_init(&data);
	calldata_set_int(&data, "callback", 0);
	EXPECT_FALSE(EngineProbe::RaiseOutputEvent(&data));
	calldata_free(&data);

	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeRecord);
	room->ApplyRtcConfig();
	EXPECT_TRUE(EngineProbe::WasCalled("ResetOutput(2,null)"));
	QList<QByteArray> events = recorder->events();
	// The recorder has not been cleared since the test began, so this list covers the three
	// ApplyRtcConfig calls: RTC (1), CDN (0), record (2). ResetOutputMode by itself adds no entry.
	QStringList modes;
	for (const EventRecorder::Call &call : recorder->calls()) {
		if (call.event == "OnOutputModeChanged")
			modes += call.args;
	}
	EXPECT_EQ(modes, (QStringList{"i:1", "i:0", "i:2"}));
}

// The output callback runs on the output's thread: it only queues and posts, and the
// room's events arrive on the GUI thread.
TEST_F(RtcConfigTest, OutputCallbackCodes)
{
	ASSERT_TRUE(LiveCoreEngine::GetEngine()->OpenProfile("ZovodaRidud.ini"));
	SignIn("trtc");
	room->ApplyRtcConfig();
	recorder->clear();

	auto raise = [](int code, const char *uid, bool boolParam, long long intParam,
			bool asBool) {
		// Everything is captured by copy and the calldata is freed right after the call, so the
		// room must take uid and param out of it inside the callback. After the join the callback
		// has returned, but its posted events still wait for the GUI thread's event loop.
		std::thread output([=] {
			calldata_t data;
			calldata_init(&data);
			calldata_set_int(&data, "callback", code);
			if (uid)
				calldata_set_string(&data, "uid", uid);
			if (asBool)
				calldata_set_bool(&data, "param", boolParam);
			else
				calldata_set_int(&data, "param", intParam);
			EngineProbe::RaiseOutputEvent(&data);
			calldata_free(&data);
		});
		output.join();
	};

	// The rows share one room and depend on their order. The first adds 30007 to the channel (code
	// 2 with false), the volume and mute rows need it there, and code 2 with true takes it out
	// again. Code 9 for an id not in the channel gives no event.
	struct Case {
		int code;
		const char *uid;
		bool boolParam;
		long long intParam;
		bool asBool;
		QByteArray event; // empty: nothing
		QStringList args;
	} cases[] = {
	    {2, "30007", false, 0, true, "OnAddRtcUser", {}},
	    {9, "30007", true, 0, true, "OnRemoteMuteAudio", {"b:true"}},
	    {10, "30007", true, 0, true, "OnRemoteMuteVideo", {"b:true"}},
	    {7, "30007", false, 55, false, "OnRemoteAudioVolume", {"u:55"}},
	    {1, nullptr, true, 0, true, "OnPlaybackMuted", {"b:true"}},
	    {4, nullptr, false, 3, false, "OnRTCConnectStatus", {"i:3"}},
	    {5, nullptr, false, 2, false, "OnRtmpConnectStatus", {"i:2"}},
	    {6, nullptr, false, 4, false, "OnRTCNeworkQuality", {"i:4"}},
	    {2, "30007", true, 0, true, "OnRemoveRtcUser", {}},
	    {9, "unknown", true, 0, true, "", {}},
	    {3, "30007", true, 0, true, "", {}},
	    {8, "30007", true, 0, true, "", {}},
	    {11, "30007", true, 0, true, "", {}},
	    {-1, "30007", true, 0, true, "", {}},
	    {0, nullptr, false, 0, true, "OnClearRtcUsers", {}},
	};
	for (const Case &c : cases) {
		recorder->clear();
		raise(c.code, c.uid, c.boolParam, c.intParam, c.asBool);
		// A row that expects nothing has no event to wait for, so it uses up its 100 ms, giving a
		// wrong event time to arrive.
		WaitFor([&] { return recorder->events().contains(c.event); },
			c.event.isEmpty() ? 100 : 2000);
		// Delivers what is still posted for this row, so that it can't turn up in the next one
		// after the clear.
		QCoreApplication::processEvents();
		if (c.event.isEmpty()) {
			EXPECT_TRUE(recorder->calls().isEmpty()) << c.code;
			continue;
		}
		ASSERT_TRUE(recorder->events().contains(c.event)) << c.code;
		for (const EventRecorder::Call &call : recorder->calls()) {
			EXPECT_EQ(call.thread, QThread::currentThread()) << c.code;
			// Other events may accompany the expected one. Of its arguments just the last is
			// compared, so the rows need not spell out the participant.
			if (call.event == c.event && !c.args.isEmpty()) {
				EXPECT_EQ(call.args.last(), c.args.last()) << c.code;
			}
		}
	}
	EXPECT_TRUE(Participants().RtcUsers().empty());
	// Known only to the channel, the user that left it is gone from the room's list too.
	EXPECT_EQ(Participants().RoomUsers().count("30007"), 0u);
}
