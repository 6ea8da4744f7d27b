/*
 * Writes a transcoding config in two forms: a flat list of name=value strings and one compact JSON
 * object. The two functions name the same fields separately, so a field added to one has to be
 * added to the other by hand. Both accept a null users array and null user ids inside the config.
 */
#include "TranscodeText.h"

#include "CallLog.h"

#include <jansson.h>

#include <cstdlib>

void AppendTranscodeFields(const UCloudRtcTranscodeConfig *c, std::vector<std::string> &args)
{
	if (!c) {
		args.push_back("config=(null)");
		return;
	}
	args.insert(args.end(),
		    {Field("mixType", c->mixType), Field("outputType", c->outputType),
		     Field("frameRate", c->frameRate), Field("bitrateKbps", c->bitrateKbps),
		     Field("mainViewUserId", c->mainViewUserId),
		     Field("mainViewMediaType", c->mainViewMediaType), Field("width", c->width),
		     Field("height", c->height), Field("videoCodec", c->videoCodec),
		     Field("audioCodec", c->audioCodec), Field("fillMode", c->fillMode),
		     Field("layout", c->layout), Field("backgroundColor", c->backgroundColor)});
	// With userCount 2 this adds users[0].userId, users[0].mediaType, users[1].userId and
	// users[1].mediaType. A null array or a count of 0 or less adds nothing, while userCount is
	// still written below as given.
	for (int i = 0; c->users && i < c->userCount; ++i) {
		std::string prefix = "users[" + std::to_string(i) + "].";
		args.push_back(Field((prefix + "userId").c_str(), c->users[i].userId));
		args.push_back(Field((prefix + "mediaType").c_str(), c->users[i].mediaType));
	}
	args.insert(args.end(),
		    {Field("userCount", c->userCount), Field("watermarkType", c->watermarkType),
		     Field("watermarkPosition", c->watermarkPosition),
		     Field("keyUserPolicy", c->keyUserPolicy),
		     Field("addStreamMode", c->addStreamMode), Field("keyUserId", c->keyUserId)});
}

std::string TranscodeJsonText(const UCloudRtcTranscodeConfig &c)
{
	json_t *users = json_array();
	// The "s" format of json_pack refuses a null string, so a null id becomes an empty one. The
	// append takes over the new object's reference.
	for (int i = 0; c.users && i < c.userCount; ++i)
		json_array_append_new(users, json_pack("{s:s,s:i}", "userId",
						       c.users[i].userId ? c.users[i].userId : "",
						       "mediaType", c.users[i].mediaType));
	// Each pair in the format matches a key and a value by position, so a new field needs its pair
	// at the same place in both. The "o" hands the users array to the object, so releasing mix
	// releases it too.
	json_t *mix = json_pack(
	    "{s:i,s:i,s:i,s:i,s:s,s:i,s:i,s:i,s:i,s:i,s:i,s:i,s:i,s:o,s:i,s:i,s:i,s:i,s:i,s:s}",
	    "mixType", c.mixType, "outputType", c.outputType, "frameRate", c.frameRate,
	    "bitrateKbps", c.bitrateKbps, "mainViewUserId",
	    c.mainViewUserId ? c.mainViewUserId : "", "mainViewMediaType", c.mainViewMediaType,
	    "width", c.width, "height", c.height, "videoCodec", c.videoCodec, "audioCodec",
	    c.audioCodec, "fillMode", c.fillMode, "layout", c.layout, "backgroundColor",
	    c.backgroundColor, "users", users, "userCount", c.userCount, "watermarkType",
	    c.watermarkType, "watermarkPosition", c.watermarkPosition, "keyUserPolicy",
	    c.keyUserPolicy, "addStreamMode", c.addStreamMode, "keyUserId",
	    c.keyUserId ? c.keyUserId : "");
	// json_dumps returns an allocated string that is freed here, or null on failure, which gives
	// "{}".
	char *text = json_dumps(mix, JSON_COMPACT);
	json_decref(mix);
	std::string result = text ? text : "{}";
	free(text);
	return result;
}
