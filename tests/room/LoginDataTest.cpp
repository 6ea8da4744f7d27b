/*
 * Checks how the room turns the text of a sign-in reply into its login record, its local user and
 * the engine's first output mode. The tests change or remove members of the reply that LoginReply
 * builds, parse it as text, and then look at the room, its participants and LiveCoreEngine. Later
 * parses in a test act on the same room, so the tests also pin down which values a new reply
 * replaces, which ones survive it, and that a refused reply changes nothing.
 */
#include "LogCapture.h"
#include "RoomFixture.h"
#include "RoomHelpers.h"
#include "RoomManager.h"

#include <QJsonArray>

#include <jansson.h>

#include <algorithm>

namespace
{

// Keeps the last message beside the room, so that a test can parse several replies in a row and
// read the outcome of the latest one.
class LoginDataTest : public RoomFixture
{
protected:
	// Returns the parser's code: 0 for success, 2 when a newer client is demanded, 3 for a reply
	// that can't be used and 4 for a refusal. The message is emptied first, so text from an
	// earlier refusal can't leak into the next check.
	int Parse(const QJsonObject &reply)
	{
		message.clear();
		return room->ParseLoginData(Text(reply), message);
	}
	// Asks the room again on each call, so checks after a second Parse see the new record.
	const LoginData &Data() const { return room->GetLoginData(); }

	std::string message;
};

} // namespace

TEST_F(LoginDataTest, SuccessfulParseFillsTheRecordAndTheLocalUser)
{
	// Members not listed here keep LoginReply's values. The channel id, the rate of 1500 and the
	// resolution of 720 checked below come from there, as does the vendor behind "quill_link".
	QJsonObject reply = LoginReply({
	    {"nickname", "课堂"},
	    {"raceAnswerEnabled", "Y"},
	    {"qaMenuEnabled", "Y"},
	    {"rtsEnabled", "N"},
	    {"pushSharingEnabled", "Y"},
	    {"preview", "https://example.invalid/p"},
	    {"configuration",
	     QJsonObject{
		 {"aliSpeechTranscriberConfig",
		  QJsonObject{{"appKey", "k"}, {"accessKeyId", "i"}, {"accesskeySecret", "s"}}}}},
	});
	ASSERT_EQ(Parse(reply), 0);
	// The scene is kept twice, as the kind number 1 and as the text "topclass".
	EXPECT_EQ(room->GetLiveScene(), 1);
	EXPECT_EQ(Data().liveScene, "topclass");
	EXPECT_EQ(Data().nickname, "课堂");
	EXPECT_EQ(Data().channelId, "c100002");
	EXPECT_EQ(Data().rtcOutputId, "quill_link");
	EXPECT_TRUE(Data().raceAnswerEnabled);
	EXPECT_TRUE(Data().qaMenuEnabled);
	EXPECT_FALSE(Data().rtsEnabled);
	EXPECT_TRUE(Data().pushSharingEnabled);
	EXPECT_EQ(Data().appKey, "k");
	EXPECT_EQ(Data().accesskeySecret, "s");
	EXPECT_EQ(Data().maxRate, 1500u);
	EXPECT_EQ(Data().rtcMaxResolution, 720);

	SharedUserPtr self = room->GetLocalUser();
	// Must stop the test on failure, because the next lines dereference the pointer.
	ASSERT_TRUE(self);
	EXPECT_EQ(self->UserUniqueId(), "20001");
	EXPECT_EQ(self->GetRtcUid(), "20001");
	EXPECT_EQ(self->GetUserRole(), RoleMaster);
	EXPECT_EQ(self->UserNickName(), "Teacher B");
	EXPECT_TRUE(self->IsSelf());
	// The room list has to hold the very same object as GetLocalUser, not a second record with
	// equal fields.
	EXPECT_EQ(Participants().RoomUsers().at("20001"), self);

	// Signing in again replaces the local user and keeps one entry for it.
	ASSERT_EQ(Parse(LoginReply({{"InteractUid", "20002"}})), 0);
	// The old record is still held by "self", so its address can't be reused and the comparison
	// really tells two objects apart.
	EXPECT_NE(room->GetLocalUser(), self);
	EXPECT_EQ(Participants().RoomUsers().count("20001"), 0u);
	EXPECT_EQ(Participants().RoomUsers().count("20002"), 1u);

	// A null text is an absent one, not a reason to refuse the sign-in.
	ASSERT_EQ(Parse(LoginReply({{"InteractUid", "20003"}, {"suffix", QJsonValue::Null}})), 0);
	EXPECT_EQ(Participants().RoomUsers().count("20003"), 1u);
}

