#pragma once

// The rules of quill-link that need no SDK: what the engine derives from its settings.

#include <cstdint>
#include <string>

// The last path segment of a push address, its query cut off: ".../live/abc?sign=1" gives
// "abc"; an address ending in '/' gives "".
std::string StreamIdFromUrl(const std::string &url);
// The RTC bitrate over this vendor's pixel table (and the shared frame-rate factors).
int QuillBitrate(int width, int height, int fps, int bitrate);
// The experimental API's encoder text for one stream (0 big, 1 small).
std::string EncoderParamJson(int width, int height, int fps, int bitrate, int streamType);
// A decimal id as the SDK takes it; false for an empty, signed, non-numeric or too large
// text.
bool ParseDecimalId(const std::string &text, uint32_t *value);
// An SDK volume (0..100) as a level 0..9.
int64_t VolumeLevel(uint32_t volume);
