#pragma once

struct config_data;
typedef struct config_data config_t;

// The RTC encoder while the screen is shared: the whole canvas at no more than 15 frames a
// second and at least 1000 kbps, so text on the screen stays sharp; the values found
// before come back afterwards.
struct RtcEncoderValues {
	int width = 0;
	int height = 0;
	int fps = 0;
	int kbps = 0;

	bool operator==(const RtcEncoderValues &other) const
	{
		return width == other.width && height == other.height && fps == other.fps &&
		       kbps == other.kbps;
	}
};

namespace RtcShareEncoder
{

constexpr int maxFps = 15;
constexpr int minKbps = 1000;

// "RtcOutput" "OutputCX", "OutputCY", "FPSInt" and "VBitrate" of the profile.
RtcEncoderValues Read(config_t *profile);
void Write(config_t *profile, const RtcEncoderValues &values);
// The share values for the saved ones and the canvas ("Video" "OutputCX" and "OutputCY").
RtcEncoderValues ShareValues(const RtcEncoderValues &saved, int videoWidth, int videoHeight);

} // namespace RtcShareEncoder
