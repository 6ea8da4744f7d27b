/*
 * Builds the request URLs of the service, many of them signed: values are joined with a salt or
 * secret, hashed with MD5, and sent along with the resulting sign. A maker that needs the time
 * reads it once and uses that text in both the hash and the request, since the two have to agree.
 * Hashes take the values unencoded, while the request carries caller values percent-encoded. Hosts
 * come from ServiceEndpoints or, for the "/front/" addresses, from the caller. Nothing is sent
 * from here.
 */
#include "SignedRequests.h"
#include "ServiceEndpoints.h"

#include <enginekit/EngineHelpers.h>
#include <util/base.h>

#include <atomic>

namespace {

const char *const kLoginSalt = "lumo.quest.fix";
const char *const kDocumentSalt = "tasvermel";
const char *const kUploadSalt = "dromble_kin";
const char *const kChatHostSalt = "quenaLorpTiva";
// Sent by MakeModuleListUrl alone; the other makers with a version take it from their caller.
const char *const kModuleListVersion = "4.3.1";

// Null stands for the system clock. Atomic, so the clock can be swapped while another thread
// builds a URL.
std::atomic<SignedRequestClock> clockSource{nullptr};

std::string Timestamp()
{
	// Loaded once into a local, so a swap between the null test and the call cannot leave a null
	// pointer to be called.
	SignedRequestClock clock = clockSource.load();
	return std::to_string(clock ? clock() : GetCurrentTimestampMS());
}

// Encodes nothing itself: the path must begin with a slash, and caller values inside it must
// already have gone through Enc.
std::string Https(const std::string &host, const std::string &path)
{
	return "https://" + host + path;
}

// Percent-encodes a value placed in a query, a form body or a path segment.
std::string Enc(const std::string &value)
{
	return urlEncode(value);
}

// The RTC credential requests of the three vendors share their sign and most of the query.
struct RtcAuthValues {
	std::string client;
	// One reading of the clock, sent as both "timestamp" and "clientTs" and hashed under both
	// names.
	std::string ts;
	std::string sign;
};

// Begins with "&", so the caller must already have written "?" and a first value. It sends uid
// under that name only; MakeVendorAuthUrl adds "userId" itself.
std::string RtcTail(const RtcAuthValues &values, const std::string &scene, const std::string &uid,
		    const std::string &userType, const std::string &clientVersion)
{
	return "&timestamp=" + values.ts + "&sign=" + values.sign + "&scene=" + Enc(scene) +
	       "&uid=" + Enc(uid) + "&userType=" + Enc(userType) + "&client=" + Enc(values.client) +
	       "&deviceType=pc" + "&clientTs=" + values.ts + "&clientVersion=" + Enc(clientVersion);
}

std::string MakeVendorAuthUrl(const char *path, const std::string &secret, const std::string &appId,
			      const std::string &scene, const std::string &channelId,
			      const std::string &uid, const std::string &userType,
			      const std::string &clientVersion)
{
	RtcAuthValues values;
	values.client = SceneToClientName(scene);
	values.ts = Timestamp();
	// The hashed text is the secret, then each name directly followed by its value in alphabetical
	// order of the names, then the secret again. With appId "a1" and channelId "7" it goes on
	// after the secret as "appIda1channelId7client" and so forth. The query below has another
	// order, which does not affect the sign, but a value changed in one place must be changed in
	// the other.
	values.sign = GenerateMd5(secret + "appId" + appId + "channelId" + channelId + "client" +
					  values.client + "clientTs" + values.ts + "clientVersion" +
					  clientVersion + "deviceType" + "pc" + "scene" + scene +
					  "timestamp" + values.ts + "uid" + uid + "userId" + uid +
					  "userType" + userType + secret,
				  true);
	return Https(ServiceEndpoints::Current().apiHost, path) + "?appId=" + Enc(appId) +
	       "&channelId=" + Enc(channelId) + "&userId=" + Enc(uid) +
	       RtcTail(values, scene, uid, userType, clientVersion);
}

// The salt stands at both ends: for room "12" at time "5" the text between is
// "roomId12timestamp5". The caller must send the same ts it passes here.
std::string ChatHostSign(const std::string &roomId, const std::string &ts)
{
	return GenerateMd5(std::string(kChatHostSalt) + "roomId" + roomId + "timestamp" + ts +
				   kChatHostSalt,
			   true);
}

} // namespace

