/*
 * Builds two pieces of the room's JSON: a stream mix with departed users taken out, and a report
 * of the media pushed so far. Both functions hand the caller a new reference.
 */
#include "RoomJson.h"

#include "MediaLog.h"

#include <algorithm>
#include <string>

json_t *MixWithout(const std::string &mixJson, const std::vector<std::string> &gone)
{
	json_t *mix = mixJson.empty() ? nullptr : json_loads(mixJson.c_str(), 0, nullptr);
	// Empty text, a parse error and a value that is no object all end here; json_decref accepts
	// null.
	if (!json_is_object(mix)) {
		json_decref(mix);
		return json_null();
	}
	json_t *users = json_object_get(mix, "users");
	if (gone.empty() || !json_is_array(users))
		return mix;
	// Backwards, because removing an element shifts those after it: removing index 1 going
	// forwards would skip the old index 2.
	for (size_t i = json_array_size(users); i-- > 0;) {
		const std::string uid = JsonStr(json_array_get(users, i), "userId");
		if (std::find(gone.begin(), gone.end(), uid) != gone.end())
			json_array_remove(users, i);
	}
	if (json_object_get(mix, "userCount"))
		json_object_set_new(mix, "userCount",
				    json_integer(json_int_t(json_array_size(users))));
	return mix;
}

json_t *MediaStatsMessage(const MediaLog &media)
{
	RtcStandin::VideoLog video = media.Video();
	RtcStandin::AudioLog audio = media.Audio();
	// What a viewer sees of the picture: its brightness grid as hex bytes.
	static const char digits[] = "0123456789abcdef";
	std::string luma;
	for (uint8_t value : video.luma) {
		luma += digits[value >> 4];
		luma += digits[value & 15];
	}
	return json_pack(
	    "{s:s,s:{s:I,s:I,s:i,s:i,s:I,s:I,s:I,s:s},s:{s:I,s:I,s:i,s:i,s:I,s:I,s:i}}", "op",
	    "stats", "video", "frames", json_int_t(video.frames), "dropped",
	    json_int_t(video.dropped), "width", video.width, "height", video.height, "bytes",
	    json_int_t(video.bytes), "firstTs", json_int_t(video.firstTimestampMs), "lastTs",
	    json_int_t(video.lastTimestampMs), "luma", luma.c_str(), "audio", "frames", json_int_t(audio.frames),
	    "samples", json_int_t(audio.samples), "channels", audio.channels, "rate",
	    audio.sampleRate, "firstTs", json_int_t(audio.firstTimestampMs), "lastTs",
	    json_int_t(audio.lastTimestampMs), "peak", audio.peak);
}
