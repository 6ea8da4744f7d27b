#pragma once

#include <util/config-file.h>

#include <cstdint>

struct EngineInitParams;

// The profile's section of the output settings of a mode: "RtcOutput" in RTC mode,
// "SimpleOutput" otherwise.
const char *OutputSection(int outputMode);

// Sets the profile's defaults for this start (they are never written to the file).
void SetEngineProfileDefaults(config_t *profile, const EngineInitParams &params);

// Takes out of the profile each stored value that the engine or the settings cannot work
// with (a size, rate or bitrate out of range, a preset libx264 does not know, an unknown
// rate control, container, mix layout or channel setup), so its default stands in for it
// (for the canvas's size kept in "Video", the size the start writes); logs each once.
// Returns how many went: the caller saves the profile to mend the file.
int MendEngineProfile(config_t *profile);

// The video bitrate of the mode's section in kbps; one out of range gives way to the default.
uint32_t ProfileBitrate(config_t *profile, int outputMode);

// "Video"/"Orientation" holds exactly "Portrait".
bool ProfileIsPortrait(config_t *profile);

// The canvas the profile asks for in the mode: the size of the mode's section, turned to
// the orientation, and its frame rate. Values outside what the settings offer give way to
// the defaults.
struct CanvasSettings {
	uint32_t width = 0;
	uint32_t height = 0;
	uint32_t fps = 0;
};
CanvasSettings CanvasFromProfile(config_t *profile, int outputMode);