// Applies to all URLs built afterwards; passing null brings the system clock back.
void SetSignedRequestClock(SignedRequestClock clock)
{
	clockSource.store(clock);
}

// An unknown scene gives an empty name, and the credential requests then still hash the word
// "client" and send "client=" without a value. The comparison is exact, so case matters.
std::string SceneToClientName(const std::string &scene)
{
	if (scene == "alone")
		return "Assistant";
	if (scene == "topclass")
		return "Topclass";
	if (scene == "ppt")
		return "class";
	return "";
}

std::string MakeTeacherLoginUrl(const std::string &channel, const std::string &password,
				const std::string &version, const std::string &nickname)
{
	const std::string ts = Timestamp();
	// Needed twice: as the "passwd" value and inside the sign, which joins salt, channel, digest
	// and timestamp with no names between them.
	const std::string passwordDigest = GenerateMd5(password, false);
	const std::string sign = GenerateMd5(kLoginSalt + channel + passwordDigest + ts, false);
	const std::string &host = ServiceEndpoints::Current().apiHost;
	std::string url = Https(host, "/live/client/teacher_login.json") + "?number=" + Enc(channel) +
			  "&account=" + "&passwd=" + passwordDigest + "&timestamp=" + ts +
			  "&sign=" + sign + "&version=" + Enc(version);
	if (!nickname.empty()) {
		const auto *bytes = reinterpret_cast<const unsigned char *>(nickname.data());
		// Base64 can contain "+", "/" and "=", which have meanings of their own in a query, so the
		// result is percent-encoded as well. The nickname does not enter the sign, and an empty
		// one is left out altogether.
		url += "&nickname=" + Enc(base64_encode(bytes, nickname.size()));
	}
	return url;
}

std::string MakeLiveStatusQueryUrl(const std::string &stream)
{
	return Https(ServiceEndpoints::Current().apiHost, "/live_status/query") + "?stream=" +
	       Enc(stream);
}

std::string MakeLiveStatusEndUrl(const std::string &channel, const std::string &stream,
				 const std::string &version)
{
	const std::string ts = Timestamp();
	// Covers the channel and the timestamp, the same text that MakeNotifyStreamUrl hashes; stream
	// and version do not enter it.
	const std::string sign = GenerateMd5(kLoginSalt + channel + ts, false);
	return Https(ServiceEndpoints::Current().apiHost, "/live/client/livestatus/end") +
	       "?number=" + Enc(channel) + "&stream=" + Enc(stream) + "&timestamp=" + ts +
	       "&sign=" + sign + "&version=" + Enc(version);
}

// Goes to the live web host, while the other requests signed with the login salt go to the API
// host. "rtcEnabled" is fixed at "Y"; the rtcRecord argument decides only "rtcRecordEnabled".
std::string MakeNotifyStreamUrl(const std::string &channel, const std::string &stream,
				int32_t rate, int32_t width, int32_t height, bool rtcRecord,
				const std::string &version)
{
	const std::string ts = Timestamp();
	const std::string sign = GenerateMd5(kLoginSalt + channel + ts, false);
	return Https(ServiceEndpoints::Current().liveWebHost, "/api/v2/notify_stream2.json") +
	       "?number=" + Enc(channel) + "&stream=" + Enc(stream) + "&timestamp=" + ts +
	       "&sign=" + sign + "&rate=" + std::to_string(rate) +
	       "&videowidth=" + std::to_string(width) + "&videoheight=" + std::to_string(height) +
	       "&rtcEnabled=Y" + "&rtcRecordEnabled=" + (rtcRecord ? "Y" : "N") +
	       "&version=" + Enc(version);
}

