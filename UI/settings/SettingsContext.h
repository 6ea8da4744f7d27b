#pragma once

#include <cstdint>
#include <string>

// What decides, once when a settings dialog opens, which controls it shows and which may be
// changed: the output mode, the room's flags and limits, the local user's role and whether
// an output takes the canvas's frames. Nothing here is read again while the dialog is open.
struct SettingsContext {
	int outputMode = 0;
	int liveScene = 0;
	// The local user's role; 0 without a local user.
	int localRole = 0;
	// Flags and limits of the room's login data.
	bool multiplexing = false;
	bool speechFilter = false;
	bool fixedQuality = false;
	uint32_t maxRate = 1000;
	int32_t rtcMaxResolution = 360;
	// The engine profile's "Video" / "Orientation" is "Portrait".
	bool portrait = false;
	// Some output or encoder takes the canvas's frames (libobs's video output is active).
	bool videoActive = false;
	// The engine's stream output runs.
	bool streamingActive = false;
	// The running interface's locale ("zh-CN", "en-US").
	std::string locale;
	// (major << 8) | minor of Windows; 0 on this platform.
	int windowsVersion = 0;

	// Reads the engine, the room client and libobs as they are now.
	static SettingsContext Current();
};