TEST_F(LoginDataTest, FailedParsesLeaveEverythingAsItWas)
{
	// A successful sign-in gives the state that each failing row must leave alone.
	ASSERT_EQ(Parse(LoginReply()), 0);
	SharedUserPtr self = room->GetLocalUser();
	// No successful parse in these tests ends in this mode, so a row that set the output mode
	// would be noticed.
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeRecord);

	// A repeated key makes the whole text a parse error, while [1,2] is valid JSON without an "ok"
	// status and so counts as a refusal. The status is case-sensitive: "OK" is refused too. Rows
	// with channelId "x" would show a record that was filled before the reply was found bad, since
	// the check below expects "c100002".
	struct Case {
		std::string text;
		int code;
		// Compared for code 4 only; in the other rows the empty text is just a filler.
		std::string message;
		// Has to occur within a logged line. For a bad member it includes the member's name, so
		// the row also proves which check refused the reply.
		const char *logLine;
	} cases[] = {
	    {"not json", 3, "", "[login]:login data parse error-[http]:3100100"},
	    {"", 3, "", "[login]:login data parse error-[http]:3100100"},
	    {R"({"status":"ok","status":"ok","channelId":"x"})", 3, "",
	     "[login]:login data parse error-[http]:3100100"},
	    {R"({"status":"fail","msg":"密码错误 / wrong password","channelId":"x"})", 4,
	     "密码错误 / wrong password", "[login]:login refused"},
	    {R"({"status":1,"msg":7,"channelId":"x"})", 4, "", "[login]:login refused"},
	    {R"({"status":"OK","channelId":"x"})", 4, "", "[login]:login refused"},
	    {R"([1,2])", 4, "", "[login]:login refused"},
	    {Text(LoginReply({{"needUpdate", "Y"}, {"channelId", "x"}})), 2, "",
	     "[login]:login needs a newer client"},
	    {Text(LoginReply({{"InteractUid", 20009}, {"channelId", "x"}})), 3, "",
	     "[login]:login data parse error-[http]:3100100-member InteractUid"},
	    {Text(LoginReply({{"InteractUid", QJsonValue::Null}, {"channelId", "x"}})), 3, "",
	     "[login]:login data parse error-[http]:3100100-member InteractUid"},
	    {Text(LoginReply({{"InteractUid", ""}, {"channelId", "x"}})), 3, "",
	     "[login]:login data parse error-[http]:3100100-member InteractUid"},
	    {Text(LoginReply({{"channelId", "x"}}, {"InteractUid"})), 3, "",
	     "[login]:login data parse error-[http]:3100100-member InteractUid"},
	    {Text(LoginReply({{"channelId", "x"}, {"role", QJsonArray{"teacher"}}})), 3, "",
	     "[login]:login data parse error-[http]:3100100-member role"},
	    {Text(LoginReply({{"channelId", "x"}, {"chatApiDomain", 443}})), 3, "",
	     "[login]:login data parse error-[http]:3100100-member chatApiDomain"},
	    {Text(LoginReply({{"channelId", "x"}, {"stream", QJsonObject{}}})), 3, "",
	     "[login]:login data parse error-[http]:3100100-member stream"},
	    {R"({"status":"ok","channelId":7,"InteractUid":"20009"})", 3, "",
	     "[login]:login data parse error-[http]:3100100-member channelId"},
	};
	for (const Case &c : cases) {
		LogCapture log;
		// The room is called directly here because Parse would clear this marker, and the marker
		// shows whether the parser wrote to the message.
		message = "unchanged";
		EXPECT_EQ(room->ParseLoginData(c.text, message), c.code) << c.text;
		// A refusal overwrites the message even when "msg" is missing or is a number, and then
		// leaves it empty. Codes 2 and 3 don't touch it.
		EXPECT_EQ(message, c.code == 4 ? c.message : "unchanged") << c.text;
		EXPECT_TRUE(log.Contains(c.logLine)) << c.text;
		EXPECT_EQ(Data().channelId, "c100002") << c.text;
		EXPECT_EQ(room->GetLocalUser(), self) << c.text;
		// Together with the next check this rules out both an added entry, such as "20009", and a
		// replaced one.
		EXPECT_EQ(Participants().RoomUsers().size(), 1u) << c.text;
		EXPECT_EQ(Participants().RoomUsers().count("20001"), 1u) << c.text;
		EXPECT_EQ(LiveCoreEngine::GetEngine()->GetOutputMode(), OutputModeRecord);
	}
}