std::string MakeMicAuthUrl(const std::string &secret, const std::string &appId,
			   const std::string &scene, const std::string &channelId,
			   const std::string &uid, const std::string &userType,
			   const std::string &clientVersion)
{
	RtcAuthValues values;
	values.client = SceneToClientName(scene);
	values.ts = Timestamp();
	// Like the text in MakeVendorAuthUrl but without "channelId" and "userId", since this request
	// carries the channel in its path and sends no userId. Sharing that function would therefore
	// give a different sign.
	values.sign = GenerateMd5(secret + "appId" + appId + "client" + values.client + "clientTs" +
					  values.ts + "clientVersion" + clientVersion +
					  "deviceType" + "pc" + "scene" + scene + "timestamp" +
					  values.ts + "uid" + uid + "userType" + userType + secret,
				  true);
	return Https(ServiceEndpoints::Current().apiHost,
		     "/live/v2/channels/" + Enc(channelId) + "/mic-auth") +
	       "?appId=" + Enc(appId) + RtcTail(values, scene, uid, userType, clientVersion);
}

std::string MakeTrtcAuthUrl(const std::string &secret, const std::string &appId,
			    const std::string &scene, const std::string &channelId,
			    const std::string &uid, const std::string &userType,
			    const std::string &clientVersion)
{
	// Only the path differs from MakeUcloudAuthUrl, so a change to the shared function reaches
	// both vendors.
	return MakeVendorAuthUrl("/live/v3/trtc/auth", secret, appId, scene, channelId, uid,
				 userType, clientVersion);
}

std::string MakeUcloudAuthUrl(const std::string &secret, const std::string &appId,
			      const std::string &scene, const std::string &channelId,
			      const std::string &uid, const std::string &userType,
			      const std::string &clientVersion)
{
	return MakeVendorAuthUrl("/live/v3/ucloud/auth", secret, appId, scene, channelId, uid,
				 userType, clientVersion);
}

std::string MakeChatTokenUrl(const std::string &appId, const std::string &secret,
			     const std::string &channelId, const std::string &userId,
			     const std::string &role)
{
	const std::string ts = Timestamp();
	// "originclient" is the name "origin" with its fixed value "client", and has to stay in step
	// with "&origin=client" in the query. The names are again in alphabetical order between two
	// copies of the secret.
	const std::string sign = GenerateMd5(secret + "appId" + appId + "channelId" + channelId +
						     "originclient" + "role" + role + "timestamp" +
						     ts + "userId" + userId + secret,
					     true);
	const std::string &host = ServiceEndpoints::Current().apiHost;
	const std::string address = Https(host, "/live/v3/channel/common/get-chat-token");
	// The query carries the sign, so only the address goes to the log.
	blog(LOG_DEBUG, "%s", address.c_str());
	return address + "?appId=" + Enc(appId) + "&channelId=" + Enc(channelId) +
	       "&origin=client" + "&role=" + Enc(role) + "&sign=" + sign + "&timestamp=" + ts +
	       "&userId=" + Enc(userId);
}

std::string MakeSimpleHostUrl(const std::string &host)
{
	return "https://" + host;
}

std::string MakeInteractStatusUrl(const std::string &host, const std::string &roomId,
				  const std::string &sessionId)
{
	// The session id is sent even when empty, unlike in MakeListUsersUrl.
	return Https(host, "/front/getInteractStatus") + "?roomId=" + Enc(roomId) +
	       "&getStatus=1" + "&sessionId=" + Enc(sessionId);
}

