/*
 * Holds small conversions that keep no state between calls: stream id, bitrate, encoder text,
 * numeric id and volume level.
 */
#include "QuillRules.h"

#include <InterpolationTable.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

std::string StreamIdFromUrl(const std::string &url)
{
	// The query goes first, or a '/' inside it would pass for the last separator:
	// "x/live/abc?sign=a/b" gives "abc". Without a '?' the whole text stays.
	std::string path = url.substr(0, url.rfind('?'));
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

int QuillBitrate(int width, int height, int fps, int bitrate)
{
	// Keyed by pixel count: 1280x720 is 921600 pixels and meets the entry 1000.
	static const InterpolationTable pixelTable{
	    {0, 0},          {14400, 150},  {36864, 200},   {57600, 250},   {129600, 350},
	    {230400, 550},   {518400, 850}, {921600, 1000}, {2073600, 2000}};
	return RtcBitrate(pixelTable, width, height, fps, bitrate);
}

std::string EncoderParamJson(int width, int height, int fps, int bitrate, int streamType)
{
	char text[512];
	// Only integers are filled in, so nothing needs escaping and the text stays well within the
	// buffer.
	snprintf(text, sizeof(text),
		 "{\"api\":\"setVideoEncodeParamEx\",\"params\":{\"codecType\":0,"
		 "\"softwareCodecParams\":{\"profile\":3,\"enableRealTime\":0},\t\t"
		 "\"videoWidth\":%d,\"videoHeight\":%d,\"videoFps\":%d,\"videoBitrate\":%d,"
		 "\"streamType\":%d,\"rcMethod\":2}}",
		 width, height, fps, bitrate, streamType);
	return text;
}

bool ParseDecimalId(const std::string &text, uint32_t *value)
{
	// strtoull alone would accept leading spaces and a sign.
	if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
		return false;
	errno = 0;
	unsigned long long parsed = strtoull(text.c_str(), nullptr, 10);
	// errno catches what exceeds 64 bits, the comparison what exceeds 32: 4294967295 passes,
	// 4294967296 does not.
	if (errno || parsed > 0xFFFFFFFFull)
		return false;
	*value = uint32_t(parsed);
	return true;
}

int64_t VolumeLevel(uint32_t volume)
{
	// 57 gives 5; the cap at 99 keeps 100 at level 9 instead of 10.
	return (volume < 100 ? volume : 99) / 10;
}
