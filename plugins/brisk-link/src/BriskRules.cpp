/*
 * Stateless conversions between the values of OBS or its procedures and those of the SDK.
 */
#include "BriskRules.h"

#include <media-io/video-io.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

uint32_t ParseUid(const std::string &text)
{
	// strtoull would accept a sign or leading blank, and wrap negative numbers.
	if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ')
		return 0;
	errno = 0;
	char *end = nullptr;
	unsigned long long value = strtoull(text.c_str(), &end, 0);
	if (errno || !end || *end || value > 0xFFFFFFFFull)
		return 0;
	return uint32_t(value);
}

int SdkVolumeOf(int64_t volume)
{
	volume = std::clamp<int64_t>(volume, 0, 100);
	// Adding 50 rounds to nearest: 50 gives 128, which PlaybackVolumeOf turns back into 50.
	return int((volume * 255 + 50) / 100);
}

int64_t PlaybackVolumeOf(int sdkVolume)
{
	const int64_t volume = std::clamp(sdkVolume, 0, 255);
	return (volume * 100 + 127) / 255;
}

int64_t VolumeLevel(unsigned int volume)
{
	return volume / 27;
}

int SdkPixelFormat(int obsVideoFormat)
{
	switch (obsVideoFormat) {
	case VIDEO_FORMAT_I420:
		return 1;
	case VIDEO_FORMAT_BGRA:
		return 2;
	case VIDEO_FORMAT_NV12:
		return 8;
	default:
		return 0;
	}
}
