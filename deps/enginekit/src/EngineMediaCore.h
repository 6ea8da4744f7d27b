#pragma once

#include <util/config-file.h>

#include <string>
#include <vector>

struct CanvasSettings;

// Resets libobs's video to the canvas: OpenGL, the canvas as base and output size, NV12.
// Returns the libobs code. A failed reset puts the previous video back when there was one.
int ResetEngineVideo(const CanvasSettings &canvas);

// Resets libobs's audio: 48 kHz, mono or stereo by "Audio"/"ChannelSetup".
bool ResetEngineAudio(config_t *profile);

// Folders the engine loads our libobs modules from: the build tree ("obs-plugins" beside
// the program) and the install location ("../lib/korvolive64/obs-plugins" from the
// program). The data pattern holds "%module%" for the module's name.
struct ModuleLocation {
	std::string binaries;
	std::string data;
};
std::vector<ModuleLocation> EngineModuleLocations();

// Loads and initialises every module in those folders that is not loaded yet; a module
// that fails is logged and skipped.
void LoadEngineModules();
