/*
 * Tells streams from files by the target's prefix, derives the encoded frame rate and parses the
 * rate control name.
 */
#include "MediaSettings.h"

#include <strings.h>

bool MediaSettings::IsStream() const
{
	return target.compare(0, 7, "rtmp://") == 0 || target.compare(0, 8, "rtmps://") == 0;
}

double MediaSettings::EncodedFps() const
{
	// 30000/1001 with a divisor of 2 gives about 14.99.
	return double(fpsNum) / (double(fpsDen) * (frameDivisor ? frameDivisor : 1));
}

RateControl ParseRateControl(const std::string &text)
{
	if (strcasecmp(text.c_str(), "VBR") == 0)
		return RateControl::VBR;
	if (strcasecmp(text.c_str(), "CRF") == 0)
		return RateControl::CRF;
	return RateControl::CBR;
}