std::string MakeListUsersUrl(const std::string &host, const std::string &roomId,
			     const std::string &sessionId, int32_t page, int32_t len,
			     bool toGetSubRooms, bool getCup)
{
	std::string url = Https(host, "/front/listUsers") + "?roomId=" + Enc(roomId) +
			  "&page=" + std::to_string(page) + "&len=" + std::to_string(len) +
			  "&hide=0" + "&getStatus=1";
	// An option that is not wanted is left out of the query, not sent as empty or 0.
	if (!sessionId.empty())
		url += "&sessionId=" + Enc(sessionId);
	if (toGetSubRooms)
		url += "&toGetSubRooms=1";
	if (getCup)
		url += "&getCup=1";
	return url;
}

std::string MakeSearchUserListUrl(const std::string &host, const std::string &roomId,
				  const std::string &nick)
{
	return Https(host, "/front/searchUserList") + "?roomId=" + Enc(roomId) + "&getStatus=1" +
	       "&nick=" + Enc(nick);
}

std::string MakeGetPPTStatusUrl(const std::string &host, const std::string &roomId)
{
	const std::string ts = Timestamp();
	return Https(host, "/front/getPPTStatus") + "?roomId=" + Enc(roomId) + "&timestamp=" + ts +
	       "&sign=" + ChatHostSign(roomId, ts);
}

// The URL is only half of the request: room, sign and timestamp go into body, which replaces
// whatever it held and must be sent with the URL.
std::string MakeDeletePermissionUrl(const std::string &host, const std::string &roomId,
				    std::string &body)
{
	const std::string ts = Timestamp();
	body = "roomId=" + Enc(roomId) + "&sign=" + ChatHostSign(roomId, ts) + "&timestamp=" + ts;
	return Https(host, "/front/deletePermission");
}

std::string MakeDocumentListUrl(const std::string &channelId)
{
	// No timestamp takes part, so a channel gets the same sign each time.
	const std::string sign = GenerateMd5(channelId + kDocumentSalt, true);
	return Https(ServiceEndpoints::Current().documentHost,
		     "/api/channel/" + Enc(channelId) + "/file") +
	       "?channelId=" + Enc(channelId) + "&sign=" + sign + "&withConvert=Y";
}

std::string MakeDeleteDocumentUrl(const std::string &channelId, const std::string &fileId)
{
	// The file id stands between channel and salt, so the sign differs from the list request's and
	// belongs to one document.
	const std::string sign = GenerateMd5(channelId + fileId + kDocumentSalt, true);
	return Https(ServiceEndpoints::Current().documentHost,
		     "/api/channel/" + Enc(channelId) + "/file/" + Enc(fileId)) +
	       "?channelId=" + Enc(channelId) + "&fileId=" + Enc(fileId) + "&sign=" + sign;
}

std::string MakeUploadTokenUrl(const std::string &localPath, const std::string &channelId,
			       const std::string &fileId, const char *type)
{
	// A std::string must not be built from a null pointer. A null type becomes the empty text,
	// which adds nothing to the sign and is sent as "type=".
	const std::string typeText = type ? type : "";
	const std::string ts = Timestamp();
	const std::string fileName = GetPathName(localPath, true);
	// Joins salt, file id, timestamp and type in that order; the file name and the channel are
	// sent but not hashed.
	const std::string sign = GenerateMd5(kUploadSalt + fileId + ts + typeText, false);
	return Https(ServiceEndpoints::Current().documentHost, "/ali/oss/upload/token") +
	       "?fileName=" + Enc(fileName) + "&fileId=" + Enc(fileId) + "&channelId=" +
	       Enc(channelId) + "&type=" + Enc(typeText) + "&timestamp=" + ts + "&sign=" + sign;
}

std::string MakeConvertStatusUrl(const std::string &fileId, int32_t autoId)
{
	return Https(ServiceEndpoints::Current().documentHost, "/api/convert/status") +
	       "?fileId=" + Enc(fileId) + "&autoId=" + std::to_string(autoId);
}

std::string MakeModuleListUrl(const std::string &channelId)
{
	// The module list lies on the live web service (the watch host serves it too).
	return Https(ServiceEndpoints::Current().liveWebHost, "/client/module/list") +
	       "?channelId=" + Enc(channelId) + "&version=" + kModuleListVersion;
}
