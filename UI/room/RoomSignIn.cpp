/*
 * Signs the teacher in to a room, either through an HttpManager task whose reply reaches
 * OnLoginResult or through a request that SyncLogin performs itself. Both hand the reply to
 * ParseLoginData, which checks it, fills the shared login data, files a new local user among the
 * participants and sets the engine's output mode. That mode decides the last step: in RTC mode a
 * usable reply is followed by a request for the RTC credential. loginResultDue and
 * droppedLoginResults let a cancelled sign-in's late result be swallowed instead of reported.
 */
#include "RoomSignIn.h"
#include "EngineEventObserve.h"
#include "HttpManager.h"
#include "HttpTask.h"
#include "JsonAccessors.h"
#include "JsonRef.h"
#include "RoomHttpCompletions.h"
#include "RoomManager.h"
#include "RoomParticipants.h"
#include "RoomShared.h"
#include "SignedRequests.h"
#include "UpdateCheck.h"

#include <obs.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{

// The RTC output of the service's vendor name: "urtc" is UCloud's, "trtc" Tencent's, and
// any other name (none, "agora", or another spelling of it) Agora's.
std::string RtcOutputIdOfVendor(const std::string &rtcType)
{
	if (rtcType == "urtc")
		return "zephyr_link";
	if (rtcType == "trtc")
		return "quill_link";
	return "brisk_link";
}

// The service's flags are texts; only "Y" counts.
bool FlagY(json_t *object, const char *key)
{
	return strcmp(JsonGetString(object, key), "Y") == 0;
}

// strtoul's reading: leading blanks skipped, 0x for hexadecimal, a leading 0 for octal.
uint32_t ReadMaxRate(const char *text)
{
	// "0x10" gives 16 and "010" gives 8. An empty text, one without a leading number and a plain
	// "0" all give 0 and so the default of 1000. Values too large for 32 bits are capped:
	// "5000000000" becomes 4294967295.
	unsigned long long value = strtoull(text, nullptr, 0);
	if (value == 0)
		return 1000;
	return value > UINT32_MAX ? UINT32_MAX : uint32_t(value);
}

// Texts the room is built on. Present with another type, the reply is unusable as a whole
// rather than read as empty texts (the flags and numbers keep their lenient reading).
const char *const kTextMembers[] = {
    "liveScene", "account", "channelId", "appId",  "appSecret",     "chatDomain", "chatApiDomain",
    "rtcType",   "bakUrl",  "stream",    "suffix", "currentStream", "role",
};

// The member that makes the login data unusable, or null. The local user is filed under
// "InteractUid", so it must be a text that is not empty.
const char *UnusableMember(json_t *root)
{
	// Checked apart from the other members, because here an absent or null value is refused too.
	json_t *uid = json_object_get(root, "InteractUid");
	if (!json_is_string(uid) || json_string_length(uid) == 0)
		return "InteractUid";
	// A null reads as an absent member.
	for (const char *key : kTextMembers) {
		// An absent member passes, but "appId": 12 makes this return "appId", and ParseLoginData
		// then ends with 3 before it has changed anything.
		json_t *value = json_object_get(root, key);
		if (value && !json_is_string(value) && !json_is_null(value))
			return key;
	}
	return nullptr;
}

} // namespace

RoomSignIn::RoomSignIn(RoomManager &room, RoomShared &shared, RoomParticipants &participants)
    : room(room), s(shared), participants(participants)
{
}

void RoomSignIn::RequestTeacherLogin(std::string channel, std::string password,
				      std::string nickname)
{
	HttpManager *http = HttpManager::Instance();
	// The task of an earlier sign-in is taken out first, so loginTask stands for one request at a
	// time. If RemoveTask returns false, no new request is made and loginResultDue keeps its
	// value.
	if (!http->RemoveTask(loginTask, false))
		return;
	std::string url = MakeTeacherLoginUrl(channel, password, ClientVersion, nickname);
	loginTask = http->AddTask(new HttpTask(url, HttpMethod::Get), LoginCompletion, &room);
	loginResultDue = true;
}

void RoomSignIn::OnLoginResult(bool success, const QString &result)
{
	// CancelSignInRequest counted a result that was still due; it is used up here before any state
	// changes. With a count of 1 the next result is ignored, and the one after it is handled as
	// usual.
	if (droppedLoginResults > 0) {
		droppedLoginResults--;
		return;
	}
	loginResultDue = false;
	std::string text = result.toStdString();
	if (!success) {
		s.loginResult = 2;
		blog(LOG_INFO, "[login]:client async login failed-%s", text.c_str());
		if (s.eventHandler)
			s.eventHandler->PostLoginResult(2, text);
		return;
	}

	std::string message;
	// message is filled only when the service refuses the login (4); for the other failures the
	// hub gets the bare code with an empty text.
	s.loginResult = ParseLoginData(text, message);
	if (s.loginResult != 0) {
		if (s.eventHandler)
			s.eventHandler->PostLoginResult(s.loginResult, message);
		return;
	}
	// In RTC mode the credential reply gives the final result.
	if (LiveCoreEngine::GetEngine()->GetOutputMode() == OutputModeRTC) {
		// Code 0 is not posted here, since the window would otherwise hear of success before the
		// credential is there.
		room.RequestRtcToken("OnRTCTokenComplete");
		return;
	}
	if (s.eventHandler)
		s.eventHandler->PostLoginResult(0, std::string());
}

