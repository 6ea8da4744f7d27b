/*
 * Renders a transcoding config in two ways: as entries appended to a logged call's arguments, and
 * as JSON text. Both walk the user array under the same guard, so a null array counts as no users
 * whatever its size says. The log form also accepts a null config, while the JSON form takes a
 * reference and needs a real one.
 */
#include "TrtcMixText.h"

#include "CallLog.h"

#include "RoomJson.h"


void AppendTrtcMixFields(const trtc::TRTCTranscodingConfig *c, std::vector<std::string> &args)
{
	if (!c) {
		args.push_back("config=(null)");
		return;
	}
	args.insert(args.end(),
		    {Field("mode", c->mode), Field("appId", (long long)c->appId),
		     Field("bizId", (long long)c->bizId), Field("videoWidth", (long long)c->videoWidth),
		     Field("videoHeight", (long long)c->videoHeight),
		     Field("videoBitrate", (long long)c->videoBitrate),
		     Field("videoFramerate", (long long)c->videoFramerate),
		     Field("videoGOP", (long long)c->videoGOP),
		     Field("backgroundColor", (long long)c->backgroundColor),
		     Field("backgroundImage", c->backgroundImage),
		     Field("audioSampleRate", (long long)c->audioSampleRate),
		     Field("audioBitrate", (long long)c->audioBitrate),
		     Field("audioChannels", (long long)c->audioChannels)});
	// The size is logged as given after the loop, so a null array with size 2 yields no user
	// entries but still shows 2.
	for (uint32_t i = 0; c->mixUsersArray && i < c->mixUsersArraySize; ++i) {
		const trtc::TRTCMixUser &u = c->mixUsersArray[i];
		const std::string prefix = "mixUsersArray[" + std::to_string(i) + "].";
		// Each name is a temporary that lives until the whole insert ends, so its c_str() stays
		// valid while Field reads it. For user 0, "userId" becomes "mixUsersArray[0].userId".
		auto name = [&](const char *field) { return prefix + field; };
		args.insert(args.end(),
			    {Field(name("userId").c_str(), u.userId), Field(name("roomId").c_str(), u.roomId),
			     Field(name("rect.left").c_str(), u.rect.left),
			     Field(name("rect.top").c_str(), u.rect.top),
			     Field(name("rect.right").c_str(), u.rect.right),
			     Field(name("rect.bottom").c_str(), u.rect.bottom),
			     Field(name("zOrder").c_str(), u.zOrder),
			     Field(name("pureAudio").c_str(), u.pureAudio),
			     Field(name("streamType").c_str(), u.streamType)});
	}
	args.insert(args.end(), {Field("mixUsersArraySize", (long long)c->mixUsersArraySize),
				 Field("streamId", c->streamId)});
}

std::string TrtcMixJson(const trtc::TRTCTranscodingConfig &c)
{
	json_t *users = json_array();
	for (uint32_t i = 0; c.mixUsersArray && i < c.mixUsersArraySize; ++i) {
		const trtc::TRTCMixUser &u = c.mixUsersArray[i];
		// The "s" format refuses null, hence the empty text for a missing userId. The append takes
		// over the packed object's reference.
		json_array_append_new(
		    users, json_pack("{s:s,s:[i,i,i,i],s:i,s:b,s:i}", "userId", u.userId ? u.userId : "",
				     "rect", u.rect.left, u.rect.top, u.rect.right, u.rect.bottom,
				     "zOrder", u.zOrder, "pureAudio", u.pureAudio, "streamType",
				     int(u.streamType)));
	}
	// "I" reads a json_int_t from the variable arguments, so both ids are cast to exactly that
	// width. "o" hands the reference of users to mix, so users must not be released separately.
	json_t *mix = json_pack("{s:i,s:I,s:I,s:i,s:i,s:i,s:i,s:i,s:i,s:i,s:i,s:i,s:o}", "mode",
				int(c.mode), "appId", json_int_t(c.appId), "bizId", json_int_t(c.bizId),
				"width", int(c.videoWidth), "height", int(c.videoHeight), "bitrateKbps",
				int(c.videoBitrate), "frameRate", int(c.videoFramerate), "gop",
				int(c.videoGOP), "audioSampleRate", int(c.audioSampleRate),
				"audioBitrate", int(c.audioBitrate), "audioChannels",
				int(c.audioChannels), "backgroundColor", int(c.backgroundColor),
				"users", users);
	return JsonTextOf(mix);
}
