/*
 * Turns one live transcoding record into text in two forms: a flat list of name=value strings
 * appended to the caller's vector, and a JSON object. Both walk the same user array and skip it
 * when its pointer is null, whatever the count says. The JSON form keeps fewer fields and reshapes
 * each user's position. Neither changes the record or keeps state between calls.
 */
#include "AgoraTranscodingText.h"

#include "CallLog.h"

#include "RoomJson.h"


void AppendTranscodingFields(const agora::rtc::LiveTranscoding &t, std::vector<std::string> &args)
{
	args.insert(args.end(),
		    {Field("width", t.width), Field("height", t.height),
		     Field("videoBitrate", t.videoBitrate), Field("videoFramerate", t.videoFramerate),
		     Field("lowLatency", t.lowLatency), Field("videoGop", t.videoGop),
		     Field("videoCodecProfile", t.videoCodecProfile),
		     Field("backgroundColor", (long long)t.backgroundColor),
		     Field("userCount", (long long)t.userCount)});
	// A null array adds no user entries, even though userCount above is still written with its own
	// number.
	for (unsigned i = 0; t.transcodingUsers && i < t.userCount; ++i) {
		const agora::rtc::TranscodingUser &u = t.transcodingUsers[i];
		const std::string prefix = "transcodingUsers[" + std::to_string(i) + "].";
		auto name = [&](const char *field) { return prefix + field; };
		// The temporary names live until this insert statement ends, so the c_str() pointers stay
		// valid while Field runs.
		args.insert(args.end(),
			    {Field(name("uid").c_str(), (long long)u.uid), Field(name("x").c_str(), u.x),
			     Field(name("y").c_str(), u.y), Field(name("width").c_str(), u.width),
			     Field(name("height").c_str(), u.height),
			     Field(name("zOrder").c_str(), u.zOrder), Field(name("alpha").c_str(), u.alpha),
			     Field(name("audioChannel").c_str(), u.audioChannel)});
	}
	args.insert(args.end(), {Field("transcodingExtraInfo", t.transcodingExtraInfo),
				 Field("metadata", t.metadata),
				 Field("watermark", t.watermark ? t.watermark->url : nullptr)});
	// The number of entries depends on this branch: five with an image, one without.
	if (t.backgroundImage)
		args.insert(args.end(), {Field("backgroundImage.url", t.backgroundImage->url),
					 Field("backgroundImage.x", t.backgroundImage->x),
					 Field("backgroundImage.y", t.backgroundImage->y),
					 Field("backgroundImage.width", t.backgroundImage->width),
					 Field("backgroundImage.height", t.backgroundImage->height)});
	else
		args.push_back("backgroundImage=(null)");
	args.insert(args.end(), {Field("audioSampleRate", t.audioSampleRate),
				 Field("audioBitrate", t.audioBitrate),
				 Field("audioChannels", t.audioChannels)});
}

std::string TranscodingJson(const agora::rtc::LiveTranscoding &t)
{
	json_t *users = json_array();
	for (unsigned i = 0; t.transcodingUsers && i < t.userCount; ++i) {
		const agora::rtc::TranscodingUser &u = t.transcodingUsers[i];
		// rect holds two corners, not a size: x 10, y 20, width 100, height 50 gives [10, 20, 110,
		// 70]. The append takes over the new object's reference.
		json_array_append_new(users, json_pack("{s:s,s:[i,i,i,i],s:i}", "userId",
						       std::to_string(u.uid).c_str(), "rect", u.x, u.y,
						       u.x + u.width, u.y + u.height, "zOrder", u.zOrder));
	}
	// The "o" format hands the users reference to mix, so users must not be released separately.
	json_t *mix = json_pack("{s:i,s:i,s:i,s:i,s:i,s:i,s:i,s:i,s:o}", "width", t.width, "height",
				t.height, "bitrateKbps", t.videoBitrate, "frameRate", t.videoFramerate,
				"gop", t.videoGop, "audioSampleRate", t.audioSampleRate,
				"audioBitrate", t.audioBitrate, "audioChannels", t.audioChannels,
				"users", users);
	return JsonTextOf(mix);
}