TEST_F(LoginDataTest, FieldReadingRules)
{
	// Each member has one accepted JSON type, and another type counts as no value: maxRate must be
	// text, so the number 800 gives the fallback 1000, while rtcMaxResolution must be a number, so
	// "720" gives 360. Rate text is read with its base prefix, skipping leading blanks and
	// stopping at the first foreign character: "0x10" is 16 and " 010kbps" is 8. A result of 0
	// also means the fallback.
	struct Case {
		const char *what;
		QJsonObject changes;
		QStringList removed;
		// Judges the whole record, so that one table can cover fields of different types.
		std::function<bool(const LoginData &)> holds;
	} cases[] = {
	    {"needUpdate y is no demand",
	     {{"needUpdate", "y"}},
	     {},
	     [](const LoginData &d) { return d.channelId == "c100002"; }},
	    {"needUpdate YES is no demand",
	     {{"needUpdate", "YES"}},
	     {},
	     [](const LoginData &d) { return d.channelId == "c100002"; }},
	    {"rtcType absent",
	     {},
	     {"rtcType"},
	     [](const LoginData &d) { return d.rtcOutputId == "brisk_link"; }},
	    {"rtcType agora",
	     {{"rtcType", "agora"}},
	     {},
	     [](const LoginData &d) { return d.rtcOutputId == "brisk_link"; }},
	    {"rtcType urtc",
	     {{"rtcType", "urtc"}},
	     {},
	     [](const LoginData &d) { return d.rtcOutputId == "zephyr_link"; }},
	    {"maxRate 0",
	     {{"maxRate", "0"}},
	     {},
	     [](const LoginData &d) { return d.maxRate == 1000; }},
	    {"maxRate empty",
	     {{"maxRate", ""}},
	     {},
	     [](const LoginData &d) { return d.maxRate == 1000; }},
	    {"maxRate missing",
	     {},
	     {"maxRate"},
	     [](const LoginData &d) { return d.maxRate == 1000; }},
	    {"maxRate as number",
	     {{"maxRate", 800}},
	     {},
	     [](const LoginData &d) { return d.maxRate == 1000; }},
	    {"maxRate 0x10",
	     {{"maxRate", "0x10"}},
	     {},
	     [](const LoginData &d) { return d.maxRate == 16; }},
	    {"maxRate octal",
	     {{"maxRate", " 010kbps"}},
	     {},
	     [](const LoginData &d) { return d.maxRate == 8; }},
	    {"resolution 0",
	     {{"rtcMaxResolution", 0}},
	     {},
	     [](const LoginData &d) { return d.rtcMaxResolution == 360; }},
	    {"resolution as text",
	     {{"rtcMaxResolution", "720"}},
	     {},
	     [](const LoginData &d) { return d.rtcMaxResolution == 360; }},
	    {"isSubChannel Y",
	     {{"isSubChannel", "Y"}},
	     {},
	     [](const LoginData &d) { return !d.isSubChannel; }},
	    {"isSubChannel true text",
	     {{"isSubChannel", "true"}},
	     {},
	     [](const LoginData &d) { return d.isSubChannel; }},
	    {"isTransmitChannel text",
	     {{"isTransmitChannel", "true"}},
	     {},
	     [](const LoginData &d) { return !d.isTransmitChannel; }},
	    {"isTransmitChannel bool",
	     {{"isTransmitChannel", true}},
	     {},
	     [](const LoginData &d) { return d.isTransmitChannel; }},
	    {"flag y",
	     {{"beautyEnabled", "y"}},
	     {},
	     [](const LoginData &d) { return !d.beautyEnabled; }},
	    {"flag true",
	     {{"beautyEnabled", true}},
	     {},
	     [](const LoginData &d) { return !d.beautyEnabled; }},
	    {"flag Y",
	     {{"beautyEnabled", "Y"}},
	     {},
	     [](const LoginData &d) { return d.beautyEnabled; }},
	    {"limit as text",
	     {{"InteractNumLimit", "4"}},
	     {},
	     [](const LoginData &d) { return d.InteractNumLimit == 0; }},
	    {"stream paths",
	     {{"bakUrl", "A/"}, {"stream", "s1"}, {"suffix", "?x=1"}},
	     {},
	     [](const LoginData &d) {
		     // Both paths are bakUrl, stream and suffix joined as they are: "A/" + "s1" + "?x=1".
		     // No separator is added, so the slash has to come with bakUrl.
		     return d.streamPath == "A/s1?x=1" && d.rtcStreamPath == "A/s1?x=1";
	     }},
	    {"scene unknown keeps kind",
	     {{"liveScene", "Alone"}},
	     {},
	     [](const LoginData &d) { return d.liveSceneKind == 1 && d.liveScene == "Alone"; }},
	};
	for (const Case &c : cases) {
		// Parsing the plain reply first gives each row the same start and makes fallbacks visible:
		// maxRate is 1500 at this point, so 1000 after "maxRate missing" shows that the old value
		// was dropped, not kept.
		ASSERT_EQ(Parse(LoginReply()), 0);
		EXPECT_EQ(Parse(LoginReply(c.changes, c.removed)), 0) << c.what;
		EXPECT_TRUE(c.holds(Data())) << c.what;
	}
}

