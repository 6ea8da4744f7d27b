#pragma once

// The engine profile's services that the windows and the settings dialogs share. GUI thread.

// True when the engine profile's "Video" / "Orientation" is exactly "Portrait".
bool IsPortraitOrientation();

// Saves the engine profile and then global.ini, each through a temporary file.
void SaveAllConfigs();
