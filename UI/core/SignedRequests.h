#pragma once

#include <cstdint>
#include <string>

// Addresses of the service's web API. Each builder returns a complete https:// URL whose
// query values are percent-encoded (unreserved characters stay as they are); signs are
// computed over the values as they are, which is what the service sees after decoding.

// "alone" -> "Assistant", "topclass" -> "Topclass", "ppt" -> "class", anything else "".
std::string SceneToClientName(const std::string &scene);

std::string MakeTeacherLoginUrl(const std::string &channel, const std::string &password,
				const std::string &version, const std::string &nickname);
std::string MakeLiveStatusQueryUrl(const std::string &stream);
std::string MakeLiveStatusEndUrl(const std::string &channel, const std::string &stream,
				 const std::string &version);
std::string MakeNotifyStreamUrl(const std::string &channel, const std::string &stream,
				int32_t rate, int32_t width, int32_t height, bool rtcRecord,
				const std::string &version);

std::string MakeMicAuthUrl(const std::string &secret, const std::string &appId,
			   const std::string &scene, const std::string &channelId,
			   const std::string &uid, const std::string &userType,
			   const std::string &clientVersion);
std::string MakeTrtcAuthUrl(const std::string &secret, const std::string &appId,
			    const std::string &scene, const std::string &channelId,
			    const std::string &uid, const std::string &userType,
			    const std::string &clientVersion);
std::string MakeUcloudAuthUrl(const std::string &secret, const std::string &appId,
			      const std::string &scene, const std::string &channelId,
			      const std::string &uid, const std::string &userType,
			      const std::string &clientVersion);
std::string MakeChatTokenUrl(const std::string &appId, const std::string &secret,
			     const std::string &channelId, const std::string &userId,
			     const std::string &role);

// The chat host (host or host:port) comes from the room's login data.
std::string MakeSimpleHostUrl(const std::string &host);
std::string MakeInteractStatusUrl(const std::string &host, const std::string &roomId,
				  const std::string &sessionId);
std::string MakeListUsersUrl(const std::string &host, const std::string &roomId,
			     const std::string &sessionId, int32_t page, int32_t len,
			     bool toGetSubRooms, bool getCup);
std::string MakeSearchUserListUrl(const std::string &host, const std::string &roomId,
				  const std::string &nick);
std::string MakeGetPPTStatusUrl(const std::string &host, const std::string &roomId);
// No query: room id, sign and time stamp travel in body, which the caller posts.
std::string MakeDeletePermissionUrl(const std::string &host, const std::string &roomId,
				    std::string &body);

std::string MakeDocumentListUrl(const std::string &channelId);
// Sent with the method DELETE.
std::string MakeDeleteDocumentUrl(const std::string &channelId, const std::string &fileId);
std::string MakeUploadTokenUrl(const std::string &localPath, const std::string &channelId,
			       const std::string &fileId, const char *type);
std::string MakeConvertStatusUrl(const std::string &fileId, int32_t autoId);
std::string MakeModuleListUrl(const std::string &channelId);

// Source of the millisecond time stamps the builders sign; null restores the system clock.
// Tests pin it to get reproducible addresses.
typedef int64_t (*SignedRequestClock)();
void SetSignedRequestClock(SignedRequestClock clock);
