/*
 * Fetches the credentials of the chosen RTC output, stores them in the shared login data and
 * writes them to the engine's profile when the output is set up. The output id selects both the
 * request address and a key table, and that table drives parsing as well as the profile. A request
 * runs either through HttpManager, whose result comes back to a completion slot, or synchronously
 * for the sign-in that waits. Once the output runs, its callback passes channel events to the
 * room's thread or to the event hub.
 */
#include "RtcCredentials.h"
#include "ThreadCalls.h"
#include "EngineEventObserve.h"
#include "HttpManager.h"
#include "HttpTask.h"
#include "JsonAccessors.h"
#include "JsonRef.h"
#include "NullParameter.h"
#include "RoomHttpCompletions.h"
#include "RoomManager.h"
#include "RoomShared.h"
#include "RtcCipher.h"
#include "ServiceAddresses.h"
#include "SignedRequests.h"
#include "UpdateCheck.h"

#include <cstring>

namespace
{

// One credential of an RTC output id: reply key, login data field, profile key.
struct CredentialKey {
	// A row ties the three names of one value together, so a new credential needs only a new row.
	// The same reply key can mean different fields: appId fills rtcAppId for zephyr_link but
	// cdnAppId for quill_link.
	const char *replyKey;
	std::string LoginData::*field;
	const char *profileKey;
};

const CredentialKey briskKeys[] = {
    {"connect_appId", &LoginData::connectAppId, "AppId"},
    {"connect_channel_key", &LoginData::connectChannelKey, "ChannelKey"},
};
const CredentialKey zephyrKeys[] = {
    {"appId", &LoginData::rtcAppId, "AppId"},
    {"appToken", &LoginData::rtcAppToken, "AppKey"},
    {"token", &LoginData::rtcToken, "ChannelKey"},
};
const CredentialKey quillKeys[] = {
    {"sdkAppId", &LoginData::sdkAppId, "AppId"},
    {"userSign", &LoginData::userSign, "ChannelKey"},
    {"appId", &LoginData::cdnAppId, "CdnAppId"},
    {"bizId", &LoginData::bizId, "CdnBizId"},
};

struct CredentialKeys {
	const CredentialKey *begin = nullptr;
	const CredentialKey *end = nullptr;
};

// An unknown id gives an empty range, so the loops over the keys do nothing.
CredentialKeys KeysOf(const std::string &rtcOutputId)
{
	if (rtcOutputId == "brisk_link")
		return {std::begin(briskKeys), std::end(briskKeys)};
	if (rtcOutputId == "zephyr_link")
		return {std::begin(zephyrKeys), std::end(zephyrKeys)};
	if (rtcOutputId == "quill_link")
		return {std::begin(quillKeys), std::end(quillKeys)};
	return {};
}

} // namespace

RtcCredentials::RtcCredentials(RoomManager &room, RoomShared &shared) : room(room), s(shared) {}

// Without a local user the uid and user type go out empty. An unknown output id gives an empty
// address.
std::string RtcCredentials::MakeRtcTokenUrl() const
{
	const LoginData &d = s.loginData;
	std::string uid = s.localUser ? s.localUser->GetRtcUid() : std::string();
	std::string userType = s.localUser ? s.localUser->GetUserType() : std::string();
	if (d.rtcOutputId == "brisk_link")
		return MakeMicAuthUrl(d.appSecret, d.appId, d.liveScene, d.channelId, uid, userType,
				      ClientVersion);
	if (d.rtcOutputId == "zephyr_link")
		return MakeUcloudAuthUrl(d.appSecret, d.appId, d.liveScene, d.channelId, uid,
					 userType, ClientVersion);
	if (d.rtcOutputId == "quill_link")
		return MakeTrtcAuthUrl(d.appSecret, d.appId, d.liveScene, d.channelId, uid,
				       userType, ClientVersion);
	return std::string();
}

void RtcCredentials::RequestRtcToken(const char *slotName)
{
	HttpManager *http = HttpManager::Instance();
	// When the task manager does not let go of the previous task, no new request is started, so
	// rtcTokenTask names one request at a time.
	if (!http->RemoveTask(rtcTokenTask, false))
		return;
	const RoomResultSlot slot = RtcTokenResultSlot(slotName);
	if (!slot) {
		blog(LOG_ERROR, "[RTC]: no room client slot '%s' for the credentials",
		     slotName ? slotName : "");
		return;
	}
	auto *record = new PostHttpResultRecord{slot, &room};
	rtcTokenTask =
	    http->AddTask(new HttpTask(MakeRtcTokenUrl(), HttpMethod::Get), PostHttpResult, record);
	// Only the OnRTCTokenComplete slot reports a sign-in result. A refresh through another slot
	// leaves nothing for CancelSignInRequest to count.
	signInResultDue = strcmp(slotName, "OnRTCTokenComplete") == 0;
}