// Unlike maxRate, which falls back when its key is missing, the co-host mode and the speech keys
// keep their earlier value when a later reply says nothing about them.
TEST_F(LoginDataTest, RepeatedParseKeepsStatefulFields)
{
	// A fresh client without the key keeps the automatic co-host mode.
	ASSERT_EQ(Parse(LoginReply()), 0);
	EXPECT_TRUE(Data().colinMicAuto);
	ASSERT_EQ(Parse(LoginReply({{"colinMicType", "manual"}})), 0);
	EXPECT_FALSE(Data().colinMicAuto);
	// An unknown word doesn't switch the automatic mode back on; "auto" does.
	ASSERT_EQ(Parse(LoginReply({{"colinMicType", "other"}})), 0);
	EXPECT_FALSE(Data().colinMicAuto);
	ASSERT_EQ(Parse(LoginReply({{"colinMicType", "auto"}})), 0);
	EXPECT_TRUE(Data().colinMicAuto);

	QJsonObject speech{
	    {"aliSpeechTranscriberConfig", QJsonObject{{"appKey", "k1"}, {"accessKeyId", "i1"}}}};
	ASSERT_EQ(Parse(LoginReply({{"configuration", speech}})), 0);
	ASSERT_EQ(Parse(LoginReply()), 0);
	EXPECT_EQ(Data().appKey, "k1");
	// An empty configuration object is treated like a missing one and doesn't wipe the key.
	ASSERT_EQ(Parse(LoginReply({{"configuration", QJsonObject{}}})), 0);
	EXPECT_EQ(Data().appKey, "k1");

	QJsonObject paths{{"bakUrl", "A/"}, {"stream", "s1"}, {"suffix", "?x=1"}};
	ASSERT_EQ(Parse(LoginReply(paths)), 0);
	// The second parse must build the path anew; appending to the stored one would repeat its
	// parts.
	ASSERT_EQ(Parse(LoginReply(paths)), 0);
	EXPECT_EQ(Data().streamPath, "A/s1?x=1");
}

