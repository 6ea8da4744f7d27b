#include "BriskRules.h"

#include <media-io/video-io.h>

#include <cerrno>
#include <cstdlib>

uint32_t ParseUid(const std::string &text)
{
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
	return int(double(volume) * 2.55);
}

int64_t PlaybackVolumeOf(int sdkVolume)
{
	return int64_t(double(sdkVolume) / 2.55);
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