// Blocks until the reply is there and leaves the outcome in loginResult: 0 for stored credentials,
// 2 for a failed request, 5 for a reply that could not be used. OnRTCTokenComplete uses the same
// codes.
void RtcCredentials::RequestRtcTokenNow()
{
	HttpTask task(MakeRtcTokenUrl(), HttpMethod::Get);
	std::string reply;
	if (!task.Perform(reply)) {
		s.loginResult = 2;
		blog(LOG_INFO, "[login]:client sync rtc token failed-%s", reply.c_str());
		return;
	}
	s.loginResult = ParseRtcToken(reply) ? 0 : 5;
}

void RtcCredentials::OnRTCTokenComplete(bool success, const QString &result)
{
	// A result whose sign-in was cancelled still arrives here. After one cancelled request the
	// count is 1: the late call brings it to 0 and returns, and the next result is handled as
	// usual.
	if (droppedSignInResults > 0) {
		droppedSignInResults--;
		return;
	}
	signInResultDue = false;
	if (success) {
		s.loginResult = ParseRtcToken(result.toStdString()) ? 0 : 5;
		if (s.eventHandler)
			s.eventHandler->PostLoginResult(s.loginResult, std::string());
	} else {
		s.loginResult = 2;
		if (s.eventHandler)
			s.eventHandler->PostLoginResult(2, result.toStdString());
	}
}

// A refresh never touches loginResult. If the request fails or the reply is refused, the
// credentials already held stay in use.
void RtcCredentials::OnUpdateRTCToken(bool success, const QString &result)
{
	if (success)
		ParseRtcToken(result.toStdString());
	else
		blog(LOG_INFO, "[socoket.io]:OnUpdateRTCToken failed-%s",
		     result.toUtf8().constData());
}

// All or nothing: the credentials change only when the whole reply could be read.
bool RtcCredentials::ParseRtcToken(const std::string &text)
{
	JsonRef root = JsonRef::Load(text);
	if (!root || JsonGetInt(root.get(), "code") != 200) {
		blog(LOG_INFO, "[login]:rtc token reply refused-[http]:3100100");
		return false;
	}
	std::string plain = DecryptRtcCredentials(JsonGetString(root.get(), "data"));
	JsonRef credentials = JsonRef::Load(plain);
	if (!credentials) {
		blog(LOG_INFO, "[login]:rtc token data unreadable-[http]:3100100");
		return false;
	}
	// This first pass only checks, and the storing loop starts after the whole table has passed.
	// For zephyr_link, a reply with a string appId but a numeric appToken is refused with appToken
	// named in the log, and appId is not stored either. A missing member does not refuse the
	// reply.
	CredentialKeys keys = KeysOf(s.loginData.rtcOutputId);
	const char *unusable = json_is_object(credentials.get()) ? nullptr : "(not an object)";
	for (const CredentialKey *key = keys.begin; key != keys.end && !unusable; ++key) {
		json_t *value = json_object_get(credentials.get(), key->replyKey);
		if (value && !json_is_string(value))
			unusable = key->replyKey;
	}
	if (unusable) {
		blog(LOG_INFO, "[login]:rtc token data unreadable-[http]:3100100-member %s",
		     unusable);
		return false;
	}
	for (const CredentialKey *key = keys.begin; key != keys.end; ++key)
		s.loginData.*(key->field) = JsonGetString(credentials.get(), key->replyKey);
	return true;
}

