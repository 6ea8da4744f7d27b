#pragma once

#include <string>

// The engine's start strings (UTF-8), in the order the main window fills them.
struct EngineInitParams {
	// The profile's file name: "RevaVeruvoviz.ini", "ZovodaRidud.ini" or "RudorEruza.ini".
	std::string profileName;
	// The scene made when no scene collection is stored.
	std::string sceneName;
	// Names of the microphone (channel 2) and desktop audio (channel 1) sources.
	std::string microphoneName;
	std::string desktopAudioName;
	// Names the scene collection file; empty uses the profile's base name.
	std::string roomName;
	// Default folder of recordings.
	std::string videoPath;
	// "Portrait" puts the canvas upright; anything else keeps it wide.
	std::string orientation;
};
