/*
 * Sets the profile's defaults, removes stored values the engine cannot work with, and reads the
 * canvas and bitrate for an output mode. The defaults must be set first, because the other steps
 * fall back on them. MendEngineProfile checks stored text against a table of rules.
 * CanvasFromProfile and ProfileBitrate check again as they read, so a value spoiled after the
 * mending still gives way to its default.
 */
#include "EngineProfile.h"
#include "enginekit/EngineInitParams.h"
#include "enginekit/LiveCoreEngine.h"

#include <obs.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <string>

namespace
{

// The sizes and rates the settings offer.
const uint32_t minSide = 64;
const uint32_t maxSide = 4096;
const uint32_t minFps = 5;
const uint32_t maxFps = 30;
// A video bitrate libx264 can keep, in kbps.
const uint64_t minKbps = 100;
const uint64_t maxKbps = 100000;

// Sizes are given for landscape; SetEngineProfileDefaults exchanges the two sides for portrait.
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
	// A side outside 64 to 4096 is replaced, not clamped: 5000 gives the default. An odd side then
	// grows by one, so 641 becomes 642, and 4095 becomes 4096, still inside the limit because the
	// limit is even.
	uint64_t value = config_get_uint(profile, section, key);
	if (value < minSide || value > maxSide)
		value = config_get_default_uint(profile, section, key);
	// NV12 needs even sides.
	return static_cast<uint32_t>(value + (value & 1));
}

// A whole number in decimal digits alone (no sign, no blank), at most nine of them.
bool ParseCount(const char *text, uint64_t *value)
{
	size_t length = text ? strlen(text) : 0;
	// Null counts as empty and is refused. Nine digits are enough for the largest limit, 100000,
	// and cannot overflow the 64-bit sum.
	if (length == 0 || length > 9)
		return false;
	*value = 0;
	for (size_t i = 0; i < length; ++i) {
		// The cast is needed because isdigit is undefined for negative values, which char can hold
		// for bytes above 127.
		if (!isdigit(static_cast<unsigned char>(text[i])))
			return false;
		*value = *value * 10 + uint64_t(text[i] - '0');
	}
	return true;
}

// Both ends belong to the range, and text that is not a plain number is outside every range.
bool InRange(const char *text, uint64_t low, uint64_t high)
{
	uint64_t value = 0;
	return ParseCount(text, &value) && value >= low && value <= high;
}

bool OneOf(const char *text, std::initializer_list<const char *> names)
{
	// The match is exact, with case: "cbr" is not "CBR". Null text matches nothing.
	for (const char *name : names) {
		if (text && strcmp(text, name) == 0)
			return true;
	}
	return false;
}

bool IsSide(const char *text)
{
	return InRange(text, minSide, maxSide);
}

bool IsFps(const char *text)
{
	return InRange(text, minFps, maxFps);
}

bool IsKbps(const char *text)
{
	return InRange(text, minKbps, maxKbps);
}

// The presets libx264 knows.
bool IsPreset(const char *text)
{
	return OneOf(text, {"ultrafast", "superfast", "veryfast", "faster", "fast", "medium",
			    "slow", "slower", "veryslow", "placebo"});
}

// The rest as the settings write them: they show no other.
bool IsRateControl(const char *text)
{
	return OneOf(text, {"CBR", "VBR", "CRF"});
}

bool IsContainer(const char *text)
{
	return OneOf(text, {"flv", "mp4"});
}

bool IsMixLayout(const char *text)
{
	return InRange(text, 0, 2);
}

bool IsChannelSetup(const char *text)
{
	return OneOf(text, {"Mono", "Stereo"});
}

struct ValueRule {
	const char *section;
	const char *key;
	// Judges the stored text rather than a converted number, so "720p" fails instead of passing as
	// 720.
	bool (*valid)(const char *text);
	// What takes the place of a value that is not valid, when not the key's default.
	const char *instead = nullptr;
};

// What the engine and the settings can work with; anything else gives way to the default.
const ValueRule valueRules[] = {
    {"SimpleOutput", "OutputCX", IsSide},
    {"SimpleOutput", "OutputCY", IsSide},
    {"SimpleOutput", "FPSInt", IsFps},
    {"SimpleOutput", "VBitrate", IsKbps},
    {"RtcOutput", "OutputCX", IsSide},
    {"RtcOutput", "OutputCY", IsSide},
    {"RtcOutput", "FPSInt", IsFps},
    {"RtcOutput", "VBitrate", IsKbps},
    {"SimpleOutput", "Preset", IsPreset},
    {"SimpleOutput", "VRateControl", IsRateControl},
    {"SimpleOutput", "RecFormat", IsContainer},
    {"Output", "MixLayout", IsMixLayout},
    {"Audio", "ChannelSetup", IsChannelSetup},
    // The canvas's size, which the engine writes at every start.
    {"Video", "OutputCX", IsSide, "the canvas's width"},
    {"Video", "OutputCY", IsSide, "the canvas's height"},
};