// The mode depends on role, limit and vendor. A guest or teacher with a limit above 0 starts on
// RTC. With limit 0 the guest still gets RTC if pureRtcEnabled is "Y" and the vendor is "urtc",
// but not with "trtc". Student, assistant and an unknown role start on CDN even with a limit of 4
// or 6.
TEST_F(LoginDataTest, InitialOutputMode)
{
	struct Case {
		const char *role;
		int limit;
		const char *pureRtc;
		const char *rtcType;
		int mode;
	} cases[] = {
	    {"guest", 0, "Y", "urtc", OutputModeRTC},   {"guest", 0, "Y", "trtc", OutputModeCDN},
	    {"guest", 0, "N", "urtc", OutputModeCDN},   {"guest", 1, "N", "", OutputModeRTC},
	    {"teacher", 4, "N", "trtc", OutputModeRTC}, {"teacher", 0, "N", "trtc", OutputModeCDN},
	    {"student", 6, "Y", "urtc", OutputModeCDN}, {"assistant", 4, "N", "", OutputModeCDN},
	    {"nobody", 4, "N", "", OutputModeCDN},
	};
	for (const Case &c : cases) {
		// Neither expected result equals this mode, so a match must come from this parse and not
		// from the row before.
		LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeRecord);
		ASSERT_EQ(Parse(LoginReply({{"role", c.role},
					    {"InteractNumLimit", c.limit},
					    {"pureRtcEnabled", c.pureRtc},
					    {"rtcType", c.rtcType}})),
			  0);
		EXPECT_EQ(LiveCoreEngine::GetEngine()->GetOutputMode(), c.mode)
		    << c.role << " " << c.limit << " " << c.rtcType;
	}
}

// Only "urtc" and "trtc" name other vendors: any other name, or none, is Agora's, and a
// name other than "agora" is logged once with the value.
TEST_F(LoginDataTest, EveryOtherVendorNameIsAgora)
{
	// Names are case-sensitive, so "URTC" is an unknown vendor and gets Agora's output. The mode
	// follows the limit even then: 4 gives RTC and 0 gives CDN.
	const struct {
		const char *rtcType;
		int limit;
		const char *outputId;
		int mode;
		// False for the empty name too: naming no vendor is normal and not worth a log line.
		bool logged;
	} cases[] = {
	    {"agora2", 4, "brisk_link", OutputModeRTC, true},
	    {"URTC", 4, "brisk_link", OutputModeRTC, true},
	    {"xylo", 0, "brisk_link", OutputModeCDN, true},
	    {"", 4, "brisk_link", OutputModeRTC, false},
	    {"agora", 4, "brisk_link", OutputModeRTC, false},
	    {"trtc", 4, "quill_link", OutputModeRTC, false},
	    {"urtc", 4, "zephyr_link", OutputModeRTC, false},
	};
	for (const auto &c : cases) {
		// Names the row in each failure reported inside the loop.
		SCOPED_TRACE(std::string(c.rtcType) + " " + std::to_string(c.limit));
		LogCapture log;
		std::string message;
		EXPECT_EQ(room->ParseLoginData(Text(LoginReply({{"rtcType", c.rtcType},
								{"InteractNumLimit", c.limit}})),
					       message),
			  0);
		EXPECT_EQ(Data().rtcOutputId, c.outputId);
		EXPECT_EQ(LiveCoreEngine::GetEngine()->GetOutputMode(), c.mode);
		EXPECT_EQ(message, "");
		const std::string line = "RTC vendor '" + std::string(c.rtcType) + "' is not known";
		const std::vector<std::string> lines = log.Lines();
		// Counts the lines instead of looking for one, since a warning logged twice would be an
		// error as well.
		EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
					[&](const std::string &text) {
						return text.find(line) != std::string::npos;
					}),
			  c.logged ? 1 : 0);
	}
}

TEST_F(LoginDataTest, CommonUserFields)
{
	SharedUserPtr user = CreateLiveUser();
	json_error_t error;
	// json_loads hands over a reference that the test must release. The checks come after
	// json_decref, so the user's fields can't depend on the JSON object still being there.
	json_t *object =
	    json_loads(R"({"userType":"guest","uid":"sock1","pic":7,"actor":"A"})", 0, &error);
	room->SetUserCommonFields(user, object);
	json_decref(object);
	EXPECT_EQ(user->GetUserType(), "guest");
	// The role isn't in the object; it follows from "userType".
	EXPECT_EQ(user->GetUserRole(), RoleGuest);
	EXPECT_EQ(user->UserSocketId(), "sock1");
	// "pic" is a number here, and a member of the wrong type leaves the avatar empty without
	// stopping the fields after it.
	EXPECT_EQ(user->UserAvatar(), "");
	EXPECT_EQ(user->UserActor(), "A");
}
