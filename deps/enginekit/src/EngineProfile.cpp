#include "EngineProfile.h"
#include "enginekit/EngineInitParams.h"
#include "enginekit/LiveCoreEngine.h"

#include <obs.h>

#include <algorithm>
#include <cstring>

namespace
{

// The sizes and rates the settings offer.
const uint32_t minSide = 64;
const uint32_t maxSide = 4096;
const uint32_t minFps = 5;
const uint32_t maxFps = 30;

struct SectionDefaults {
	const char *section;
	uint32_t width;
	uint32_t height;
};

// Wide sizes: the suggested ones of each mode.
const SectionDefaults sizeDefaults[] = {
    {"SimpleOutput", 1280, 720},
    {"RtcOutput", 640, 360},
};

uint32_t CheckedSide(config_t *profile, const char *section, const char *key)
{
	uint64_t value = config_get_uint(profile, section, key);
	if (value < minSide || value > maxSide)
		value = config_get_default_uint(profile, section, key);
	// NV12 needs even sides.
	return static_cast<uint32_t>(value + (value & 1));
}

} // namespace

const char *OutputSection(int outputMode)
{
	return outputMode == OutputModeRTC ? "RtcOutput" : "SimpleOutput";
}

void SetEngineProfileDefaults(config_t *profile, const EngineInitParams &params)
{
	bool portrait = params.orientation == "Portrait";
	for (const SectionDefaults &defaults : sizeDefaults) {
		config_set_default_uint(profile, defaults.section, "OutputCX",
					portrait ? defaults.height : defaults.width);
		config_set_default_uint(profile, defaults.section, "OutputCY",
					portrait ? defaults.width : defaults.height);
		config_set_default_uint(profile, defaults.section, "FPSInt", 15);
		config_set_default_uint(profile, defaults.section, "VBitrate", 600);
	}
	config_set_default_string(profile, "SimpleOutput", "Preset", "veryfast");
	config_set_default_string(profile, "SimpleOutput", "VRateControl", "CBR");
	config_set_default_string(profile, "SimpleOutput", "FilePath", params.videoPath.c_str());
	config_set_default_string(profile, "SimpleOutput", "RecFormat", "flv");
	config_set_default_bool(profile, "SimpleOutput", "UseRTS", false);
	config_set_default_bool(profile, "RtcOutput", "MixStreamEnabled", false);
	config_set_default_int(profile, "Output", "MixLayout", 0);
	config_set_default_string(profile, "Audio", "ChannelSetup", "Stereo");
	config_set_default_string(profile, "Video", "Orientation", params.orientation.c_str());
	config_set_default_bool(profile, "Video", "DisableAero", false);
	config_set_default_bool(profile, "BasicWindow", "RecordWhenStreaming", false);
	config_set_default_bool(profile, "General", "NlSSpeech", false);
}

bool ProfileIsPortrait(config_t *profile)
{
	const char *orientation = config_get_string(profile, "Video", "Orientation");
	return orientation && strcmp(orientation, "Portrait") == 0;
}

CanvasSettings CanvasFromProfile(config_t *profile, int outputMode)
{
	const char *section = OutputSection(outputMode);
	CanvasSettings canvas;
	canvas.width = CheckedSide(profile, section, "OutputCX");
	canvas.height = CheckedSide(profile, section, "OutputCY");
	// A size stored for the other orientation is turned.
	bool portrait = ProfileIsPortrait(profile);
	if (portrait != (canvas.height > canvas.width) && canvas.width != canvas.height)
		std::swap(canvas.width, canvas.height);
	uint64_t fps = config_get_uint(profile, section, "FPSInt");
	if (fps < minFps || fps > maxFps)
		fps = config_get_default_uint(profile, section, "FPSInt");
	canvas.fps = static_cast<uint32_t>(fps);
	return canvas;
}
