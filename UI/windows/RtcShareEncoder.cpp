/*
 * Moves the four encoder values between the profile and a plain struct, and derives the values
 * used while sharing without touching the saved ones.
 */
#include "RtcShareEncoder.h"

#include <util/config-file.h>

#include <algorithm>

namespace RtcShareEncoder
{

namespace
{

const char section[] = "RtcOutput";

} // namespace

RtcEncoderValues Read(config_t *profile)
{
	RtcEncoderValues values;
	if (!profile)
		return values;
	values.width = int(config_get_uint(profile, section, "OutputCX"));
	values.height = int(config_get_uint(profile, section, "OutputCY"));
	values.fps = int(config_get_uint(profile, section, "FPSInt"));
	values.kbps = int(config_get_uint(profile, section, "VBitrate"));
	return values;
}

void Write(config_t *profile, const RtcEncoderValues &values)
{
	// config_set_uint changes the config in memory; writing the file is a separate step.
	if (!profile)
		return;
	config_set_uint(profile, section, "OutputCX", uint64_t(values.width));
	config_set_uint(profile, section, "OutputCY", uint64_t(values.height));
	config_set_uint(profile, section, "FPSInt", uint64_t(values.fps));
	config_set_uint(profile, section, "VBitrate", uint64_t(values.kbps));
}

// Saved 30 fps and 600 kbps become 15 and 1000; saved 10 fps and 2500 kbps stay as they are.
RtcEncoderValues ShareValues(const RtcEncoderValues &saved, int videoWidth, int videoHeight)
{
	RtcEncoderValues share;
	share.width = videoWidth;
	share.height = videoHeight;
	share.fps = std::min(saved.fps, maxFps);
	share.kbps = std::max(saved.kbps, minKbps);
	return share;
}

} // namespace RtcShareEncoder