int RoomSignIn::SyncLogin(const std::string &channel, const std::string &password,
			   const std::string &nickname, std::string &message)
{
	// The task is performed directly and not handed to HttpManager, so no completion runs and the
	// cancel counters play no part. The outcome goes to the caller through the return value and
	// message, and this function posts nothing to the hub.
	HttpTask task(MakeTeacherLoginUrl(channel, password, ClientVersion, nickname),
		      HttpMethod::Get);
	std::string reply;
	if (!task.Perform(reply)) {
		s.loginResult = 2;
		blog(LOG_INFO, "[login]:client sync login failed-%s", reply.c_str());
		return s.loginResult;
	}
	s.loginResult = ParseLoginData(reply, message);
	if (s.loginResult == 0 && LiveCoreEngine::GetEngine()->GetOutputMode() == OutputModeRTC)
		room.RequestRtcToken();
	// Read from the shared field again, because the credential request writes its result there too
	// and can replace the 0 of the parse.
	return s.loginResult;
}

// Nothing of the login data changes unless the reply is JSON with status "ok", no update
// demand and usable members.
int RoomSignIn::ParseLoginData(const std::string &text, std::string &message)
{
	// Returns 0 for a usable reply, 2 when a newer client is demanded, 3 for text that is not JSON
	// or has an unusable member, and 4 for a refusal. The callers also use 2 for a failed
	// transfer. The checks come before the first write to s.loginData, so a failed repeat leaves
	// the previous login data and local user in place.
	JsonRef parsed = JsonRef::Load(text);
	json_t *root = parsed.get();
	if (!root) {
		blog(LOG_INFO, "[login]:login data parse error-[http]:3100100");
		return 3;
	}
	if (strcmp(JsonGetString(root, "status"), "ok") != 0) {
		message = JsonGetString(root, "msg");
		blog(LOG_INFO, "[login]:login refused by the service");
		return 4;
	}
	if (strcmp(JsonGetString(root, "needUpdate"), "Y") == 0) {
		blog(LOG_INFO, "[login]:login needs a newer client");
		return 2;
	}
	if (const char *member = UnusableMember(root)) {
		blog(LOG_INFO, "[login]:login data parse error-[http]:3100100-member %s", member);
		return 3;
	}

	std::string rtcType = JsonGetString(root, "rtcType");
	LoginData &d = s.loginData;
	d.liveScene = JsonGetString(root, "liveScene");
	d.account = JsonGetString(root, "account");
	d.channelId = JsonGetString(root, "channelId");
	d.nickname = JsonGetString(root, "nickname");
	d.appId = JsonGetString(root, "appId");
	d.appSecret = JsonGetString(root, "appSecret");

	d.raceAnswerEnabled = FlagY(root, "raceAnswerEnabled");
	d.chatDomain = JsonGetString(root, "chatDomain");
	d.chatApiDomain = JsonGetString(root, "chatApiDomain");
	d.rtsEnabled = FlagY(root, "rtsEnabled");
	d.qaMenuEnabled = FlagY(root, "qaMenuEnabled");
	d.consultingMenuEnabled = FlagY(root, "consultingMenuEnabled");
	d.clientUseFixImageQualityEnabled = FlagY(root, "clientUseFixImageQualityEnabled");
	d.pureRtcEnabled = FlagY(root, "pureRtcEnabled");
	d.isTransmitChannel = JsonGetBool(root, "isTransmitChannel");

	// Any other text, or none, leaves colinMicAuto as it was, so a repeated sign-in can keep the
	// earlier setting. liveSceneKind below behaves the same way for an unknown scene.
	std::string micType = JsonGetString(root, "colinMicType");
	if (micType == "auto")
		d.colinMicAuto = true;
	else if (micType == "manual")
		d.colinMicAuto = false;

	// jansson's json_object_get returns null for a null object, so a missing configuration needs
	// no check before the second lookup. Without both objects the three speech values keep what
	// they held.
	json_t *configuration = json_object_get(root, "configuration");
	json_t *speech = json_object_get(configuration, "aliSpeechTranscriberConfig");
	if (json_is_object(configuration) && json_is_object(speech)) {
		d.appKey = JsonGetString(speech, "appKey");
		d.accessKeyId = JsonGetString(speech, "accessKeyId");
		d.accesskeySecret = JsonGetString(speech, "accesskeySecret");
	}

	if (d.liveScene == "alone")
		d.liveSceneKind = LiveSceneAlone;
	else if (d.liveScene == "topclass")
		d.liveSceneKind = LiveSceneTopClass;
	else if (d.liveScene == "ppt")
		d.liveSceneKind = LiveScenePpt;

	d.rtcOutputId = RtcOutputIdOfVendor(rtcType);
	// Warns only when the fallback was taken for a name that is neither empty nor "agora": "Agora"
	// is logged, "trtc" is not. The name comes from the service, so at most 64 bytes of it are
	// written.
	if (!rtcType.empty() && rtcType != "agora" && d.rtcOutputId == "brisk_link")
		blog(LOG_WARNING,
		     "[login]:the channel's RTC vendor '%.64s' is not known; it is taken "
		     "for Agora",
		     rtcType.c_str());

	d.InteractNumLimit = int32_t(JsonGetInt(root, "InteractNumLimit"));
	d.isSubChannel = strcmp(JsonGetString(root, "isSubChannel"), "true") == 0;
	d.multiplexingEnabled = FlagY(root, "multiplexingEnabled");

	d.isNgbEnabled = FlagY(root, "isNgbEnabled");
	// Both paths are assigned afresh before stream and suffix are appended, so a repeated sign-in
	// does not lengthen them. A bakUrl of "a/", stream "b" and suffix "c" give "a/bc" in both.
	d.streamPath = d.rtcStreamPath = JsonGetString(root, "bakUrl");
	d.stream = JsonGetString(root, "stream");
	d.currentStream = JsonGetString(root, "currentStream");
	std::string suffix = JsonGetString(root, "suffix");
	d.streamPath += d.stream + suffix;
	d.rtcStreamPath += d.stream + suffix;

	d.maxRate = ReadMaxRate(JsonGetString(root, "maxRate"));
	d.rtcMaxResolution = int32_t(JsonGetInt(root, "rtcMaxResolution"));
	if (d.rtcMaxResolution == 0)
		d.rtcMaxResolution = 360;

	d.rtcRecordFileEnabled = FlagY(root, "rtcRecordFileEnabled");
	d.rtcRecordType = JsonGetString(root, "rtcRecordType");
	d.rtcRecordNotifyEnabled = FlagY(root, "rtcRecordNotifyEnabled");
	d.rtcRecordNotifyImg = JsonGetString(root, "rtcRecordNotifyImg");
	d.rtcRecordNotifyTip = JsonGetString(root, "rtcRecordNotifyTip");
	d.pptAnimationEnabled = FlagY(root, "pptAnimationEnabled");
	d.beautyEnabled = FlagY(root, "beautyEnabled");
	d.portraitEnabled = FlagY(root, "portraitEnabled");

	// A repeated sign-in replaces the local user; its old entry must not linger.
	if (s.localUser) {
		// Erased only if the entry is the very record held as local user; another record under the
		// same id is not this one's to remove. When the id changes from "7" to "9", this takes out
		// "7" and the new record is filed under "9".
		auto old = participants.RoomUsers().find(s.localUser->UserUniqueId());
		if (old != participants.RoomUsers().end() && old->second == s.localUser)
			participants.RoomUsers().erase(old);
	}
	s.localUser = CreateLiveUser();
	s.localUser->SetUniqueId(JsonGetString(root, "InteractUid"));
	s.localUser->SetRtcUid(JsonGetString(root, "InteractUid"));
	s.localUser->SetUserType(JsonGetString(root, "role"));
	s.localUser->SetSocketId(std::string());
	s.localUser->SetNickName(JsonGetString(root, "teacherNickname"));
	s.localUser->SetUserAvatar(JsonGetString(root, "teacherAvatar"));
	s.localUser->SetUserActor(JsonGetString(root, "teacherActor"));
	s.localUser->SetForbitSpeak(false);
	s.localUser->SetSelf(true);
	// The key is the InteractUid, which UnusableMember has made sure is not empty. An entry
	// already under that id is replaced.
	participants.RoomUsers()[s.localUser->UserUniqueId()] = s.localUser;

	d.pushSharingEnabled = FlagY(root, "pushSharingEnabled");
	d.preview = JsonGetString(root, "preview");
	d.qrCode = JsonGetString(root, "qrCode");

	// Pure RTC counts only with the "urtc" vendor. With a limit of 0, pureRtcEnabled "Y" and a
	// permitted role, "urtc" gives RTC mode and "trtc" gives CDN; a limit of 1 gives RTC with
	// either. The role is read from the local user, so this has to follow its creation.
	bool pureRtc = d.pureRtcEnabled && d.rtcOutputId == "zephyr_link";
	int role = s.localUser->GetUserRole();
	bool mayPublishRtc = role == RoleMaster || role == RoleGuest || role == RoleSpeaker;
	const bool rtc = (d.InteractNumLimit >= 1 || pureRtc) && mayPublishRtc;
	// Set before returning 0, because both callers then read the output mode to decide whether to
	// ask for the RTC credential.
	LiveCoreEngine::GetEngine()->ResetOutputMode(rtc ? OutputModeRTC : OutputModeCDN);
	return 0;
}

bool RoomSignIn::CancelSignInRequest()
{
	bool removed = HttpManager::Instance()->RemoveTask(loginTask, true);
	// A result may still arrive after the task is removed, so it is marked to be dropped. Clearing
	// the flag keeps a second cancel from counting the same result again: two cancels of one
	// request leave a count of 1, where 2 would also swallow the next sign-in's result.
	if (loginResultDue) {
		loginResultDue = false;
		droppedLoginResults++;
	}
	return removed;
}
