#pragma once

#include "ProfileServices.h"

#include <enginekit/EngineInitParams.h>

#include <string>

struct LoginData;

// What the main window hands the engine at its start (the engine profile's services that
// the settings dialogs use are in ProfileServices.h). GUI thread.

// The name of the room's scene collection: "revaveruvoviz-<account>" in live scene 0,
// "rudoreruza-<account>" in live scene 2, empty in any other.
std::string GetRoomConfigName(int liveScene, const std::string &account);

// The seven start strings: the mode's profile file, the default scene's name, the names of
// the microphone and the desktop audio, the room's collection name, the videos folder and
// the orientation. Texts come from the locale (a missing key gives the key).
EngineInitParams MakeEngineInitParams(int liveScene, const LoginData &login);