// At most 32 characters of a stored value, the unprintable ones as '?', for the log.
std::string ShownValue(const char *text)
{
	std::string shown;
	for (const char *c = text; c && *c && shown.size() < 32; ++c)
		shown += isprint(static_cast<unsigned char>(*c)) ? *c : '?';
	// A value of 40 characters shows as its first 32 and "...".
	if (text && strlen(text) > 32)
		shown += "...";
	return shown;
}

} // namespace

// Modes other than RTC share the "SimpleOutput" section.
const char *OutputSection(int outputMode)
{
	return outputMode == OutputModeRTC ? "RtcOutput" : "SimpleOutput";
}

// Defaults lie beneath the stored values and never overwrite them; they show only where the user
// has set nothing. They depend on the parameters of this start, so a different orientation or
// video path changes what an untouched key reads as.
void SetEngineProfileDefaults(config_t *profile, const EngineInitParams &params)
{
	bool portrait = params.orientation == "Portrait";
	for (const SectionDefaults &defaults : sizeDefaults) {
		// In portrait 1280x720 becomes 720x1280, and 640x360 becomes 360x640.
		config_set_default_uint(profile, defaults.section, "OutputCX",
					portrait ? defaults.height : defaults.width);
		config_set_default_uint(profile, defaults.section, "OutputCY",
					portrait ? defaults.width : defaults.height);
		config_set_default_uint(profile, defaults.section, "FPSInt", 15);
		config_set_default_uint(profile, defaults.section, "VBitrate", 600);
	}
	config_set_default_string(profile, "SimpleOutput", "Preset", "veryfast");
	config_set_default_string(profile, "SimpleOutput", "VRateControl", "CBR");
	// MakeDefaultRecordFolder later compares the record folder with this default to decide whether
	// it may create it.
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

// Returns how many values were removed. The changes are made in the open profile only; saving it
// is left to the caller.
int MendEngineProfile(config_t *profile)
{
	int mended = 0;
	for (const ValueRule &rule : valueRules) {
		// config_get_string would hand back the default here, so without this test a key the user
		// never set could be judged and reported.
		if (!config_has_user_value(profile, rule.section, rule.key))
			continue;
		const char *stored = config_get_string(profile, rule.section, rule.key);
		if (rule.valid(stored))
			continue;
		const char *fallback = config_get_default_string(profile, rule.section, rule.key);
		const std::string instead =
		    rule.instead ? std::string(rule.instead)
				 : "the default \"" + std::string(fallback ? fallback : "") + "\"";
		// Logged before the removal, because stored points into the profile's own memory and is no
		// longer valid once the value is gone.
		blog(LOG_WARNING,
		     "[engine]: the profile's [%s] %s \"%s\" is out of range; %s takes its place",
		     rule.section, rule.key, ShownValue(stored).c_str(), instead.c_str());
		// With the stored value gone, reads of the key see the default again. The two "Video"
		// sizes get no default in this file, so their rules name the canvas instead.
		config_remove_value(profile, rule.section, rule.key);
		++mended;
	}
	return mended;
}

uint32_t ProfileBitrate(config_t *profile, int outputMode)
{
	const char *section = OutputSection(outputMode);
	const char *key = "VBitrate";
	// The text is checked first, so the number read next lies between 100 and 100000 and fits 32
	// bits. A stored "50" gives the default, 600.
	if (IsKbps(config_get_string(profile, section, key)))
		return static_cast<uint32_t>(config_get_uint(profile, section, key));
	return static_cast<uint32_t>(config_get_default_uint(profile, section, key));
}

bool ProfileIsPortrait(config_t *profile)
{
	const char *orientation = config_get_string(profile, "Video", "Orientation");
	// A missing orientation, or any text but exactly "Portrait", counts as landscape.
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
	// For a portrait profile with a stored 1280x720, the height is not the larger side, so the two
	// are exchanged to 720x1280. A square has no orientation and is left alone.
	if (portrait != (canvas.height > canvas.width) && canvas.width != canvas.height)
		std::swap(canvas.width, canvas.height);
	uint64_t fps = config_get_uint(profile, section, "FPSInt");
	// As with the sides, a rate out of range is replaced rather than clamped: 60 gives the default
	// 15, not 30.
	if (fps < minFps || fps > maxFps)
		fps = config_get_default_uint(profile, section, "FPSInt");
	canvas.fps = static_cast<uint32_t>(fps);
	return canvas;
}