void RtcCredentials::ApplyRtcConfig()
{
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	config_t *profile = engine->Config();
	int mode = engine->GetOutputMode();
	// Modes outside the range from OutputModeCDN to OutputModeRecord change nothing.
	if (mode < OutputModeCDN || mode > OutputModeRecord)
		return;
	if (IsNullParameter(s.localUser.get(), "ApplyRtcConfig", "localUser") ||
	    IsNullParameter(profile, "ApplyRtcConfig", "profile"))
		return;

	if (mode == OutputModeRTC) {
		// The same table that parsed the reply names the profile entries. They are written as
		// defaults, which in libobs give way to a value set explicitly under the same name, and
		// they are in place before the output is reset.
		CredentialKeys keys = KeysOf(s.loginData.rtcOutputId);
		for (const CredentialKey *key = keys.begin; key != keys.end; ++key)
			config_set_default_string(profile, "RtcOutput", key->profileKey,
						  (s.loginData.*(key->field)).c_str());
		config_set_default_string(profile, "RtcOutput", "ChannelId",
					  s.loginData.channelId.c_str());
		config_set_default_string(profile, "RtcOutput", "rtcStreamPath",
					  s.loginData.rtcStreamPath.c_str());
		config_set_default_string(profile, "RtcOutput", "RTCUid",
					  s.localUser->UserUniqueId().c_str());
		config_set_default_string(profile, "RtcOutput", "UserType",
					  s.localUser->GetUserType().c_str());
		config_set_default_bool(profile, "RtcOutput", "MixStreamEnabled",
					s.loginData.multiplexingEnabled);
		config_set_default_string(profile, "RtcOutput", "RTCSupply",
					  s.loginData.rtcOutputId.c_str());
		config_set_default_string(profile, "RtcOutput", "CdnBackground",
					  ServiceAddresses::CdnBackgroundUrl().c_str());
		engine->SaveProfile();

		engine->RemoveAudioFilter();
		// The room is handed over as a raw pointer, so it must outlive the output's use of this
		// callback. The other modes reset the output without a callback.
		engine->ResetOutput(RtcCredentials::OnRtcOutputCallback, &room);
		s.localUser->SetMasterAccess(s.localUser->GetUserRole() == RoleMaster);
	} else {
		// Without an RTC channel there is no other master, so the local user gets master access
		// whatever its role. In RTC mode the role decides.
		s.localUser->SetMasterAccess(true);
		if (mode == OutputModeCDN)
			config_set_default_bool(profile, "SimpleOutput", "UseRTS",
						s.loginData.rtsEnabled);
		engine->LoadAudioFilter();
		engine->ResetOutput(nullptr, nullptr);
	}
	room.ResetLocalMutes();
	if (s.eventHandler)
		s.eventHandler->PostOutputModeChanged(mode);
}

// On the RTC output's thread: reads only the calldata and the hub pointer.
void RtcCredentials::OnRtcOutputCallback(void *context, calldata_t *data)
{
	auto *room = static_cast<RoomManager *>(context);
	EngineEventObserve *hub = room->GetEventHandler();
	if (IsNullParameter(hub, "OnStreamingStart", "Manager->GetEventHandler()"))
		return;
	int32_t code = int32_t(calldata_int(data, "callback"));
	const char *uidText = calldata_string(data, "uid");
	// The text belongs to the calldata, so it is copied before a queued call can use it on another
	// thread. A missing uid becomes an empty string, which OnRtcUserJoin ignores.
	QString uid = QString::fromUtf8(uidText ? uidText : "");

	// Events that touch the participant maps go to the room's thread, where those maps are used;
	// the others go straight to the hub. Values are read from the calldata here and captured by
	// copy, because the calldata must not be read after this callback returns.
	switch (code) {
	case 0:
		CallOnThreadOf(room, [room] { room->OnClearRtcUsers(); });
		break;
	case 1:
		hub->PostPlaybackMuted(calldata_bool(data, "param"));
		break;
	case 2:
		// For code 2, a true param means that the user left and false that it joined.
		if (calldata_bool(data, "param"))
			CallOnThreadOf(room, [room, uid] { room->OnRtcUserLeave(uid); });
		else
			CallOnThreadOf(room, [room, uid] { room->OnRtcUserJoin(uid); });
		break;
	case 4:
		hub->PostRTCConnectStatus(int32_t(calldata_int(data, "param")));
		break;
	case 5:
		static_cast<IEngineEventHandler *>(hub)->OnRtmpConnectStatus(
		    int32_t(calldata_int(data, "param")));
		break;
	case 6:
		hub->PostRTCNeworkQuality(int32_t(calldata_int(data, "param")));
		break;
	case 7:
		{
			const unsigned int volume = uint32_t(calldata_int(data, "param"));
			CallOnThreadOf(room, [room, uid, volume] { room->OnRtcAudioVolume(uid, volume); });
		}
		break;
	case 9:
		{
			const bool muted = calldata_bool(data, "param");
			CallOnThreadOf(room, [room, uid, muted] { room->OnRtcMuteAudio(uid, muted); });
		}
		break;
	case 10:
		{
			const bool muted = calldata_bool(data, "param");
			CallOnThreadOf(room, [room, uid, muted] { room->OnRtcMuteVideo(uid, muted); });
		}
		break;
	default:
		break; // 3, 8 and codes outside 0..10 carry nothing for the room
	}
}

void RtcCredentials::CancelSignInRequest()
{
	HttpManager::Instance()->RemoveTask(rtcTokenTask, true);
	// The completion may already have queued its call, so the expected result is marked for
	// dropping. It is a count because several sign-ins can be cancelled before the queued calls
	// run. Clearing the flag keeps a second cancel from counting the same result twice.
	if (signInResultDue) {
		signInResultDue = false;
		droppedSignInResults++;
	}
}
