#pragma once

// The rules of brisk-link that need no SDK.

#include <cstdint>
#include <string>

// A user id text as the SDK's unsigned 32-bit number, the base taken from its prefix (0x
// hexadecimal, a leading 0 octal, else decimal): "0x10" gives 16. Anything that is no such
// number gives 0.
uint32_t ParseUid(const std::string &text);
// Playback volume between the procedures' 0..100 and the SDK's 0..255, rounded both ways
// (values beyond either range held at its ends): a volume written and read back is the
// same volume, so a page that shows the volume and sets it again changes nothing.
int SdkVolumeOf(int64_t volume);
int64_t PlaybackVolumeOf(int sdkVolume);
// An SDK volume (0..255) as a level 0..9.
int64_t VolumeLevel(unsigned int volume);
// The SDK's pixel format code of a media core video format; 0 for one it does not take.
int SdkPixelFormat(int obsVideoFormat);
